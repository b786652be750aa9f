#include "core/scripts/ScriptCheck.h"
#include "core/workspace/LineFile.h"

#include "core/FileBytes.h"
#include "core/scripts/ScriptFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace postrix {
namespace {

using test::ReadBytes;
using test::WriteBytes;
namespace fs = std::filesystem;

class ScriptCheck : public test::ScriptTest {
protected:
    fs::path Script(const std::string& site, ScriptKind kind) const {
        return *library_.ScriptFile(site, kind);
    }
    fs::path WriteScript(const std::string& site, ScriptKind kind, std::string_view bytes) const {
        fs::path const path = Script(site, kind);
        WriteBytes(path, bytes);
        return path;
    }
    // The publisher's list file holding `names`, loaded as the library.
    void ListSites(const std::vector<std::string>& names) {
        std::string bytes;
        for (auto const& name : names) {
            bytes += name + "\r\n";
        }
        WriteBytes(gwide_.SitesDir() / "Sites.dat", bytes);
        library_.LoadSiteLists();
    }
    // "site|error text|file name" for each problem, in the order the checker lists them.
    std::vector<std::string> Problems() {
        std::vector<std::string> listed;
        for (auto const& p : CheckAllScripts(library_, inputs_)) {
            listed.push_back(p.site + "|" + p.error_text + "|" + p.file.filename().string());
        }
        return listed;
    }
};

TEST_F(ScriptCheck, ListsEveryFailingScriptBySiteAndKind) {
    ListSites({"Alpha Files", "Beta Downloads", "Gamma Shareware"});
    // Alpha: all five scripts, three fail; Beta: no script files at all; Gamma: one failing script.
    WriteScript("Alpha Files", ScriptKind::HTTP_NEW, "name=%APPNAME%&ver=%APPVERSION%\r\n");
    WriteScript("Alpha Files", ScriptKind::HTTP_UPDATE, "name=%APPNAME%&rate=100%\r\n");
    WriteScript("Alpha Files", ScriptKind::FTP_NEW, "%FBBSDESC%\r\n");
    WriteScript("Alpha Files", ScriptKind::EMAIL_NEW, "Dear %SITENAME%,\r\n%AppName%\r\n");
    // A file's last line ends with a line break once loaded, so a sign ending the file is unclosed.
    WriteScript("Alpha Files", ScriptKind::EMAIL_UPDATE, "Rate%");
    WriteScript("Gamma Shareware", ScriptKind::EMAIL_UPDATE, "%APPNAME% %bad% %worse%\r\n");
    // Not listed, so not checked.
    WriteScript("Delta", ScriptKind::HTTP_NEW, "%bad%");

    EXPECT_EQ(Problems(), (std::vector<std::string>{
                              "Alpha Files||Alpha Files HTTP_UPDATE.scp",
                              "Alpha Files|AppName|Alpha Files EMAIL_NEW.scp",
                              "Alpha Files||Alpha Files EMAIL_UPDATE.scp",
                              "Gamma Shareware|bad|Gamma Shareware EMAIL_UPDATE.scp",
                          }));
}

TEST_F(ScriptCheck, SiteWithoutScriptFilesAddsNothing) {
    ListSites({"Empty Site"});
    EXPECT_TRUE(CheckAllScripts(library_, inputs_).empty());
    ListSites({});
    EXPECT_TRUE(CheckAllScripts(library_, inputs_).empty());
}

TEST_F(ScriptCheck, EntryTextAndTestScriptText) {
    ListSites({"Alpha Files"});
    fs::path const path = WriteScript("Alpha Files", ScriptKind::FTP_NEW, "%nope%");
    auto const problems = CheckAllScripts(library_, inputs_);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].file, path);
    EXPECT_EQ(problems[0].ListEntry(), "Alpha Files\xC2\xB1"
                                       "Error! -> [nope]\xC2\xB1" +
                                           path.string());

    EXPECT_EQ(ScriptErrorText("nope"), "Script Error! -> [nope]");
    EXPECT_EQ(ScriptErrorText(""), "Script Error! -> []");
    EXPECT_EQ(ScriptErrorText("%UNKNOWN%"), "Script Error! -> [%UNKNOWN%]");
}

// Each site's scripts are judged by that site's own category lists, read as Test mode reads them (the
// first line, whatever the flag and the run's row), so the answer does not depend on the site the Site
// Builder shows, and that site stays as it was.
TEST_F(ScriptCheck, CategoriesAreEachSitesOwn) {
    ListSites({"Alpha Files", "Beta Downloads"});
    for (auto const* site : {"Alpha Files", "Beta Downloads"}) {
        WriteScript(site, ScriptKind::HTTP_NEW, "cat=%SITECAT1%\r\n");
        WriteScript(site, ScriptKind::EMAIL_NEW, "%SITECAT2%\r\n");
    }
    // Alpha has a primary list only, Beta a secondary one only; neither settings file says it uses one.
    WriteBytes(*library_.CategoryFile("Alpha Files", 1), "10\">Games\r\n");
    WriteBytes(*library_.CategoryFile("Beta Downloads", 2), "Kids\r\n");
    row_ = std::nullopt;
    std::vector<std::string> const expected = {"Alpha Files|%UNKNOWN%|Alpha Files EMAIL_NEW.scp",
                                               "Beta Downloads|%UNKNOWN%|Beta Downloads HTTP_NEW.scp"};

    SiteDefinition none = site_;
    none.name.clear();
    none.Categories1.clear();
    none.Categories2.clear();
    SiteDefinition beta = site_;
    beta.name = "Beta Downloads";
    beta.Categories2 = {"Kids"};
    beta.Categories1.clear();
    // Whatever is current: a site with both lists, no site at all, one of the checked sites.
    for (SiteDefinition const& current : {site_, none, beta}) {
        site_ = current;
        EXPECT_EQ(Problems(), expected) << current.name;
        EXPECT_EQ(site_, current);
    }
}

