#include "core/workspace/GlobalWide.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/FileNames.h"
#include "core/workspace/LineFile.h"

#include "core/FileBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace postrix {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Lines = std::vector<std::string>;

TEST(TGWide, CreateDirectoriesMakesTheEightFolders) {
    TempDir tmp;
    TGWide const gwide(tmp.path());

    gwide.CreateDirectories();

    struct Case {
        std::filesystem::path dir;
        const char* below_root;
    };
    // "sites/updates" lies inside "sites", which is why eight folders are checked here but the
    // listing of the root below has seven names.
    for (auto const& c : {Case{gwide.DataDir(), "data"}, Case{gwide.CompaniesDir(), "companies"},
                          Case{gwide.CatDir(), "cat"}, Case{gwide.SitesDir(), "sites"},
                          Case{gwide.UpdatesDir(), "sites/updates"}, Case{gwide.FilesDir(), "files"},
                          Case{gwide.ReportsDir(), "reports"}, Case{gwide.ImagesDir(), "images"}}) {
        EXPECT_EQ(c.dir, tmp.path() / c.below_root);
        EXPECT_TRUE(std::filesystem::is_directory(c.dir)) << c.dir;
    }
    EXPECT_EQ(test::FolderEntries(tmp.path()),
              (Lines{"cat", "companies", "data", "files", "images", "reports", "sites"}));
    EXPECT_EQ(gwide.AppListFile(), tmp / "data" / "Applications.dat");
    EXPECT_EQ(gwide.CompanyListFile(), tmp / "companies" / "companies.dat");

    // Running it again over an existing workspace leaves its files alone.
    WriteBytes(gwide.AppListFile(), "Kept\r\n");
    gwide.CreateDirectories();
    EXPECT_EQ(ReadBytes(gwide.AppListFile()), "Kept\r\n");
}

TEST(TGWide, FolderThatCannotBeMadeFailsOnlyAtTheFirstWrite) {
    TempDir tmp;
    // A plain file takes the name of the folder, so "data" cannot be created.
    WriteBytes(tmp / "data", "a file where the folder should be");
    TGWide const gwide(tmp.path());

    EXPECT_NO_THROW(gwide.CreateDirectories());
    // One folder that fails must not keep another from being made.
    EXPECT_TRUE(std::filesystem::is_directory(gwide.ImagesDir()));

    try {
        // The try block is used because the message matters too. An exception of another type
        // leaves the test body and fails the test as well.
        gwide.SaveAppList({"App"});
        ADD_FAILURE() << "the write into a missing folder succeeded";
    } catch (const WriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + gwide.AppListFile().string());
    }
}

TEST(TGWide, AppListRoundTrip) {
    TempDir tmp;
    TGWide const gwide(tmp.path());
    gwide.CreateDirectories();

    // No file: the pick list keeps what it holds.
    Lines list{"untouched"};
    // A missing file and an empty one differ: here the list stays as it is, while the empty file
    // saved further down clears it.
    gwide.LoadAppList(list);
    EXPECT_EQ(list, Lines{"untouched"});

    // The names are neither sorted nor changed in case on the way to the file and back.
    gwide.SaveAppList({"Zeta", "alpha", "Mid Name"});
    EXPECT_EQ(ReadBytes(gwide.AppListFile()), "Zeta\r\nalpha\r\nMid Name\r\n");
    gwide.LoadAppList(list);
    EXPECT_EQ(list, (Lines{"Zeta", "alpha", "Mid Name"}));

    gwide.SaveAppList({});
    EXPECT_EQ(ReadBytes(gwide.AppListFile()), "");
    gwide.LoadAppList(list);
    EXPECT_TRUE(list.empty());
}

class ConvertAppLists : public testing::Test {
protected:
    // gwide_ is built from tmp_.path(), so tmp_ has to be declared before it: members are
    // initialised in the order of their declaration.
    ConvertAppLists() : gwide_(tmp_.path()) { gwide_.CreateDirectories(); }

    std::filesystem::path OldList(const std::string& company) const {
        // Company "A" gives "A Apps.dat" in the data folder.
        return gwide_.DataDir() / (company + " Apps.dat");
    }

