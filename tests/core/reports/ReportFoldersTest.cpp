#include "core/reports/ReportFolders.h"

#include "core/app/Publisher.h"

#include "core/FileBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace postrix {
namespace {

namespace fs = std::filesystem;
using test::FolderEntries;
using test::WriteBytes;
using Names = std::vector<std::string>;

// A reports folder beside an "outside" folder that nothing may touch.
struct ReportsFixture : ::testing::Test {
    // Must stay first: members are initialised in declaration order, and the paths below are built
    // from it.
    test::TempDir tmp;
    fs::path reports = tmp.path() / "reports";
    fs::path outside = tmp.path() / "outside";
    ReportFolders folders{reports};

    void SetUp() override {
        fs::create_directories(reports);
        fs::create_directories(outside / "run");
        WriteBytes(outside / "keep.txt", "keep");
        // Laid out like a run, so a deletion that followed a link to this place would find a
        // report to remove and be noticed.
        WriteBytes(outside / "run" / "MainReport.htm", "keep");
    }

    // A run folder as the report writer leaves it.
    fs::path Run(const std::string& app, const std::string& run) {
        fs::path const folder = reports / app / run;
        fs::create_directories(folder);
        WriteBytes(folder / "MainReport.htm", "main");
        WriteBytes(folder / "LogReport.htm", "log");
        return folder;
    }