TEST_F(ScriptCheck, ReplaceAllIsOneLeftToRightPass) {
    struct Case {
        std::string_view text, from, to, result;
        int count;
    };
    std::vector<Case> const cases = {
        {"From COMP", "COMP", "%COMPNAME%", "From %COMPNAME%", 1},
        {"%COMPNAME%", "COMP", "%COMPNAME%", "%%COMPNAME%NAME%", 1},
        {"aaa", "a", "aa", "aaaaaa", 3},
        {"aaaa", "aa", "b", "bb", 2},
        {"aaa", "aa", "b", "ba", 1},
        {"x%APPNAME%y%APPNAME%", "%APPNAME%", "", "xy", 2},
        {"no match", "COMP", "x", "no match", 0},
        {"", "COMP", "x", "", 0},
        {"text", "", "x", "text", 0},
        {"comp", "COMP", "x", "comp", 0},
    };
    for (auto const& c : cases) {
        int count = 0;
        EXPECT_EQ(ReplaceAll(c.text, c.from, c.to, &count), c.result) << c.text << " / " << c.from;
        EXPECT_EQ(count, c.count) << c.text << " / " << c.from;
    }
}

class MassChangeTest : public ScriptCheck {
protected:
    MassChangeTest() {
        ListSites({"Alpha Files", "Beta Downloads"});
        matching_ = {
            WriteScript("Alpha Files", ScriptKind::HTTP_NEW, "co=COMP&n=%APPNAME%\r\n"),
            WriteScript("Alpha Files", ScriptKind::EMAIL_NEW, "From COMP\nto COMP\n"),
            WriteScript("Beta Downloads", ScriptKind::FTP_NEW, "COMPCOMP"),
        };
        untouched_ = {
            WriteScript("Alpha Files", ScriptKind::EMAIL_UPDATE, "Dear %SITENAME%,\n%CONTNAME%\n"),
            WriteScript("Beta Downloads", ScriptKind::HTTP_UPDATE, "comp=%CONTNAME%"),
        };
        // Stamped in the past, so that a rewrite shows even within the file system's time resolution.
        for (auto const& path : untouched_) {
            fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
            before_.push_back({ReadBytes(path), fs::last_write_time(path)});
        }
    }

    void ExpectUntouched() const {
        for (std::size_t i = 0; i < untouched_.size(); ++i) {
            EXPECT_EQ(ReadBytes(untouched_[i]), before_[i].first) << untouched_[i];
            EXPECT_EQ(fs::last_write_time(untouched_[i]), before_[i].second) << untouched_[i];
        }
    }

    std::vector<fs::path> matching_;
    std::vector<fs::path> untouched_;
    std::vector<std::pair<std::string, fs::file_time_type>> before_;
};

TEST_F(MassChangeTest, ReplacesOnceInEveryScriptThatHoldsTheText) {
    EXPECT_EQ(MassChange(library_, "COMP", "%COMPNAME%"), 3);
    EXPECT_EQ(ReadBytes(matching_[0]), "co=%COMPNAME%&n=%APPNAME%\r\n");
    EXPECT_EQ(ReadBytes(matching_[1]), "From %COMPNAME%\r\nto %COMPNAME%\r\n");
    EXPECT_EQ(ReadBytes(matching_[2]), "%COMPNAME%%COMPNAME%\r\n");
    ExpectUntouched();

    // The changed scripts now expand; a second pass finds the inserted names and inserts again.
    EXPECT_TRUE(Problems().empty());
    EXPECT_EQ(MassChange(library_, "COMP", "%COMPNAME%"), 3);
    EXPECT_EQ(ReadBytes(matching_[0]), "co=%%COMPNAME%NAME%&n=%APPNAME%\r\n");
}

TEST_F(MassChangeTest, VariableToVariable) {
    EXPECT_EQ(MassChange(library_, "%CONTNAME%", "%CONTEMAIL%"), 2);
    EXPECT_EQ(ReadBytes(untouched_[0]), "Dear %SITENAME%,\r\n%CONTEMAIL%\r\n");
    EXPECT_EQ(ReadBytes(untouched_[1]), "comp=%CONTEMAIL%\r\n");
    EXPECT_EQ(ReadBytes(matching_[2]), "COMPCOMP");
}

TEST_F(MassChangeTest, NothingToDoChangesNoFile) {
    struct Case {
        std::string from, to;
    };
    for (auto const& c : {Case{"%COMPNAME%", "%COMPNAME%"}, Case{"COMP", "COMP"}, Case{"", "%COMPNAME%"},
                          Case{"%APPVERSION%", "%COMPNAME%"}}) {
        EXPECT_EQ(MassChange(library_, c.from, c.to), 0) << c.from;
    }
    EXPECT_EQ(ReadBytes(matching_[1]), "From COMP\nto COMP\n");
    EXPECT_EQ(ReadBytes(matching_[2]), "COMPCOMP");
    ExpectUntouched();
}

} // namespace
} // namespace postrix
