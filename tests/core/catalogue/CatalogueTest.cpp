#include "core/app/Session.h"
#include "core/catalogue/CatalogueState.h"
#include "core/catalogue/RecordFiles.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/FileSecretStore.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/ProfileFile.h"

#include "core/FileBytes.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <functional>
#include <optional>

namespace postrix {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Lines = std::vector<std::string>;

// A workspace in a temporary folder, with answers queued in `prompts_`.
class Workspace : public testing::Test {
protected:
    std::filesystem::path Data(const std::string& file) const { return root_ / "data" / file; }
    std::filesystem::path Companies(const std::string& file) const { return root_ / "companies" / file; }
    void PrepareFolders() const {
        std::filesystem::create_directories(root_ / "data");
        std::filesystem::create_directories(root_ / "companies");
    }

    TempDir root_;
    test::ScriptedPrompts prompts_;
};

// The catalogue alone, started as the program starts it: the company list with its first company, the
// application list with its first application, nothing marked changed. Start again for a restart.
class CatalogueStateTest : public Workspace {
protected:
    void Start() {
        gwide_.CreateDirectories();
        state_.emplace(gwide_, prompts_);
        state_->LoadCompanies();
        state_->LoadAppList();
        if (!state_->appList().empty()) {
            state_->LoadAppRecord(state_->appList().front());
        }
        state_->ClearChangeMarks();
    }

    TGWide gwide_{root_.path()};
    std::optional<CatalogueState> state_;
};

// A started session, for the catalogue's sequences that reach the site rows as well.
class Catalogue : public Workspace {
protected:
    void Start() {
        session_ = std::make_unique<Session>(Session::Options{root_.path(), user_.path(), std::nullopt},
                                             prompts_, secrets_);
        ASSERT_TRUE(session_->LoadWorkspace());
        session_->FirstShow();
    }