    // Compares entry names, not file contents: a vanished or added entry shows, a rewritten file
    // does not.
    void ExpectOutsideUntouched() const {
        EXPECT_EQ(FolderEntries(outside), (Names{"keep.txt", "run"}));
        EXPECT_EQ(FolderEntries(outside / "run"), Names{"MainReport.htm"});
    }
};

TEST_F(ReportsFixture, ListsRealFoldersOnlyApplicationsByNameRunsNewestFirst) {
    // Milliseconds have no fixed width, so runs must be ordered by number: 123 comes before 45,
    // while descending text order would put 45 first. "notes" holds no time and is expected after
    // the stamped runs.
    for (const char* run : {"2026-01-02-10-00-00-45", "2026-01-02-10-00-00-123", "2025-12-31-23-59-59-999",
                            "2026-01-02-10-00-00-07", "2026-01-02-09-59-59-500", "notes"}) {
        Run("Tool", run);
    }
    Run("alpha", "2026-01-01-00-00-00-00");
    fs::create_directories(reports / "Beta");
    WriteBytes(reports / "Zeta.htm", "a file, not a folder");
    WriteBytes(reports / "Tool" / "stray.txt", "a file beside the runs");
    fs::create_directory_symlink(outside, reports / "Linked");
    // The year 2099 would put this link at the head of the list if links counted as runs.
    fs::create_directory_symlink(outside / "run", reports / "Tool" / "2099-01-01-00-00-00-00");

    EXPECT_EQ(folders.Applications(), (Names{"alpha", "Beta", "Tool"}));
    EXPECT_EQ(folders.Runs("Tool"),
              (Names{"2026-01-02-10-00-00-123", "2026-01-02-10-00-00-45", "2026-01-02-10-00-00-07",
                     "2026-01-02-09-59-59-500", "2025-12-31-23-59-59-999", "notes"}));
    EXPECT_EQ(folders.Runs("Beta"), Names{});
    EXPECT_EQ(folders.Runs("Missing"), Names{});
    EXPECT_EQ(folders.Runs("Linked"), Names{}) << "a link is not entered";
    EXPECT_EQ(ReportFolders(tmp.path() / "none").Applications(), Names{});
}

TEST_F(ReportsFixture, RunsDifferingInAnyPartOfTheirTimeComeNewestFirst) {
    // Newest first; each differs from the next in one part of its start time.
    const Names newest_first = {
        "2027-01-01-00-00-00-00",  "2026-12-01-00-00-00-00",  "2026-11-30-00-00-00-00",
        "2026-11-29-23-00-00-00",  "2026-11-29-22-59-00-00",  "2026-11-29-22-58-59-00",
        "2026-11-29-22-58-58-999", "2026-11-29-22-58-58-99",  "2026-11-29-22-58-58-10",
        "2026-11-29-22-58-58-09",  "2026-11-29-22-58-58-00",  "2026-02-01-00-00-00-00",
        "2026-01-31-00-00-00-00",  "1999-03-07-14-05-09-123",
    };
    for (std::size_t i = 0; i < newest_first.size(); ++i) {
        // The list has 14 entries and 5 shares no factor with 14, so the indexes go 0, 5, 10, 1,
        // 6, 11 and so on, and each run is made exactly once. Keep the list length from becoming a
        // multiple of 5.
        Run("Tool", newest_first[(i * 5) % newest_first.size()]); // not made in either order
    }
    EXPECT_EQ(folders.Runs("Tool"), newest_first);
}

TEST_F(ReportsFixture, DeletingARunDeletesItsFilesAndFolderAndLeavesItsSubFoldersAlone) {
    Run("Tool", "2026-01-01-00-00-00-01");
    fs::path const held = Run("Tool", "2026-01-01-00-00-00-02");
    fs::create_directories(held / "sub");
    WriteBytes(held / "sub" / "inner.txt", "inner");
    // The link itself goes with the run's files, while the file it points to has to survive.
    fs::create_symlink(outside / "keep.txt", held / "link.txt");

    EXPECT_TRUE(folders.DeleteRun("Tool", "2026-01-01-00-00-00-01"));
    // False says that the folder is still there, not that nothing was deleted: its files are gone
    // all the same.
    EXPECT_FALSE(folders.DeleteRun("Tool", "2026-01-01-00-00-00-02"));

    // The held run stays listed, emptied of its files; its sub-folder is not entered.
    EXPECT_EQ(folders.Runs("Tool"), Names{"2026-01-01-00-00-00-02"});
    EXPECT_EQ(FolderEntries(held), Names{"sub"});
    EXPECT_EQ(FolderEntries(held / "sub"), Names{"inner.txt"});
    ExpectOutsideUntouched();
}

TEST_F(ReportsFixture, DeletingTheLastRunLeavesTheApplicationListedWithoutRuns) {
    Run("Tool", "2026-01-01-00-00-00-01");
    EXPECT_TRUE(folders.DeleteRun("Tool", "2026-01-01-00-00-00-01"));
    EXPECT_EQ(folders.Runs("Tool"), Names{});
    EXPECT_EQ(folders.Applications(), Names{"Tool"});
}

TEST_F(ReportsFixture, DeletingAnApplicationDeletesEveryRunThenItsFolder) {
    Run("Tool", "2026-01-01-00-00-00-01");
    Run("Tool", "2026-01-01-00-00-00-02");
    Run("Other", "2026-01-01-00-00-00-03");
    EXPECT_TRUE(folders.DeleteApplication("Tool"));
    EXPECT_EQ(folders.Applications(), Names{"Other"});
    EXPECT_EQ(folders.Runs("Other"), Names{"2026-01-01-00-00-00-03"});

    // A run that holds a sub-folder keeps itself and its application; the other runs still go.
    fs::path const held = Run("Other", "2026-01-01-00-00-00-04");
    fs::create_directories(held / "sub");
    EXPECT_FALSE(folders.DeleteApplication("Other"));
    EXPECT_EQ(folders.Applications(), Names{"Other"});
    EXPECT_EQ(folders.Runs("Other"), Names{"2026-01-01-00-00-00-04"});
    EXPECT_EQ(FolderEntries(held), Names{"sub"});
}

TEST_F(ReportsFixture, NamesThatLeaveTheReportsFolderAreRefused) {
    Run("Tool", "2026-01-01-00-00-00-01");
    fs::create_directory_symlink(outside, reports / "Linked");
    fs::create_directory_symlink(outside / "run", reports / "Tool" / "LinkedRun");
    struct Case {
        std::string application;
        std::string run;
    };
    // Several pairs would resolve to real places, such as ".." with "outside". The name with a
    // zero byte is given its length, 6, because without it the string would end at the zero and
    // become the valid name "Tool".
    const Case cases[] = {
        {"..", "outside"}, {"Tool", ".."},        {"../outside", "run"}, {"Tool/../../outside", "run"},
        {"", "x"},         {".", "Tool"},         {"Tool", ""},          {std::string("Tool\0x", 6), "run"},
        {"Linked", "run"}, {"Tool", "LinkedRun"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.application + " | " + c.run);
        EXPECT_FALSE(folders.DeleteRun(c.application, c.run));
        // "Tool" is a valid application here, paired with a bad run; deleting it would succeed and
        // take away the run that the last check expects.
        if (c.application != "Tool") {
            EXPECT_FALSE(folders.DeleteApplication(c.application));
            EXPECT_EQ(folders.Runs(c.application), Names{});
        }
        ExpectOutsideUntouched();
    }
    for (const char* name : {"", ".", "..", "a/b", "/etc"}) {
        EXPECT_FALSE(IsReportFolderName(name)) << name;
        EXPECT_THROW(folders.MainReportPath(name, "run"), std::invalid_argument) << name;
        EXPECT_THROW(folders.MainReportPath("Tool", name), std::invalid_argument) << name;
    }
    // One dot and two dots have a special meaning in a path; three dots or a leading dot make
    // ordinary names.
    EXPECT_TRUE(IsReportFolderName("..."));
    EXPECT_TRUE(IsReportFolderName(".hidden"));
    EXPECT_EQ(folders.Runs("Tool"), (Names{"2026-01-01-00-00-00-01"}));
}

TEST_F(ReportsFixture, TheMainReportOfARunAndItsAddress) {
    fs::path const path = folders.MainReportPath("My Tool", "2026-01-01-00-00-00-01");
    EXPECT_EQ(path, reports / "My Tool" / "2026-01-01-00-00-00-01" / "MainReport.htm");
    std::string const url = folders.MainReportUrl("My Tool", "2026-01-01-00-00-00-01");
    EXPECT_EQ(url, FileUrl(path));
    EXPECT_EQ(url.rfind("file:///", 0), 0U) << url;
    EXPECT_NE(url.find("/My%20Tool/2026-01-01-00-00-00-01/MainReport.htm"), std::string::npos) << url;
}

} // namespace
} // namespace postrix
