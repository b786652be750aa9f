// The site rows of an application: built from the library, merged with the stored choices, written back.
#include "core/submit/SiteSelection.h"
#include "core/app/Session.h"
#include "core/workspace/FileSecretStore.h"

#include "core/FileBytes.h"
#include "support/FixedClock.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace postrix {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Lines = std::vector<std::string>;

// What a site's settings file says about its row.
struct SiteSpec {
    // Serves twice: as the stem of the settings file and as the line in Sites.dat, so the two
    // match by construction.
    std::string name;
    int type = 2;   // SITE_TYPE: 1 "Free", else "All"
    int system = 3; // SITE_SYSTEM: 1 " 32", 2 " 16", else " 16-32"
    bool cat1 = false, cat2 = false, http = false, ftp = false, zip = false, email = false;
};

class SiteSelectionTest : public testing::Test {
protected:
    // The helpers below take their paths from the session, so one has to be open before a test
    // writes its first file.
    SiteSelectionTest() { Open(false); }

    // Can be called again in the middle of a test: the new session works on the same two folders,
    // so it finds whatever was written under the one before. `prompts_` and `calls_` carry on as
    // well and are not cleared.
    void Open(bool read_only) {
        session_ = std::make_unique<Session>(
            Session::Options{root_.path(), user_.path(), std::nullopt, read_only}, prompts_, secrets_);
        // WriteLibrary and the tests write straight into these folders, so they have to exist
        // before the first WriteBytes.
        session_->gwide().CreateDirectories();
        // Both hooks append to one list, which lets a test check their order and not only that
        // they were called.
        session_->hooks().rowsChanged = [this] { calls_.push_back("rows"); };
        session_->hooks().countsChanged = [this] { calls_.push_back("counts"); };
    }

    // Writes the settings files and lists every site (and `unlisted_files` without a settings file).
    void WriteLibrary(const std::vector<SiteSpec>& sites, const Lines& without_file = {}) {
        std::string list;
        for (auto const& s : sites) {
            auto flag = [](bool b) { return b ? "1" : "0"; };
            WriteBytes(Sites(s.name + ".ini"),
                       "[SETTINGS]\r\nSITE_TYPE=" + std::to_string(s.type) +
                           "\r\nSITE_SYSTEM=" + std::to_string(s.system) + "\r\nUSE_CAT1=" + flag(s.cat1) +
                           "\r\nUSE_CAT2=" + flag(s.cat2) + "\r\nUSE_HTTP_POST=" + flag(s.http) +
                           "\r\nUSE_FTP_UPLOAD=" + flag(s.ftp) + "\r\nUSE_ZIP_FILE=" + flag(s.zip) +
                           "\r\nUSE_EMAIL=" + flag(s.email) +
                           "\r\nHTTP_NEW_SCRIPT_URL=http://site.example/new"
                           "\r\nHTTP_UPDATE_SCRIPT_URL=http://site.example/update"
                           "\r\nEMAIL_TONAME=new@site.example\r\n");
            list += s.name + "\r\n";
        }
        for (auto const& name : without_file) {
            list += name + "\r\n";
        }
        WriteBytes(Sites("Sites.dat"), list);
    }

    void Load(const std::string& app, const std::string& platform = "Windows 95",
              const std::string& status = "Shareware") {
        Session& s = *session_;
        s.catalogue.LoadAppRecord(app);
        s.catalogue.editableApp().platforms = platform;
        s.catalogue.editableApp().status = status;
        s.engine.LoadSiteLists();
        s.LoadSiteSelection();
    }

    std::filesystem::path Sites(const std::string& file) const { return session_->gwide().SitesDir() / file; }
    // One file per application, named after it: "Tool" gives Tool_SITES.dat in the data folder.
    std::filesystem::path Stored(const std::string& app) const {
        return session_->gwide().DataDir() / (app + "_SITES.dat");
    }

    TempDir root_;
    TempDir user_;
    // Built from `user_`, so it has to stay declared below it; members are initialized in the
    // order of declaration.
    FileSecretStore secrets_{user_ / "secrets.dat"};
    test::ScriptedPrompts prompts_;
    // Declared after the folders, the secrets and the prompts it is given, so it is destroyed
    // before them.
    std::unique_ptr<Session> session_;
    Lines calls_;
};

// A row of a site that has its script URLs and its New recipient: H and E say it posts and mails.
SiteSelection Row(std::string site, std::string type, std::string submit, std::string cat1, std::string cat2,
                  std::string hfze, std::string last, std::string post) {
    bool const http = hfze[0] == 'Y';
    bool const mail = hfze[3] == 'Y';
    return SiteSelection{std::move(site),
                         std::move(type),
                         SubmitCell::Read(submit),
                         std::move(cat1),
                         std::move(cat2),
                         hfze[0] == 'Y',
                         hfze[1] == 'Y',
                         hfze[2] == 'Y',
                         hfze[3] == 'Y',
                         ReadLastPost(last),
                         PostCell::Read(post),
                         http,
                         http,
                         mail,
                         mail};
}