    TempDir tmp_;
    TGWide gwide_;
};

TEST_F(ConvertAppLists, MergesInCompanyOrderWithoutCaseDuplicatesAndDeletesTheOldLists) {
    SaveLineList(OldList("A"), {"X", "Y"});
    SaveLineList(OldList("B"), {"y", "Z"});
    SaveLineList(OldList("Unlisted"), {"Stray"});
    WriteBytes(gwide_.AppListFile(), "Replaced\r\n");

    // A gives X and Y. From B, "y" equals "Y" apart from case and is dropped, so the first
    // spelling stays, and Z is added. The company without a list is passed over. "Unlisted" keeps
    // its file because the names passed in decide what is merged, not the content of the folder,
    // and the former content of the application list is replaced.
    gwide_.ConvertAppLists({"A", "B", "C without a list"});

    EXPECT_EQ(ReadBytes(gwide_.AppListFile()), "X\r\nY\r\nZ\r\n");
    EXPECT_FALSE(std::filesystem::exists(OldList("A")));
    EXPECT_FALSE(std::filesystem::exists(OldList("B")));
    EXPECT_TRUE(std::filesystem::exists(OldList("Unlisted")));
}

TEST_F(ConvertAppLists, EmptyCompanyListDoesNothing) {
    SaveLineList(OldList("A"), {"X"});
    WriteBytes(gwide_.AppListFile(), "Existing\r\n");

    gwide_.ConvertAppLists({});

    EXPECT_TRUE(std::filesystem::exists(OldList("A")));
    EXPECT_EQ(ReadBytes(gwide_.AppListFile()), "Existing\r\n");
}

TEST_F(ConvertAppLists, NothingMergedLeavesApplicationsDatAsItWas) {
    SaveLineList(OldList("A"), {});
    // The line ends in a bare LF on purpose. A rewrite would end it with CR LF, so equal bytes
    // show that the file was not written again, although the empty list of A is still deleted.
    WriteBytes(gwide_.AppListFile(), "Existing\n");

    gwide_.ConvertAppLists({"A", "B"});

    EXPECT_FALSE(std::filesystem::exists(OldList("A")));
    EXPECT_EQ(ReadBytes(gwide_.AppListFile()), "Existing\n");

    // And with no "Applications.dat" at all, none is made.
    std::filesystem::remove(gwide_.AppListFile());
    gwide_.ConvertAppLists({"A"});
    EXPECT_FALSE(std::filesystem::exists(gwide_.AppListFile()));
}

TEST_F(ConvertAppLists, CompanyNameThatLeadsOutsideTheFolderIsSkipped) {
    // "companies.dat" is outside input: a line like "../outside" must not read or delete files elsewhere.
    WriteBytes(tmp_.path() / "outside Apps.dat", "Foreign\r\n");

    // Joined to the data folder, this name would lead to "outside Apps.dat" in the root, exactly
    // where the file above was put. An unchecked name would therefore merge and delete it.
    gwide_.ConvertAppLists({"../outside"});

    EXPECT_TRUE(std::filesystem::exists(tmp_.path() / "outside Apps.dat"));
    EXPECT_FALSE(std::filesystem::exists(gwide_.AppListFile()));
}

TEST(RecordNames, OnlyNamesThatStayInsideTheirFolderAreValid) {
    struct Case {
        std::string name;
        bool valid;
    };
    // Only the exact names "." and ".." are refused, so "..hidden" passes. Both kinds of slash are
    // refused on any platform, control characters too, and 200 characters is the longest length
    // that passes.
    for (auto const& c : {Case{"Widget Pro", true}, Case{"Caf\xC3\xA9 2.0", true}, Case{"..hidden", true},
                          Case{"", false}, Case{".", false}, Case{"..", false}, Case{"a/b", false},
                          Case{"a\\b", false}, Case{"tab\there", false}, Case{"line\nbreak", false},
                          Case{std::string(200, 'x'), true}, Case{std::string(201, 'x'), false}}) {
        EXPECT_EQ(IsValidRecordName(c.name), c.valid) << c.name;
    }
}

} // namespace
} // namespace postrix