    TempDir user_;
    FileSecretStore secrets_{user_ / "secrets.dat"};
    std::unique_ptr<Session> session_;
};

// An application record in the stored format, with a Windows-1252 "é" (byte E9) and a long description
// of 5000 characters, as an older workspace holds it.
std::string StoredRecord() {
    std::string s = "[COMPANY]\r\nCONAME=Quillmark Software\r\n[APPINFO]\r\n";
    Lines const lines = {"FILENAME=zipt224.zip",
                         "NAME=Zip Tool",
                         "8CHAR=ziptool",
                         "VERSION=2.24",
                         "DAY=15",
                         "MONTH=1",
                         "YEAR=98",
                         "PLATFORM=Windows 95/98",
                         "DSTATUS=Author",
                         "SIZE32=1500000",
                         "INSTSIZE32=3000000",
                         "SIZE16=",
                         "INSTSIZE16=",
                         "PRICE=19.95",
                         "STATUS=Shareware",
                         "EVAL=30 days",
                         "XDATE=",
                         "XDAYS=30",
                         "installer=Install/Uninstall",
                         "APPURL=http://www.example.com/ziptool",
                         "DL1_32=ftp://ftp.example.com/zipt224.zip",
                         "DL2_32=",
                         "DL3_32=",
                         "DL4_32=",
                         "DL1_16=",
                         "DL2_16=",
                         "DL3_16=",
                         "DL4_16=",
                         "SHOT=http://www.example.com/shot.gif",
                         "GIF=",
                         "ICO=",
                         "PATH=/home/jo/zipt224.zip",
                         "ICOPATH=",
                         "GIFPATH=",
                         "SCREENPATH=",
                         "OTHERPATH=",
                         "SHORTDESC=Caf\xE9-fast ZIP tool"};
    for (auto const& line : lines) {
        s += line + "\r\n";
    }
    return s;
}

TEST_F(CatalogueStateTest, RecordRoundTripsByteForByte) {
    PrepareFolders();
    WriteBytes(Data("Applications.dat"), "Zip Tool\r\n");
    WriteBytes(Companies("companies.dat"), "Quillmark Software\r\n");
    std::string const stored = StoredRecord();
    std::string const long_line(5000, 'x');
    std::string const lds = long_line + "\r\nSecond line with \xE9\r\n\r\nLast\r\n";
    WriteBytes(Data("Zip Tool.dat"), stored);
    WriteBytes(Data("Zip Tool.lds"), lds);
    WriteBytes(Data("Zip Tool.nts"), "Reg code on request\r\n");
    Start();

    ASSERT_EQ(state_->appName(), "Zip Tool");
    EXPECT_EQ(state_->companyName(), "Quillmark Software");
    EXPECT_EQ(state_->app().shortdesc, "Caf\xC3\xA9-fast ZIP tool");
    ASSERT_EQ(state_->app().longdesc.size(), 4u);
    EXPECT_EQ(state_->app().longdesc[0], long_line);
    EXPECT_EQ(state_->app().NotesToReviewer, Lines{"Reg code on request"});

    EXPECT_EQ(state_->app().specreq, "None"); // written before the record kept it

    state_->SaveAppRecord();

    // Keys the record did not have yet are added with their defaults.
    EXPECT_EQ(ReadBytes(Data("Zip Tool.dat")),
              stored +
                  "SPECREQ=None\r\nPADURL=\r\nLICENSE=\r\nLICENSEURL=\r\nPACKAGEID=\r\nINSTALLERTYPE=\r\n"
                  "ARCH=\r\nSILENTARGS=\r\nTAGS=\r\nRELEASENOTESURL=\r\n");
    EXPECT_EQ(ReadBytes(Data("Zip Tool.lds")), lds);
    EXPECT_EQ(ReadBytes(Data("Zip Tool.nts")), "Reg code on request\r\n");
    EXPECT_FALSE(state_->appChanged());
}

TEST_F(Catalogue, NewRecordsListEveryKeyInStoredOrder) {
    Start();
    prompts_.names = {"Acme", "Zip Tool"};
    session_->catalogue.NewCompany();
    session_->NewApp();

    std::string expected_app = "[COMPANY]\r\nCONAME=Acme\r\n[APPINFO]\r\n";
    for (auto const& [key, field, missing] : kAppInfoKeys) {
        expected_app += std::string(key) + "=" + (field ? "" : "Zip Tool") + "\r\n";
    }
    EXPECT_EQ(ReadBytes(Data("Zip Tool.dat")), expected_app);
    EXPECT_EQ(ReadBytes(Data("Zip Tool.lds")), "");
    EXPECT_EQ(ReadBytes(Data("Zip Tool.nts")), "");
    EXPECT_EQ(ReadBytes(Companies("Acme.dat")),
              "[COMPANY]\r\nCONAME=Acme\r\nBHSID=\r\nCONTACT=\r\nCTITLE=\r\nCEMAIL=\r\nCPHONE=\r\nCFAX=\r\n"
              "CADDR=\r\nCCITY=\r\nCSTATE=\r\nCZIP=\r\nCCOUNTRY=\r\nCURL=\r\nCCMAIL=\r\n");
    EXPECT_EQ(ReadBytes(Data("Applications.dat")), "Zip Tool\r\n");
    EXPECT_FALSE(session_->catalogue.appChanged());
    EXPECT_FALSE(session_->catalogue.companyChanged());
}

TEST_F(CatalogueStateTest, NewApplicationNames) {
    struct Case {
        const char* what;
        Lines listed;
        std::deque<std::optional<std::string>> typed;
        Lines list_after;
        Lines said; // errors shown, in order
    };
    const std::string dup = "error:APP NAME DUPLICATE|The App name you entered is already on the list!|";
    const std::string bad = "error:NAME NOT USABLE|";
    for (auto const& c : std::vector<Case>{
             {"cancel", {"A"}, {std::nullopt}, {"A"}, {}},
             {"empty line", {"A"}, {""}, {"A"}, {}},
             {"blanks only", {"A"}, {"   "}, {"A"}, {}},
             {"duplicate asks again", {"Zip Tool"}, {"Zip Tool", "Other"}, {"Zip Tool", "Other"}, {dup}},
             {"case differs: allowed", {"zip tool"}, {"Zip Tool"}, {"zip tool", "Zip Tool"}, {}},
             {"leading blanks go", {"A"}, {"  Zip Tool"}, {"A", "Zip Tool"}, {}},
             {"duplicate once blanks go", {"Zip Tool"}, {"  Zip Tool", std::nullopt}, {"Zip Tool"}, {dup}},
             {"path separator refused", {}, {"../evil", "a\\b", "ok"}, {"ok"}, {bad, bad}},
             {"dot names refused", {}, {"..", ".", "ok"}, {"ok"}, {bad, bad}},
         }) {
        PrepareFolders();
        std::filesystem::remove_all(root_ / "data");
        std::filesystem::create_directories(root_ / "data");
        SaveLineList(Data("Applications.dat"), c.listed);
        prompts_ = {};
        Start();
        prompts_.names = c.typed;

        bool const added = state_->NewApp();

        EXPECT_EQ(added, c.list_after.size() > c.listed.size()) << c.what;
        EXPECT_EQ(state_->appList(), c.list_after) << c.what;
        EXPECT_EQ(LoadLineList(Data("Applications.dat")), c.list_after) << c.what;
        Lines errors;
        for (auto const& line : prompts_.log) {
            if (line.rfind(bad, 0) == 0) {
                errors.push_back(bad); // its wording is the page's; the title is what matters here
            } else if (line.rfind("error:", 0) == 0) {
                errors.push_back(line);
            }
        }
        EXPECT_EQ(errors, c.said) << c.what;
        EXPECT_TRUE(prompts_.names.empty()) << c.what << ": the prompt did not come back";
        EXPECT_FALSE(std::filesystem::exists(root_.path().parent_path() / "evil.dat")) << c.what;
    }
}

TEST_F(Catalogue, DeletingApplications) {
    PrepareFolders();
    WriteBytes(Data("Applications.dat"), "A\r\nB\r\n");
    WriteBytes(Data("A_SITES.dat"), "rows");
    WriteBytes(Data("A.dat"), "[APPINFO]\r\nVERSION=1\r\n");
    WriteBytes(Data("B.dat"), "[APPINFO]\r\nVERSION=2\r\n");
    Start();
    ASSERT_EQ(session_->catalogue.appName(), "A");

    prompts_.answers = {Answer::No};
    session_->DeleteApp();
    EXPECT_EQ(session_->catalogue.appList(), (Lines{"A", "B"}));

    prompts_.answers = {Answer::Yes};
    session_->DeleteApp();
    // Both questions name the application and leave No as the default answer.
    EXPECT_EQ(prompts_.log,
              (Lines{"ask:Delete the application \"A\"?", "ask:Delete the application \"A\"?"}));
    EXPECT_EQ(prompts_.asked_default_no, prompts_.log);
    EXPECT_EQ(ReadBytes(Data("Applications.dat")), "B\r\n");
    EXPECT_FALSE(std::filesystem::exists(Data("A_SITES.dat")));
    EXPECT_TRUE(std::filesystem::exists(Data("A.dat"))); // the record stays
    EXPECT_EQ(session_->catalogue.appName(), "B");
    EXPECT_EQ(session_->catalogue.app().version, "2");

    // The last one: the list is written empty and no name is left to save under.
    prompts_.answers = {Answer::Yes};
    session_->DeleteApp();
    EXPECT_EQ(ReadBytes(Data("Applications.dat")), "");
    EXPECT_EQ(session_->catalogue.appName(), "");
    EXPECT_EQ(session_->catalogue.app().version, "");
    EXPECT_FALSE(session_->catalogue.appChanged()); // closing asks about no application
    session_->catalogue.SaveAppRecord();
    EXPECT_EQ(ReadBytes(Data("B.dat")), "[APPINFO]\r\nVERSION=2\r\n");

    // Recreating a deleted name writes its record anew, descriptions emptied.
    WriteBytes(Data("A.lds"), "old text\r\n");
    prompts_.names = {"A"};
    session_->NewApp();
    EXPECT_EQ(ProfileFile(Data("A.dat")).ReadText("APPINFO", "VERSION", "?"), "");
    EXPECT_EQ(ReadBytes(Data("A.lds")), "");
}

TEST_F(CatalogueStateTest, OldPlatformNamesLoadAsTodaysAndAreWrittenBack) {
    PrepareFolders();
    WriteBytes(Data("Applications.dat"), "Old95\r\nOldNT\r\n");
    WriteBytes(Data("Old95.dat"), "[APPINFO]\r\nPLATFORM=Windows 95\r\n");
    WriteBytes(Data("OldNT.dat"), "[APPINFO]\r\nPLATFORM=Windows 95 and NT\r\n");
    Start();

    for (auto const& [name, now] :
         {std::pair{"Old95", "Windows 95/98"}, std::pair{"OldNT", "Windows 95/98 and NT"}}) {
        state_->LoadAppRecord(name);
        EXPECT_EQ(state_->app().platforms, now);
        EXPECT_TRUE(state_->appChanged());
        state_->SaveAppRecord();
        EXPECT_EQ(ProfileFile(Data(std::string(name) + ".dat")).ReadText("APPINFO", "PLATFORM", ""), now);
    }
}

TEST_F(CatalogueStateTest, CompaniesStaySortedWithoutRegardToCase) {
    Start();
    prompts_.names = {"Zeta", "alpha", "Mid", "  beta"};
    for (int i = 0; i < 4; ++i) {
        state_->NewCompany();
    }
    EXPECT_EQ(ReadBytes(Companies("companies.dat")), "alpha\r\nbeta\r\nMid\r\nZeta\r\n");
    EXPECT_EQ(state_->companyName(), "beta");
    EXPECT_TRUE(std::filesystem::exists(Companies("beta.dat")));

    prompts_.names = {"Mid", std::nullopt};
    state_->NewCompany();
    EXPECT_EQ(prompts_.log.back(), "name:New Company Name");
    EXPECT_NE(std::find(prompts_.log.begin(), prompts_.log.end(),
                        "error:COMPANY NAME DUPLICATE|The company name you entered is already on the list!|"),
              prompts_.log.end());
}

TEST_F(CatalogueStateTest, NewCompanyStartsEmpty) {
    Start();
    prompts_.names = {"Acme", "Beta Soft"};
    state_->NewCompany();
    state_->editableCompany().conname = "Jo";
    state_->editableCompany().conmail = "jo@acme.example";
    state_->CompanyInfoChanged();
    state_->NewCompany(); // the unsaved contact of Acme is not carried over

    EXPECT_EQ(state_->companyName(), "Beta Soft");
    EXPECT_EQ(state_->company(), CompanyRecord{});
    EXPECT_EQ(ProfileFile(Companies("Beta Soft.dat")).ReadText("COMPANY", "CONTACT", "?"), "");
    EXPECT_EQ(ProfileFile(Companies("Beta Soft.dat")).ReadText("COMPANY", "CEMAIL", "?"), "");
}

TEST_F(CatalogueStateTest, DeletingCompanies) {
    Start();
    prompts_.names = {"Acme"};
    state_->NewCompany();
    state_->editableCompany().conname = "Jo";
    state_->SaveCompany();
    prompts_.names = {"Beta Soft"};
    state_->NewCompany();

    prompts_.answers = {Answer::Yes};
    state_->DeleteCompany();
    EXPECT_EQ(ReadBytes(Companies("companies.dat")), "Acme\r\n");
    EXPECT_EQ(state_->companyName(), "Acme");
    EXPECT_EQ(state_->company().conname, "Jo");
    EXPECT_TRUE(std::filesystem::exists(Companies("Beta Soft.dat"))); // the record stays

    prompts_.answers = {Answer::Yes};
    state_->DeleteCompany();
    EXPECT_EQ(ReadBytes(Companies("companies.dat")), "");
    EXPECT_EQ(state_->companyName(), "");
    EXPECT_EQ(prompts_.log.back(), "ask:Delete the company \"Acme\"?");
    EXPECT_EQ(prompts_.asked_default_no.back(), prompts_.log.back());
}

TEST_F(CatalogueStateTest, ApplicationShowsItsCompanyOrNone) {
    PrepareFolders();
    WriteBytes(Data("Applications.dat"), "Tool\r\nOrphan\r\nNew\r\n");
    WriteBytes(Data("Tool.dat"), "[COMPANY]\r\nCONAME=acme\r\n");
    WriteBytes(Data("Orphan.dat"), "[COMPANY]\r\nCONAME=Gone Inc\r\n");
    WriteBytes(Companies("companies.dat"), "Acme\r\nNoFile\r\n");
    WriteBytes(Companies("Acme.dat"), "[COMPANY]\r\nCONAME=Acme\r\nCONTACT=Jo\r\nBHSID=77\r\n");
    Start();

    state_->LoadAppRecord("Tool"); // the stored name matches the list without regard to case
    EXPECT_EQ(state_->companyName(), "Acme");
    EXPECT_EQ(state_->company().conname, "Jo");
    EXPECT_EQ(state_->company().BHSID, "77");

    state_->LoadAppRecord("Orphan"); // its company was deleted from the list
    EXPECT_EQ(state_->companyName(), "");
    EXPECT_EQ(state_->company(), CompanyRecord{});
    state_->SaveAppRecord();
    EXPECT_EQ(ProfileFile(Data("Orphan.dat")).ReadText("COMPANY", "CONAME", "?"), "");

    // A listed company without a record file shows empty fields, not the previous company's.
    state_->LoadCompany("Acme");
    state_->LoadCompany("NoFile");
    EXPECT_EQ(state_->company(), CompanyRecord{});
    EXPECT_EQ(state_->companyName(), "NoFile");

    // An application without descriptions on disk does not keep the previous one's.
    WriteBytes(Data("Tool.lds"), "Tool text\r\n");
    state_->LoadAppRecord("Tool");
    state_->LoadAppRecord("New");
    EXPECT_TRUE(state_->app().longdesc.empty());
}

TEST_F(Catalogue, SpecialRequirementsAreKeptWithEachApplication) {
    PrepareFolders();
    WriteBytes(Data("Applications.dat"), "Old\r\nOther\r\n");
    WriteBytes(Data("Old.dat"), "[APPINFO]\r\nVERSION=1\r\n");
    WriteBytes(Data("Other.dat"), "[APPINFO]\r\nVERSION=2\r\nSPECREQ=\r\n");
    Start();
    EXPECT_EQ(session_->catalogue.app().specreq, "None"); // a record from before the key existed

    session_->catalogue.editableApp().specreq = "Needs a mouse";
    session_->catalogue.SaveAppRecord();
    EXPECT_EQ(ProfileFile(Data("Old.dat")).ReadText("APPINFO", "SPECREQ", "?"), "Needs a mouse");
    session_->LoadApp("Other");
    EXPECT_EQ(session_->catalogue.app().specreq, ""); // stored empty stays empty
    session_->LoadApp("Old");
    EXPECT_EQ(session_->catalogue.app().specreq, "Needs a mouse");

    // A restart brings it back.
    Start();
    session_->LoadApp("Old");
    EXPECT_EQ(session_->catalogue.app().specreq, "Needs a mouse");

    prompts_.names = {"Fresh"};
    session_->NewApp();
    EXPECT_EQ(session_->catalogue.app().specreq, "");

    prompts_.answers = {Answer::Yes, Answer::Yes, Answer::Yes};
    session_->LoadApp("Old");
    for (int i = 0; i < 3; ++i) {
        session_->DeleteApp();
    }
    ASSERT_TRUE(session_->catalogue.appList().empty());
    EXPECT_EQ(session_->catalogue.app().specreq, "");
}

TEST_F(Catalogue, NewApplicationStartsFromTheLibrarysRows) {
    PrepareFolders();
    std::filesystem::create_directories(root_ / "sites");
    WriteBytes(root_ / "sites" / "Sites.dat", "Alpha\r\n");
    WriteBytes(root_ / "sites" / "Alpha.ini", "[SETTINGS]\r\nUSE_CAT1=1\r\n");
    WriteBytes(Data("Applications.dat"), "Used\r\n");
    std::string const used_rows = "Alpha\xB1Update\xB1Games\xB1N/A\xB1"
                                  "01/02/2026\xB1N\r\n";
    WriteBytes(Data("Used_SITES.dat"), used_rows);
    // Choices left behind by an earlier application of the new name are not taken over either.
    WriteBytes(Data("Fresh_SITES.dat"), used_rows);
    Start();
    ASSERT_EQ(session_->selection.rows().size(), 1u);
    ASSERT_EQ(session_->selection.rows()[0].Submit, Submission::Update);

    // No name given: the application shown keeps its rows and its stored choices.
    prompts_.names = {std::nullopt};
    session_->NewApp();
    EXPECT_EQ(session_->catalogue.appName(), "Used");
    ASSERT_EQ(session_->selection.rows().size(), 1u);
    EXPECT_EQ(session_->selection.rows()[0].Submit, Submission::Update);
    EXPECT_EQ(ReadBytes(Data("Used_SITES.dat")), used_rows);

    std::string const fresh = "Alpha\xB1New\xB1NOT SET!\xB1N/A\xB1Unknown\xB1Y\r\n";
    prompts_.names = {"Fresh"};
    session_->NewApp();
    ASSERT_EQ(session_->selection.rows().size(), 1u);
    EXPECT_EQ(session_->selection.rows()[0].Submit, Submission::New);
    EXPECT_EQ(session_->selection.rows()[0].Category1, "NOT SET!");
    EXPECT_EQ(session_->selection.rows()[0].LastPost, std::nullopt);
    EXPECT_EQ(ReadBytes(Data("Fresh_SITES.dat")), fresh);
    EXPECT_EQ(ReadBytes(Data("Used_SITES.dat")), used_rows);

    // After the last application is gone, no rows wait to be saved under the next one's name.
    session_->LoadApp("Used");
    prompts_.answers = {Answer::Yes, Answer::Yes};
    session_->DeleteApp();
    session_->DeleteApp();
    EXPECT_TRUE(session_->selection.rows().empty());
    EXPECT_EQ(session_->selection.counts(), PostCounts{}); // nothing left to post
    session_->selection.Save("Stray");
    EXPECT_FALSE(std::filesystem::exists(Data("Stray_SITES.dat")));
    prompts_.names = {"Again"};
    session_->NewApp();
    ASSERT_EQ(session_->selection.rows().size(), 1u);
    EXPECT_EQ(ReadBytes(Data("Again_SITES.dat")), fresh);
}

TEST_F(CatalogueStateTest, OnlyEditsOfTheShownRecordCountAsUnsaved) {
    struct Case {
        const char* what;
        std::function<void(CatalogueState&)> change;
        bool unsaved;
    };
    auto const edit = [](std::string version) {
        return [version](CatalogueState& state) {
            state.editableApp().version = version;
            state.AppInfoChanged();
        };
    };
    for (auto const& c : std::vector<Case>{
             {"a load alone", [](CatalogueState&) {}, false},
             {"an edit", edit("1.1"), true},
             {"an edit typed back", edit("1"), false},
             {"a field written without a change call",
              [](CatalogueState& state) { state.editableApp().version = "1.1"; }, true},
             {"marks cleared",
              [](CatalogueState& state) {
                  state.editableApp().version = "1.1";
                  state.ClearChangeMarks();
              },
              false},
             {"no application left",
              [&](CatalogueState& state) {
                  prompts_.answers = {Answer::Yes};
                  ASSERT_TRUE(state.ConfirmDeleteApp());
                  state.RemoveApp();
                  state.editableApp().version = "1.1";
                  state.AppInfoChanged();
              },
              false},
         }) {
        PrepareFolders();
        WriteBytes(Data("Applications.dat"), "A\r\n");
        WriteBytes(Data("A.dat"), "[APPINFO]\r\nVERSION=1\r\nPLATFORM=Windows 95\r\n");
        prompts_ = {};
        Start();
        state_->LoadAppRecord("A");
        c.change(*state_);

        EXPECT_EQ(state_->HasUnsavedAppEdits(), c.unsaved) << c.what;
        prompts_.answers = {Answer::No};
        prompts_.log.clear();
        EXPECT_TRUE(state_->OfferToSaveApp()) << c.what;
        EXPECT_EQ(prompts_.log.size(), c.unsaved ? 1u : 0u) << c.what;
    }
}

// A run posts the descriptions word-wrapped: that is no edit of the user's.
TEST_F(CatalogueStateTest, WrappingTheDescriptionsKeepsTheMarks) {
    PrepareFolders();
    WriteBytes(Data("Applications.dat"), "Tool\r\n");
    Start();
    for (bool const edited : {false, true}) {
        state_->editableApp().longdesc = {"hello world foo"};
        state_->editableApp().NotesToReviewer = {"aaa bbb ccc ddd"};
        state_->ClearChangeMarks();
        if (edited) {
            state_->AppInfoChanged();
        }
        state_->WrapDescriptions(10);
        EXPECT_EQ(state_->app().longdesc, (Lines{"hello ", "world foo"})) << edited;
        EXPECT_EQ(state_->app().NotesToReviewer, (Lines{"aaa bbb ", "ccc ddd"})) << edited;
        EXPECT_EQ(state_->appChanged(), edited);
        EXPECT_FALSE(state_->companyChanged());
    }
}

TEST_F(CatalogueStateTest, AnAccountNumberChangesTheCompanyUntilItIsSaved) {
    Start();
    prompts_.names = {"Acme"};
    state_->NewCompany();
    ASSERT_FALSE(state_->companyChanged());

    state_->SetBhsId("42");

    EXPECT_EQ(state_->company().BHSID, "42");
    EXPECT_TRUE(state_->companyChanged());
    EXPECT_FALSE(state_->appChanged());
    EXPECT_EQ(ProfileFile(Companies("Acme.dat")).ReadText("COMPANY", "BHSID", "?"), "");
    state_->SaveCompany();
    EXPECT_EQ(ProfileFile(Companies("Acme.dat")).ReadText("COMPANY", "BHSID", "?"), "42");
}

TEST_F(Catalogue, SwitchingApplicationsAsksBeforeEditsAreLost) {
    struct Case {
        const char* what;
        bool edit;
        std::deque<Answer> answers;
        bool switched;
        std::string stored_version; // A's version on disk afterwards
    };
    for (auto const& c : std::vector<Case>{
             {"nothing edited: no question", false, {}, true, "1"},
             {"Yes saves, then switches", true, {Answer::Yes}, true, "1.1"},
             {"No drops the edit and switches", true, {Answer::No}, true, "1"},
             {"Cancel stays with the edit", true, {Answer::Cancel}, false, "1"},
         }) {
        PrepareFolders();
        WriteBytes(Data("Applications.dat"), "A\r\nB\r\n");
        // An old platform name shows in today's form: that alone is no edit of the user's.
        WriteBytes(Data("A.dat"), "[APPINFO]\r\nVERSION=1\r\nPLATFORM=Windows 95\r\n");
        WriteBytes(Data("B.dat"), "[APPINFO]\r\nVERSION=2\r\n");
        prompts_ = {};
        Start();
        session_->LoadApp("B");
        session_->LoadApp("A"); // a load marks the record changed; the question needs a real edit
        ASSERT_TRUE(session_->catalogue.appChanged());
        if (c.edit) {
            session_->catalogue.editableApp().version = "1.1";
            session_->AppInfoChanged();
        }
        prompts_.answers = c.answers;

        EXPECT_EQ(session_->SwitchApp("B"), c.switched) << c.what;

        EXPECT_EQ(session_->catalogue.appName(), c.switched ? "B" : "A") << c.what;
        EXPECT_EQ(session_->catalogue.app().version, c.switched ? "2" : "1.1") << c.what;
        EXPECT_EQ(ProfileFile(Data("A.dat")).ReadText("APPINFO", "VERSION", "?"), c.stored_version) << c.what;
        Lines const asked = c.edit ? Lines{"ask:Would you like to save A?"} : Lines{};
        EXPECT_EQ(prompts_.log, asked) << c.what;
    }
}

// The other application brings its own company: an unsaved edit of the one shown is asked about first.
TEST_F(Catalogue, SwitchingApplicationsAsksBeforeCompanyEditsAreLost) {
    struct Case {
        const char* what;
        bool edit;
        std::deque<Answer> answers;
        bool switched;
        std::string stored_contact; // Acme's contact on disk afterwards
    };
    for (auto const& c : std::vector<Case>{
             {"nothing edited: no question", false, {}, true, "Ann"},
             {"Yes saves, then switches", true, {Answer::Yes}, true, "Jo"},
             {"No drops the edit and switches", true, {Answer::No}, true, "Ann"},
             {"Cancel stays with the edit", true, {Answer::Cancel}, false, "Ann"},
         }) {
        PrepareFolders();
        WriteBytes(Data("Applications.dat"), "A\r\nB\r\n");
        WriteBytes(Data("A.dat"), "[COMPANY]\r\nCONAME=Acme\r\n[APPINFO]\r\nVERSION=1\r\n");
        WriteBytes(Data("B.dat"), "[COMPANY]\r\nCONAME=Beta\r\n[APPINFO]\r\nVERSION=2\r\n");
        WriteBytes(Companies("companies.dat"), "Acme\r\nBeta\r\n");
        WriteBytes(Companies("Acme.dat"), "[COMPANY]\r\nCONTACT=Ann\r\n");
        prompts_ = {};
        Start();
        ASSERT_EQ(session_->catalogue.companyName(), "Acme");
        if (c.edit) {
            session_->catalogue.editableCompany().conname = "Jo";
            session_->catalogue.CompanyInfoChanged();
        }
        prompts_.answers = c.answers;

        EXPECT_EQ(session_->SwitchApp("B"), c.switched) << c.what;

        EXPECT_EQ(session_->catalogue.companyName(), c.switched ? "Beta" : "Acme") << c.what;
        EXPECT_EQ(ProfileFile(Companies("Acme.dat")).ReadText("COMPANY", "CONTACT", "?"), c.stored_contact)
            << c.what;
        EXPECT_EQ(session_->catalogue.companyChanged(), !c.switched) << c.what;
        Lines const asked = c.edit ? Lines{"ask:Would you like to save Changed Company Info?"} : Lines{};
        EXPECT_EQ(prompts_.log, asked) << c.what;
    }
}

TEST_F(CatalogueStateTest, CompanyListIsSortedAsItLoads) {
    PrepareFolders();
    WriteBytes(Companies("companies.dat"), "Zeta\r\nmid\r\nAcme\r\n");
    WriteBytes(Companies("Acme.dat"), "[COMPANY]\r\nCONTACT=Jo\r\n");
    Start();
    EXPECT_EQ(state_->companyList(), (Lines{"Acme", "mid", "Zeta"}));
    EXPECT_EQ(state_->companyName(), "Acme");
    EXPECT_EQ(state_->company().conname, "Jo");

    prompts_.names = {"beta"};
    state_->NewCompany();
    EXPECT_EQ(ReadBytes(Companies("companies.dat")), "Acme\r\nbeta\r\nmid\r\nZeta\r\n");
}

TEST_F(Catalogue, DeletingRemovesTheExactNameOnly) {
    PrepareFolders();
    WriteBytes(Data("Applications.dat"), "zip tool\r\nZip Tool\r\n");
    WriteBytes(Companies("companies.dat"), "acme\r\nAcme\r\n");
    Start();
    ASSERT_EQ(session_->catalogue.appName(), "zip tool");
    prompts_.answers = {Answer::Yes};
    session_->DeleteApp();
    EXPECT_EQ(session_->catalogue.appList(), Lines{"Zip Tool"});
    EXPECT_EQ(ReadBytes(Data("Applications.dat")), "Zip Tool\r\n");

    session_->catalogue.LoadCompany("Acme");
    prompts_.answers = {Answer::Yes};
    session_->catalogue.DeleteCompany();
    EXPECT_EQ(session_->catalogue.companyList(), Lines{"acme"});
    EXPECT_EQ(ReadBytes(Companies("companies.dat")), "acme\r\n");
}

// A mark says the record holds an edit its files do not: what a load fills in is not one.
TEST_F(CatalogueStateTest, OnlyEditsTheFilesDoNotHoldSetTheMarks) {
    struct Case {
        const char* what;
        std::function<void(CatalogueState&)> step;
        bool app, company;
    };
    auto const edit_app = [](CatalogueState& state) {
        state.editableApp().version = "9";
        state.AppInfoChanged();
    };
    auto const edit_company = [](CatalogueState& state) {
        state.editableCompany().conname = "Jo";
        state.CompanyInfoChanged();
    };
    for (auto const& c : std::vector<Case>{
             {"a company loaded", [](CatalogueState& state) { state.LoadCompany("Beta"); }, false, false},
             {"an application loaded with its company",
              [](CatalogueState& state) { state.LoadAppRecord("Tool"); }, false, false},
             {"an application whose company is not listed",
              [](CatalogueState& state) { state.LoadAppRecord("Stray"); }, false, false},
             {"edits dropped by a load",
              [&](CatalogueState& state) {
                  edit_app(state);
                  edit_company(state);
                  state.LoadAppRecord("Stray");
              },
              false, false},
             {"the application's own company picked",
              [](CatalogueState& state) { state.ChooseCompany("Acme"); }, false, false},
             {"another company picked for the application",
              [](CatalogueState& state) { state.ChooseCompany("Beta"); }, true, false},
             {"an application edit", edit_app, true, false},
             {"a company edit", edit_company, false, true},
         }) {
        PrepareFolders();
        WriteBytes(Data("Applications.dat"), "Tool\r\nStray\r\n");
        WriteBytes(Data("Tool.dat"), "[COMPANY]\r\nCONAME=acme\r\n[APPINFO]\r\nVERSION=1\r\n");
        WriteBytes(Data("Stray.dat"), "[COMPANY]\r\nCONAME=Gone\r\n[APPINFO]\r\nVERSION=2\r\n");
        WriteBytes(Companies("companies.dat"), "Acme\r\nBeta\r\n");
        WriteBytes(Companies("Acme.dat"), "[COMPANY]\r\nCONTACT=Ann\r\n");
        prompts_ = {};
        Start();
        ASSERT_EQ(state_->appName(), "Tool") << c.what;
        ASSERT_EQ(state_->companyName(), "Acme") << c.what;

        c.step(*state_);

        EXPECT_EQ(state_->appChanged(), c.app) << c.what;
        EXPECT_EQ(state_->companyChanged(), c.company) << c.what;
        // Switching away asks exactly when the application's mark is set.
        EXPECT_EQ(state_->HasUnsavedAppEdits(), c.app) << c.what;
    }
}

TEST_F(CatalogueStateTest, AnotherCompanyPickedIsSavedWithTheApplication) {
    PrepareFolders();
    WriteBytes(Data("Applications.dat"), "Tool\r\n");
    WriteBytes(Data("Tool.dat"), "[COMPANY]\r\nCONAME=Acme\r\n[APPINFO]\r\nVERSION=1\r\n");
    WriteBytes(Companies("companies.dat"), "Acme\r\nBeta\r\n");
    Start();
    state_->ChooseCompany("Beta");
    ASSERT_TRUE(state_->appChanged());
    state_->SaveAppRecord();
    EXPECT_FALSE(state_->appChanged());
    EXPECT_EQ(ProfileFile(Data("Tool.dat")).ReadText("COMPANY", "CONAME", ""), "Beta");
    state_->LoadAppRecord("Tool");
    EXPECT_EQ(state_->companyName(), "Beta");
    EXPECT_FALSE(state_->HasUnsavedAppEdits());
}

TEST_F(CatalogueStateTest, SaveThatCannotWriteReportsThePath) {
    Start();
    prompts_.names = {"Acme"};
    state_->NewCompany();
    ::chmod(Companies("Acme.dat").c_str(), 0444);
    state_->editableCompany().conname = "Jo";
    state_->CompanyInfoChanged();
    try {
        state_->SaveCompany();
        FAIL() << "no error";
    } catch (const WriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + Companies("Acme.dat").string());
    }
    EXPECT_TRUE(state_->companyChanged());
}

} // namespace
} // namespace postrix