TEST_F(SiteSelectionTest, NewApplicationGetsInitialRowsAndItsFileAtOnce) {
    WriteLibrary({
        {"Alpha", 2, 3, true, false, true},
        {"Beta", 1, 1, false, true, false, true, true},
        {"Gamma", 2, 2, true, true, false, false, false, true},
        {"Delta", 2, 1, false, false, true, true, false, true},
    });
    Load("Tool");

    EXPECT_EQ(session_->selection.rows(),
              (std::vector<SiteSelection>{
                  Row("Alpha", "All 16-32", "New", "NOT SET!", "N/A", "YNNN", "Unknown", "Y"),
                  Row("Beta", "Free 32", "New", "N/A", "NOT SET!", "NYYN", "Unknown", "N"),
                  Row("Delta", "All 32", "New", "N/A", "N/A", "YYNY", "Unknown", "Y"),
                  Row("Gamma", "All 16", "New", "NOT SET!", "NOT SET!", "NNNY", "Unknown", "N"),
              }));
    EXPECT_EQ(ReadBytes(Stored("Tool")), "Alpha\xB1New\xB1NOT SET!\xB1N/A\xB1Unknown\xB1Y\r\n"
                                         "Beta\xB1New\xB1N/A\xB1NOT SET!\xB1Unknown\xB1N\r\n"
                                         "Delta\xB1New\xB1N/A\xB1N/A\xB1Unknown\xB1Y\r\n"
                                         "Gamma\xB1New\xB1NOT SET!\xB1NOT SET!\xB1Unknown\xB1N\r\n");
    EXPECT_EQ(session_->selection.counts(), (PostCounts{2, 2, 0, 2, 1, 0, 1}));
    EXPECT_EQ(calls_, (Lines{"rows", "counts"}));
    EXPECT_TRUE(prompts_.log.empty());
}

// Two conditions must both hold. A "16" site takes only "Windows 3.1", a "32" site takes anything
// else, and "16-32" takes both; a "Free" site also wants the status "Freeware" or "Public Domain",
// spelled exactly so.
TEST_F(SiteSelectionTest, CompatibilityFollowsPlatformAndStatus) {
    struct Case {
        const char* type;
        const char* platform;
        const char* status;
        bool compatible;
    };
    for (auto const& c : {
             Case{"All 32", "Windows 3.1", "Shareware", false},
             Case{"All 32", "Windows 95", "Shareware", true},
             Case{"All 16", "Windows 3.1", "Shareware", true},
             Case{"All 16", "Windows 95", "Shareware", false},
             Case{"All 16", "", "Shareware", false},
             Case{"All 16-32", "Windows 3.1", "Shareware", true},
             Case{"All 16-32", "Windows NT", "Shareware", true},
             Case{"All 16-32", "windows 3.1", "Shareware", true},
             Case{"All 32", "windows 3.1", "Shareware", true}, // compared exactly
             Case{"Free 16-32", "Windows 95", "Freeware", true},
             Case{"Free 16-32", "Windows 95", "Public Domain", true},
             Case{"Free 16-32", "Windows 95", "Shareware", false},
             Case{"Free 16-32", "Windows 95", "Beta", false},
             Case{"Free 16-32", "Windows 95", "freeware", false},
             Case{"Free 16-32", "Windows 95", "", false},
             Case{"All 16-32", "Windows 95", "Time Limit Demo", true},
             Case{"Free 32", "Windows 3.1", "Freeware", false},
             Case{"Free 16", "Windows 3.1", "Public Domain", true},
         }) {
        // Only Type is filled in, so the verdict can rest on nothing but the type and the two
        // arguments.
        SiteSelection row;
        row.Type = c.type;
        EXPECT_EQ(IsRowCompatible(row, c.platform, c.status), c.compatible)
            << c.type << " / " << c.platform << " / " << c.status;
    }
}

TEST_F(SiteSelectionTest, StoredChoicesMergeAndCategoriesFollowTheSite) {
    WriteLibrary({
        {"Both", 2, 3, true, true},
        {"Dropped", 2, 3, false, true},
        {"Gained", 2, 3, true, true},
    });
    WriteBytes(Stored("Tool"), "Both\xB1Update\xB1Games\xB1Misc\xB1"
                               "01/02/2024\xB1N\r\n"
                               "Dropped\xB1New\xB1Games\xB1Tools\xB1Unknown\xB1Y\r\n"
                               "Gained\xB1Submitted\xB1N/A\xB1N/A\xB1"
                               "03/04/2024\xB1Y\r\n");
    Load("Tool");

    EXPECT_EQ(session_->selection.rows(),
              (std::vector<SiteSelection>{
                  Row("Both", "All 16-32", "Update", "Games", "Misc", "NNNN", "01/02/2024", "N"),
                  Row("Dropped", "All 16-32", "New", "N/A", "Tools", "NNNN", "Unknown", "Y"),
                  Row("Gained", "All 16-32", "Submitted", "NOT SET!", "NOT SET!", "NNNN", "03/04/2024", "Y"),
              }));
    // Any Submit other than "New" is an update.
    EXPECT_EQ(session_->selection.counts(), (PostCounts{2, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(ReadBytes(Stored("Tool")), "Both\xB1Update\xB1Games\xB1Misc\xB1"
                                         "01/02/2024\xB1N\r\n"
                                         "Dropped\xB1New\xB1N/A\xB1Tools\xB1Unknown\xB1Y\r\n"
                                         "Gained\xB1Submitted\xB1NOT SET!\xB1NOT SET!\xB1"
                                         "03/04/2024\xB1Y\r\n");
}

TEST_F(SiteSelectionTest, StoredPostOnAnIncompatibleSiteBecomesNo) {
    WriteLibrary({{"Old16", 2, 2}, {"Free", 1, 3}});
    WriteBytes(Stored("Tool"), "Free\xB1New\xB1N/A\xB1N/A\xB1Unknown\xB1Y\r\n"
                               "Old16\xB1New\xB1N/A\xB1N/A\xB1Unknown\xB1Y\r\n");
    Load("Tool", "Windows 95", "Shareware");
    EXPECT_EQ(session_->selection.rows()[0].Post, PostMark::PassedOver);
    EXPECT_EQ(session_->selection.rows()[1].Post, PostMark::PassedOver);
    EXPECT_EQ(session_->selection.counts(), PostCounts{});
}

TEST_F(SiteSelectionTest, VanishedAndFilelessSitesHaveNoRow) {
    WriteLibrary({{"Kept"}}, {"Listed Only"});
    WriteBytes(Stored("Tool"), "Gone\xB1Update\xB1Games\xB1N/A\xB1"
                               "01/02/2024\xB1Y\r\n"
                               "Kept\xB1Update\xB1N/A\xB1N/A\xB1"
                               "05/06/2024\xB1Y\r\n"
                               "Listed Only\xB1Update\xB1N/A\xB1N/A\xB1Unknown\xB1Y\r\n");
    Load("Tool");

    ASSERT_EQ(session_->engine.lists.SiteList, (Lines{"Kept", "Listed Only"}));
    EXPECT_EQ(session_->selection.rows(),
              (std::vector<SiteSelection>{
                  Row("Kept", "All 16-32", "Update", "N/A", "N/A", "NNNN", "05/06/2024", "Y")}));
    EXPECT_EQ(ReadBytes(Stored("Tool")), "Kept\xB1Update\xB1N/A\xB1N/A\xB1"
                                         "05/06/2024\xB1Y\r\n");
}

TEST_F(SiteSelectionTest, FileOfAnOlderWorkspaceIsWrittenBackUnchanged) {
    WriteLibrary({{"Plain", 2, 3, true, false}});
    // The list file is Windows-1252; the file names are the names as the program holds them.
    WriteBytes(Sites("Sites.dat"), "Caf\xE9 Site\r\nPlain\r\n");
    WriteBytes(Sites("Caf\xC3\xA9 Site.ini"), "[SETTINGS]\r\nUSE_CAT1=1\r\nUSE_CAT2=1\r\n");
    // Windows-1252 throughout: the separator byte and "é" in a name and a category.
    std::string const bytes = "Caf\xE9 Site\xB1Update\xB1Jeux d'\xE9t\xE9\xB1Misc\xB1"
                              "12/31/1999\xB1N\r\n"
                              "Plain\xB1New\xB1Utilities\xB1N/A\xB1Unknown\xB1Y\r\n";
    WriteBytes(Stored("Tool"), bytes);
    Load("Tool");

    ASSERT_EQ(session_->selection.rows().size(), 2U);
    EXPECT_EQ(session_->selection.rows()[0].Site, "Caf\xC3\xA9 Site");
    EXPECT_EQ(session_->selection.rows()[0].Category1, "Jeux d'\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(ReadBytes(Stored("Tool")), bytes);
}

TEST_F(SiteSelectionTest, MissingTrailingFieldsReadAsEmpty) {
    WriteLibrary({{"One", 2, 3, true, true}, {"Two", 2, 3, true, true}, {"Three"}});
    WriteBytes(Stored("Tool"), "One\xB1Update\xB1Games\r\n"
                               "Two\r\n"
                               "Three\xB1New\xB1N/A\xB1N/A\xB1Unknown\xB1Y\xB1"
                               "extra\r\n");
    Load("Tool");

    EXPECT_EQ(session_->selection.rows(),
              (std::vector<SiteSelection>{
                  Row("One", "All 16-32", "Update", "Games", "", "NNNN", "", ""),
                  Row("Three", "All 16-32", "New", "N/A", "N/A", "NNNN", "Unknown", "Y"),
                  Row("Two", "All 16-32", "", "", "", "NNNN", "", ""),
              }));
    EXPECT_EQ(session_->selection.counts(), (PostCounts{1, 1, 0, 0, 0, 0, 0}));
    // Every line is written with its six fields.
    EXPECT_EQ(ReadBytes(Stored("Tool")), "One\xB1Update\xB1Games\xB1\xB1\xB1\r\n"
                                         "Three\xB1New\xB1N/A\xB1N/A\xB1Unknown\xB1Y\r\n"
                                         "Two\xB1\xB1\xB1\xB1\xB1\r\n");
}

// Texts in a stored file that the editors never write keep their meaning through the editors' rules and are
// written back as they were read: a Post cell that is neither "Y" nor "N" is not counted, a Submit cell
// other than "New" is an update, a last post date that is not "Unknown" counts as a date.
TEST_F(SiteSelectionTest, OddStoredCellsKeepTheirMeaningAndAreWrittenBackAsRead) {
    WriteLibrary({{"S"}});
    test::FixedClock const clock;
    using Bulk = SiteSelectionList::Bulk;
    struct Case {
        const char* stored; // the fields after the site's name
        PostCounts counts;
        std::function<void(SiteSelectionList&)> edit;
        const char* saved;
    };
    auto const none = [](SiteSelectionList&) {};
    auto const bulk = [](Bulk rule) { return [rule](SiteSelectionList& list) { list.Apply(rule); }; };
    auto const flip = [&clock](SiteSelectionList& list) { list.FlipLastPost(0, clock); };
    for (auto const& c : std::vector<Case>{
             {"New\xB1N/A\xB1N/A\xB1Unknown\xB1X", {}, none, "New\xB1N/A\xB1N/A\xB1Unknown\xB1X"},
             {"New\xB1N/A\xB1N/A\xB1Unknown\xB1y", {}, none, "New\xB1N/A\xB1N/A\xB1Unknown\xB1y"},
             {"New\xB1N/A\xB1N/A\xB1Unknown\xB1X",
              {},
              bulk(Bulk::AllUpdate),
              "Update\xB1N/A\xB1N/A\xB1Unknown\xB1X"},
             {"New\xB1N/A\xB1N/A\xB1Unknown\xB1X",
              {},
              bulk(Bulk::AllPost),
              "New\xB1N/A\xB1N/A\xB1Unknown\xB1Y"},
             {"New\xB1N/A\xB1N/A\xB1Unknown\xB1X",
              {},
              bulk(Bulk::AllNoPost),
              "New\xB1N/A\xB1N/A\xB1Unknown\xB1N"},
             {"New\xB1N/A\xB1N/A\xB1Unknown\xB1X",
              {},
              bulk(Bulk::FtpOnly),
              "New\xB1N/A\xB1N/A\xB1Unknown\xB1N"},
             {"New\xB1N/A\xB1N/A\xB1Unknown\xB1X",
              {},
              [](SiteSelectionList& list) { list.UnmarkWhere([](const SiteSelection&) { return true; }); },
              "New\xB1N/A\xB1N/A\xB1Unknown\xB1X"},
             {"New\xB1N/A\xB1N/A\xB1Unknown\xB1X",
              {},
              [](SiteSelectionList& list) { list.SetPost(0, false); },
              "New\xB1N/A\xB1N/A\xB1Unknown\xB1N"},
             {"update\xB1N/A\xB1N/A\xB1Unknown\xB1Y",
              {1, 0, 1, 0, 0, 0, 0},
              none,
              "update\xB1N/A\xB1N/A\xB1Unknown\xB1Y"},
             {"NEW\xB1N/A\xB1N/A\xB1Unknown\xB1Y",
              {1, 0, 1, 0, 0, 0, 0},
              none,
              "NEW\xB1N/A\xB1N/A\xB1Unknown\xB1Y"},
             {"update\xB1N/A\xB1N/A\xB1Unknown\xB1Y",
              {1, 0, 1, 0, 0, 0, 0},
              [](SiteSelectionList& list) { EXPECT_TRUE(list.SetSubmit(0, false)); },
              "Update\xB1N/A\xB1N/A\xB1Unknown\xB1Y"},
             {"update\xB1N/A\xB1N/A\xB1Unknown\xB1Y",
              {1, 0, 1, 0, 0, 0, 0},
              bulk(Bulk::AllNew),
              "New\xB1N/A\xB1N/A\xB1Unknown\xB1Y"},
             {"New\xB1N/A\xB1N/A\xB1sometime\xB1Y",
              {1, 1, 0, 0, 0, 0, 0},
              none,
              "New\xB1N/A\xB1N/A\xB1sometime\xB1Y"},
             {"New\xB1N/A\xB1N/A\xB1sometime\xB1Y",
              {1, 1, 0, 0, 0, 0, 0},
              flip,
              "New\xB1N/A\xB1N/A\xB1Unknown\xB1Y"},
             {"New\xB1N/A\xB1N/A\xB1unknown\xB1Y",
              {1, 1, 0, 0, 0, 0, 0},
              flip,
              "New\xB1N/A\xB1N/A\xB1Unknown\xB1Y"},
             {"New\xB1N/A\xB1N/A\xB1\xB1Y", {1, 1, 0, 0, 0, 0, 0}, flip, "New\xB1N/A\xB1N/A\xB1Unknown\xB1Y"},
             {"New\xB1N/A\xB1N/A\xB1Unknown\xB1Y",
              {1, 1, 0, 0, 0, 0, 0},
              flip,
              "New\xB1N/A\xB1N/A\xB1"
              "05.03.2026\xB1Y"},
         }) {
        SCOPED_TRACE(c.stored);
        std::string const stored = std::string("S\xB1") + c.stored + "\r\n";
        WriteBytes(Stored("Tool"), stored);
        Load("Tool");
        EXPECT_EQ(session_->selection.counts(), c.counts);
        EXPECT_EQ(ReadBytes(Stored("Tool")), stored) << "written back as read";
        c.edit(session_->selection);
        session_->selection.Save("Tool");
        EXPECT_EQ(ReadBytes(Stored("Tool")), std::string("S\xB1") + c.saved + "\r\n");
    }
}

// Every stored text of a Submit, Post or last post cell reads as its value, or as itself where it spells
// none, and is spelled back as it was read; the grid and the listing show the same spelling.
TEST(SiteCells, StoredTextsReadAsTheirValueAndAreSpelledAsRead) {
    struct Case {
        const char* text;
        std::optional<Submission> submit;
        std::optional<PostMark> post;
        bool dated;
    };
    for (auto const& c :
         {Case{"New", Submission::New, {}, true}, Case{"Update", Submission::Update, {}, true},
          Case{"Y", {}, PostMark::Marked, true}, Case{"N", {}, PostMark::PassedOver, true},
          Case{"update", {}, {}, true}, Case{"new", {}, {}, true}, Case{"y", {}, {}, true},
          Case{"X", {}, {}, true}, Case{"", {}, {}, true}, Case{"Unknown", {}, {}, false},
          Case{"unknown", {}, {}, true}, Case{"05.03.2026", {}, {}, true}}) {
        SCOPED_TRACE(c.text);
        SiteSelection row;
        row.Submit = SubmitCell::Read(c.text);
        row.Post = PostCell::Read(c.text);
        row.LastPost = ReadLastPost(c.text);
        EXPECT_EQ(row.Submit.value(), c.submit);
        EXPECT_EQ(row.Post.value(), c.post);
        EXPECT_EQ(row.LastPost.has_value(), c.dated);
        for (SiteColumn const column : {SiteColumn::Submit, SiteColumn::Post, SiteColumn::LastPost}) {
            EXPECT_EQ(CellText(row, column), c.text);
        }
        EXPECT_EQ(SubmissionOf(row.Submit), c.submit.value_or(Submission::Update));
        EXPECT_EQ(IsMarked(row.Post), c.post == PostMark::Marked);
        EXPECT_EQ(IsPassedOver(row.Post), c.post == PostMark::PassedOver);
    }
}

TEST(SiteCells, EveryColumnIsSpelledAsTheGridShowsIt) {
    SiteSelection row;
    row.Site = "Alpha";
    row.Type = "Free 16";
    row.Submit = Submission::Update;
    row.Category1 = "Games";
    row.Category2 = "N/A";
    row.H = true;
    row.Z = true;
    row.LastPost = PostDate{"01/02/2003"};
    row.Post = PostMark::PassedOver;
    Lines captions;
    Lines cells;
    for (SiteColumn const column : kSiteColumns) {
        captions.emplace_back(ColumnCaption(column));
        cells.push_back(CellText(row, column));
    }
    EXPECT_EQ(captions, (Lines{"Site", "Type", "Submit", "Category1", "Category2", "H", "F", "Z", "E",
                               "Last Post", "P"}));
    EXPECT_EQ(cells,
              (Lines{"Alpha", "Free 16", "Update", "Games", "N/A", "Y", "N", "Y", "N", "01/02/2003", "N"}));

    SiteSelection const fresh;
    EXPECT_EQ(CellText(fresh, SiteColumn::Submit), "New");
    EXPECT_EQ(CellText(fresh, SiteColumn::LastPost), "Unknown");
    EXPECT_EQ(CellText(fresh, SiteColumn::Post), "Y");
    row.F = row.E = true;
    row.H = row.Z = false;
    EXPECT_EQ(CellText(row, SiteColumn::F) + CellText(row, SiteColumn::E) + CellText(row, SiteColumn::H) +
                  CellText(row, SiteColumn::Z),
              "YYNN");
    test::FixedClock const clock;
    EXPECT_EQ(PostDateToday(clock), PostDate{"05.03.2026"});
}

TEST_F(SiteSelectionTest, NoRowsLeaveAnExistingFileAlone) {
    WriteLibrary({}, {"Listed Only"});
    std::string const bytes = "Listed Only\xB1Update\xB1N/A\xB1N/A\xB1Unknown\xB1Y\r\n";
    WriteBytes(Stored("Tool"), bytes);
    Load("Tool");
    EXPECT_TRUE(session_->selection.rows().empty());
    EXPECT_EQ(ReadBytes(Stored("Tool")), bytes);

    session_->selection.Save("Tool");
    EXPECT_EQ(ReadBytes(Stored("Tool")), bytes);
    session_->selection.Save("Other");
    EXPECT_FALSE(std::filesystem::exists(Stored("Other")));
}

TEST_F(SiteSelectionTest, RowsFollowTheLibraryOrder) {
    WriteLibrary({{"beta"}, {"Zed"}, {"alpha2"}, {"Alpha"}});
    WriteBytes(Sites("User_Sites.dat"), "ALPHA\r\nmid 10\r\nMid 9\r\n");
    for (auto const* name : {"ALPHA", "mid 10", "Mid 9"}) {
        WriteBytes(Sites(std::string(name) + ".ini"), "[SETTINGS]\r\n");
    }
    Load("Tool");

    Lines names;
    for (auto const& row : session_->selection.rows()) {
        names.push_back(row.Site);
    }
    EXPECT_EQ(names, (Lines{"ALPHA", "Alpha", "alpha2", "beta", "mid 10", "Mid 9", "Zed"}));
    EXPECT_EQ(names, session_->engine.lists.SiteList);
}

TEST_F(SiteSelectionTest, CountPostsCountsEachChannel) {
    // Site, categories and last post are fixed because the expected counts do not depend on them.
    auto row = [](std::string type, std::string submit, std::string hfze, std::string post) {
        return Row("S", std::move(type), std::move(submit), "N/A", "N/A", std::move(hfze), "Unknown",
                   std::move(post));
    };
    struct Case {
        std::vector<SiteSelection> rows;
        PostCounts expected;
    };
    // In the last case three rows are posted, one new and two updates. HTTP comes from the first,
    // FTP from the second and third, zip from the second and email from the third: {3, 1, 2, 1, 2,
    // 1, 1}. The fourth row is "N" and adds nothing.
    for (auto const& c : {
             Case{{}, {}},
             Case{{row("All 16-32", "New", "YYYY", "Y")}, {1, 1, 0, 1, 1, 1, 1}},
             Case{{row("All 16-32", "Update", "NNNN", "Y")}, {1, 0, 1, 0, 0, 0, 0}},
             Case{{row("All 16-32", "new", "NNNN", "Y")}, {1, 0, 1, 0, 0, 0, 0}},
             // Zipped counts only rows that upload.
             Case{{row("All 16-32", "New", "NNYN", "Y")}, {1, 1, 0, 0, 0, 0, 0}},
             Case{{row("All 16-32", "New", "YYYY", "N"), row("All 16-32", "New", "YYYY", "y")}, {}},
             // Incompatible rows are not counted even when marked to post.
             Case{{row("All 16", "New", "YYYY", "Y"), row("Free 32", "New", "YYYY", "Y")}, {}},
             Case{{row("All 32", "New", "YNNN", "Y"), row("All 16-32", "Update", "NYYN", "Y"),
                   row("All 32", "Update", "NYNY", "Y"), row("All 16-32", "New", "NNNY", "N")},
                  {3, 1, 2, 1, 2, 1, 1}},
         }) {
        EXPECT_EQ(CountPosts(c.rows, "Windows 95", "Shareware"), c.expected) << c.rows.size();
    }
}

TEST_F(SiteSelectionTest, TheTotalsCountAChannelOnlyWhereARunSendsIt) {
    struct Case {
        const char* settings;
        PostCounts as_new, as_update;
        const char* channels = "USE_HTTP_POST=1\r\nUSE_EMAIL=1\r\nUSE_FTP_UPLOAD=1\r\n";
    };
    for (auto const& c : std::vector<Case>{
             {"", {1, 1, 0, 0, 1, 0, 0}, {1, 0, 1, 0, 1, 0, 0}},
             {"HTTP_NEW_SCRIPT_URL=http://s.example/new\r\n", {1, 1, 0, 1, 1, 0, 0}, {1, 0, 1, 0, 1, 0, 0}},
             {"HTTP_UPDATE_SCRIPT_URL=http://s.example/upd\r\n",
              {1, 1, 0, 0, 1, 0, 0},
              {1, 0, 1, 1, 1, 0, 0}},
             // Spaces before the URL are no URL, as the run sees it.
             {"HTTP_NEW_SCRIPT_URL=   \r\nHTTP_UPDATE_SCRIPT_URL=  x\r\n",
              {1, 1, 0, 0, 1, 0, 0},
              {1, 0, 1, 1, 1, 0, 0}},
             // An update with no recipient of its own goes to the New one.
             {"EMAIL_TONAME=new@s.example\r\n", {1, 1, 0, 0, 1, 0, 1}, {1, 0, 1, 0, 1, 0, 1}},
             {"EMAIL_TONAME=new@s.example\r\nEMAIL_TONAME_UPDATE=   \r\n",
              {1, 1, 0, 0, 1, 0, 1},
              {1, 0, 1, 0, 1, 0, 1}},
             {"EMAIL_TONAME_UPDATE=upd@s.example\r\n", {1, 1, 0, 0, 1, 0, 0}, {1, 0, 1, 0, 1, 0, 1}},
             {"EMAIL_TONAME=  \r\n", {1, 1, 0, 0, 1, 0, 0}, {1, 0, 1, 0, 1, 0, 0}},
             {"USE_ZIP_FILE=1\r\n", {1, 1, 0, 0, 1, 1, 0}, {1, 0, 1, 0, 1, 1, 0}},
             // A channel the site does not use counts for nothing, whatever its address.
             {"USE_ZIP_FILE=1\r\nHTTP_NEW_SCRIPT_URL=http://s.example/new\r\n"
              "HTTP_UPDATE_SCRIPT_URL=http://s.example/upd\r\nEMAIL_TONAME=new@s.example\r\n",
              {1, 1, 0, 0, 0, 0, 0},
              {1, 0, 1, 0, 0, 0, 0},
              "USE_HTTP_POST=0\r\nUSE_EMAIL=0\r\nUSE_FTP_UPLOAD=0\r\n"},
         }) {
        WriteBytes(Sites("Site.ini"), std::string("[SETTINGS]\r\n") + c.channels + c.settings);
        WriteBytes(Sites("Sites.dat"), "Site\r\n");
        session_->engine.LoadSiteLists();
        std::vector<SiteSelection> rows = BuildSiteRows(session_->engine);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(CountPosts(rows, "Windows 95", "Shareware"), c.as_new) << c.settings;
        rows[0].Submit = Submission::Update;
        EXPECT_EQ(CountPosts(rows, "Windows 95", "Shareware"), c.as_update) << c.settings;
    }
}

TEST_F(SiteSelectionTest, ReadOnlySessionLeavesTheFileAlone) {
    WriteLibrary({{"Kept"}, {"Old16", 2, 2}});
    Open(true);
    Load("Fresh");
    EXPECT_EQ(session_->selection.rows().size(), 2U);
    EXPECT_FALSE(std::filesystem::exists(Stored("Fresh")));

    std::string const bytes = "Gone\xB1New\xB1N/A\xB1N/A\xB1Unknown\xB1Y\r\n"
                              "Old16\xB1New\xB1N/A\xB1N/A\xB1Unknown\xB1Y\r\n";
    WriteBytes(Stored("Tool"), bytes);
    Load("Tool");
    EXPECT_EQ(session_->selection.rows()[1].Post, PostMark::PassedOver);
    EXPECT_EQ(ReadBytes(Stored("Tool")), bytes);
}

TEST_F(SiteSelectionTest, UnreadableFileIsReportedAndRowsKeepTheirInitialValues) {
    WriteLibrary({{"Kept", 2, 3, true}, {"Old16", 2, 2}});
    // A folder where the file should be cannot be read, whoever runs the test.
    std::filesystem::create_directory(Stored("Tool"));
    Open(true);
    Load("Tool");

    ASSERT_EQ(prompts_.log.size(), 1U);
    EXPECT_EQ(prompts_.log[0].rfind("message:", 0), 0U) << prompts_.log[0];
    EXPECT_NE(prompts_.log[0].find("Tool_SITES.dat"), std::string::npos) << prompts_.log[0];
    EXPECT_EQ(session_->selection.rows(),
              (std::vector<SiteSelection>{
                  Row("Kept", "All 16-32", "New", "NOT SET!", "N/A", "NNNN", "Unknown", "Y"),
                  Row("Old16", "All 16", "New", "N/A", "N/A", "NNNN", "Unknown", "N")}));
    EXPECT_EQ(session_->selection.counts(), (PostCounts{1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(calls_, (Lines{"rows", "counts"}));

    // The program's own session does not write the defaults over what it could not read.
    Open(false);
    EXPECT_NO_THROW(Load("Tool"));
    EXPECT_TRUE(std::filesystem::is_directory(Stored("Tool")));
}

TEST_F(SiteSelectionTest, OneSitesRowIsTheRowTheWholeLibraryGives) {
    WriteLibrary({{"Kept", 2, 3, true, false, true}, {"Old16", 2, 2}, {"Fresh", 1, 1, false, true}},
                 {"Listed Only"});
    // A settings file that cannot be read is still a row, with the values such a site loads with.
    std::filesystem::create_directory(Sites("Folder.ini"));
    WriteBytes(Sites("Sites.dat"), "Fresh\r\nFolder\r\nKept\r\nListed Only\r\nOld16\r\n");
    WriteBytes(Stored("Tool"), "Kept\xB1Update\xB1Games\xB1N/A\xB1"
                               "05/06/2024\xB1N\r\n"
                               "Old16\xB1Update\xB1N/A\xB1N/A\xB1Unknown\xB1Y\r\n"
                               "Listed Only\xB1Update\xB1N/A\xB1N/A\xB1Unknown\xB1Y\r\n");
    Open(true);
    for (auto const& status : {"Shareware", "Freeware"}) {
        SCOPED_TRACE(status);
        Load("Tool", "Windows 95", status);
        ASSERT_EQ(session_->selection.rows().size(), 4U);
        for (auto const& name : session_->engine.lists.SiteList) {
            SCOPED_TRACE(name);
            auto const row =
                std::find_if(session_->selection.rows().begin(), session_->selection.rows().end(),
                             [&name](const SiteSelection& r) { return r.Site == name; });
            std::optional<SiteSelection> const whole =
                row == session_->selection.rows().end() ? std::nullopt : std::optional<SiteSelection>(*row);
            EXPECT_EQ(session_->selection.Row(session_->catalogue.appName(), name), whole);
        }
    }
    // Without stored choices each row is the one its site starts with.
    std::filesystem::remove(Stored("Tool"));
    Load("Tool");
    EXPECT_EQ(session_->selection.Row(session_->catalogue.appName(), "Kept"), session_->selection.rows()[2]);
    EXPECT_EQ(session_->selection.Row(session_->catalogue.appName(), "Kept")->Submit, Submission::New);
}

TEST_F(SiteSelectionTest, RunExpansionReadsTheCurrentRowsCategory) {
    WriteLibrary({{"Arcade", 2, 3, true}, {"Cats", 2, 3, true}});
    // A line pairs a number with a category name, so "Arcade Games" expands to 10 and "Puzzles" to
    // 12. Only Cats gets such a file.
    WriteBytes(session_->gwide().CatDir() / "Cats Cat1.cat", "10\">Arcade Games\r\n12\">Puzzles\r\n");
    WriteBytes(Stored("Tool"), "Arcade\xB1New\xB1Puzzles\xB1N/A\xB1Unknown\xB1Y\r\n"
                               "Cats\xB1New\xB1"
                               "Arcade Games\xB1N/A\xB1Unknown\xB1Y\r\n");
    Load("Tool");
    // Cats stays the loaded site for all cases while the row index moves, which separates the two
    // sources: the number is looked up in the loaded site's list, the category name comes from the
    // current row.
    session_->engine.LoadSite("Cats");

    struct Case {
        int index;
        const char* expected;
        bool error;
    };
    // Row 1 holds "Arcade Games" and gives 10, row 0 holds "Puzzles" and gives 12. Indexes -1 and
    // 2 lie outside the two rows, so the variable stays in the text and the error flag is set.
    for (auto const& c : {Case{1, "10", false}, Case{0, "12", false}, Case{-1, "%SITECAT1%", true},
                          Case{2, "%SITECAT1%", true}}) {
        session_->CurrentRowIndex = c.index;
        EXPECT_EQ(session_->engine.ExpandText("%SITECAT1%", ExpansionMode::Run), c.expected) << c.index;
        EXPECT_EQ(session_->engine.ExpansionError, c.error) << c.index;
    }
}

} // namespace
} // namespace postrix
