#include "core/app/Session.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/FileSecretStore.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/ProfileFile.h"
#include "core/workspace/UserMarks.h"

#include "core/FileBytes.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace postrix {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Lines = std::vector<std::string>;

class SessionTest : public testing::Test {
protected:
    SessionTest() {
        std::filesystem::create_directories(shipped_ / "data");
        std::filesystem::create_directories(shipped_ / "images");
        std::filesystem::create_directories(shipped_ / "help");
        WriteBytes(shipped_ / "data" / "FTP_DEF_SCRIPT.SCP", "shipped script\r\n");
        WriteBytes(shipped_ / "images" / "pxsr.jpg", std::string("\xFF\xD8\xFF\xE0 jpeg", 9));
        WriteBytes(shipped_ / "help" / "index.html", "<p>shipped help</p>");
    }

    std::filesystem::path UserConfigDir() const { return user_ / "Quillmark" / "Postrix"; }
    std::filesystem::path SettingsFile() const { return root_ / "settings.dat"; }

    // A session wired like the main window, with every hook recording its call.
    std::unique_ptr<Session> MakeSession() {
        auto session = std::make_unique<Session>(
            Session::Options{root_.path(), UserConfigDir(), shipped_.path()}, prompts_, secrets_);
        SessionHooks& h = session->hooks();
        auto record = [this](std::string what) { return [this, what] { calls_.push_back(what); }; };
        h.rowsChanged = [this, s = session.get()] { calls_.push_back("rows:" + s->catalogue.appName()); };
        h.countsChanged = record("count");
        return session;
    }

    TempDir root_;
    TempDir user_;
    TempDir shipped_;
    FileSecretStore secrets_{user_ / "secrets.dat"};
    test::ScriptedPrompts prompts_;
    std::vector<std::string> calls_;
};

TEST_F(SessionTest, FirstStartInAnEmptyFolder) {
    // The user's own file in a new workspace is never replaced by the shipped one.
    std::filesystem::create_directory(root_ / "help");
    WriteBytes(root_ / "help" / "index.html", "my own notes");
    UserMarks const marks(UserConfigDir());
    ASSERT_FALSE(marks.ConvertDone());

    auto session = MakeSession();
    ASSERT_TRUE(session->LoadWorkspace());

    TGWide const& gwide = session->gwide();
    for (auto const& dir : {gwide.DataDir(), gwide.CompaniesDir(), gwide.CatDir(), gwide.SitesDir(),
                            gwide.UpdatesDir(), gwide.FilesDir(), gwide.ReportsDir(), gwide.ImagesDir()}) {
        EXPECT_TRUE(std::filesystem::is_directory(dir)) << dir;
    }
    EXPECT_TRUE(session->catalogue.companyList().empty());
    EXPECT_TRUE(session->catalogue.appList().empty());
    EXPECT_EQ(session->catalogue.companyName(), "");
    EXPECT_EQ(session->catalogue.appName(), "");
    EXPECT_TRUE(marks.ConvertDone());
    EXPECT_FALSE(std::filesystem::exists(gwide.AppListFile()));
    EXPECT_FALSE(std::filesystem::exists(gwide.CompanyListFile()));

    EXPECT_EQ(ReadBytes(gwide.DataDir() / "FTP_DEF_SCRIPT.SCP"), "shipped script\r\n");
    EXPECT_EQ(ReadBytes(gwide.ImagesDir() / "pxsr.jpg"), ReadBytes(shipped_ / "images" / "pxsr.jpg"));
    EXPECT_EQ(ReadBytes(root_ / "help" / "index.html"), "my own notes");

    session->FirstShow();
    EXPECT_EQ(session->settings, Settings{});
    EXPECT_EQ(calls_, (Lines{"count"}));
    EXPECT_EQ(session->SimtelPassword, "");
    EXPECT_TRUE(prompts_.log.empty());
}

TEST_F(SessionTest, ShippedDataIsNotCopiedIntoAnExistingWorkspace) {
    std::filesystem::create_directory(root_ / "data");
    WriteBytes(root_ / "data" / "FTP_DEF_SCRIPT.SCP", "edited by the user\r\n");

    ASSERT_TRUE(MakeSession()->LoadWorkspace());

    EXPECT_EQ(ReadBytes(root_ / "data" / "FTP_DEF_SCRIPT.SCP"), "edited by the user\r\n");
    EXPECT_FALSE(std::filesystem::exists(root_ / "images" / "pxsr.jpg"));
}

TEST_F(SessionTest, OldApplicationListsAreConvertedOnce) {
    std::filesystem::create_directories(root_ / "companies");
    std::filesystem::create_directories(root_ / "data");
    WriteBytes(root_ / "companies" / "companies.dat", "A\r\nB\r\n");
    WriteBytes(root_ / "data" / "A Apps.dat", "X\r\nY\r\n");
    WriteBytes(root_ / "data" / "B Apps.dat", "y\r\nZ\r\n");

    auto first = MakeSession();
    ASSERT_TRUE(first->LoadWorkspace());

    EXPECT_EQ(ReadBytes(root_ / "data" / "Applications.dat"), "X\r\nY\r\nZ\r\n");
    EXPECT_FALSE(std::filesystem::exists(root_ / "data" / "A Apps.dat"));
    EXPECT_FALSE(std::filesystem::exists(root_ / "data" / "B Apps.dat"));
    EXPECT_TRUE(UserMarks(UserConfigDir()).ConvertDone());
    EXPECT_EQ(first->catalogue.companyList(), (Lines{"A", "B"}));
    EXPECT_EQ(first->catalogue.appList(), (Lines{"X", "Y", "Z"}));
    // X has no record yet, so it names no company and none stays shown.
    EXPECT_EQ(first->catalogue.companyName(), "");
    EXPECT_EQ(first->catalogue.appName(), "X");
    EXPECT_EQ(calls_, (Lines{"rows:X", "count"}));

    // A later start leaves an old list that turns up again where it is.
    WriteBytes(root_ / "data" / "A Apps.dat", "W\r\n");
    auto second = MakeSession();
    ASSERT_TRUE(second->LoadWorkspace());

    EXPECT_EQ(ReadBytes(root_ / "data" / "A Apps.dat"), "W\r\n");
    EXPECT_EQ(ReadBytes(root_ / "data" / "Applications.dat"), "X\r\nY\r\nZ\r\n");
    EXPECT_EQ(second->catalogue.appList(), (Lines{"X", "Y", "Z"}));
}

TEST_F(SessionTest, StartUpFailsWhenTheUserFolderCannotBeMade) {
    std::filesystem::create_directories(root_ / "companies");
    WriteBytes(root_ / "companies" / "companies.dat", "A\r\n");
    WriteBytes(user_ / "Quillmark", "a file where the folder should be");
    EXPECT_FALSE(MakeSession()->LoadWorkspace());
    EXPECT_TRUE(calls_.empty());
    EXPECT_FALSE(UserMarks(UserConfigDir()).ConvertDone());
}

TEST_F(SessionTest, FirstShowOpensTheLastApplication) {
    struct Case {
        Lines apps;
        std::string last_app;
        std::string expected; // empty: no application is loaded
    };
    std::vector<Case> const cases{
        {{"Alpha", "Beta", "Gamma"}, "beta", "Beta"},         {{"Alpha", "Beta", "Gamma"}, "GAMMA", "Gamma"},
        {{"Alpha", "beta", "BETA", "Gamma"}, "Beta", "BETA"}, {{"Alpha", "Beta"}, "", "Alpha"},
        {{"Alpha", "Beta"}, "No Longer Listed", "Alpha"},     {{}, "Alpha", ""},
    };
    for (auto const& c : cases) {
        std::filesystem::create_directories(root_ / "data");
        SaveLineList(root_ / "data" / "Applications.dat", c.apps);
        WriteBytes(SettingsFile(), "[SETTINGS]\r\nLastAppLoaded=" + c.last_app + "\r\n");
        auto session = MakeSession();
        calls_.clear();
        ASSERT_TRUE(session->LoadWorkspace());

        session->FirstShow();

        EXPECT_EQ(session->catalogue.appName(), c.expected) << "LastAppLoaded=" << c.last_app;
        // Over the whole start-up the rows are built once, for the application shown.
        Lines expected_calls{"count"};
        if (!c.expected.empty()) {
            expected_calls = {"rows:" + c.expected, "count", "count"};
        }
        EXPECT_EQ(calls_, expected_calls) << "LastAppLoaded=" << c.last_app;
        EXPECT_EQ(session->settings.LastAppLoaded, c.last_app);
    }
}

TEST_F(SessionTest, FirstShowLoadsTheSettingsAndStartsWithCleanMarks) {
    std::filesystem::create_directories(root_ / "data");
    WriteBytes(root_ / "data" / "Applications.dat", "Alpha\r\n");
    WriteBytes(SettingsFile(), "[SETTINGS]\r\nFTPRetries=7\r\nUseGridLines=1\r\nShowHints=0\r\n");
    auto session = MakeSession();
    // Loading a record fills the page fields, and every filled field sets its mark.
    session->hooks().rowsChanged = [&session] {
        session->catalogue.AppInfoChanged();
        session->catalogue.CompanyInfoChanged();
        session->siteBuilder.MarkChanged();
    };
    ASSERT_TRUE(session->LoadWorkspace());

    session->FirstShow();

    EXPECT_FALSE(session->catalogue.appChanged());
    EXPECT_FALSE(session->catalogue.companyChanged());
    EXPECT_FALSE(session->siteBuilder.changed());
    EXPECT_EQ(session->catalogue.appName(), "Alpha");
    EXPECT_EQ(session->settings.FTPRetries, 7);
    EXPECT_TRUE(session->settings.UseGridLines);
    EXPECT_FALSE(session->settings.ShowHints);
}

// The close sequence, on a workspace whose "settings.dat" remembers "Old" and whose current application
// is "Beta".
class CloseSequence : public SessionTest {
protected:
    static constexpr const char* kOldSettings = "[SETTINGS]\r\nLastAppLoaded=Old\r\nSMTP=mail\r\n";
    static inline const std::string kCompanyQuestion = "ask:Would you like to save Changed Company Info?";
    static inline const std::string kAppQuestion = "ask:Would you like to save Beta?";
    static inline const std::string kSelectionQuestion = "ask:Would you like to save Site Engine Info?";
    static inline const std::string kSiteQuestion = "ask:Would you like to save Added/Changed Engine Info?";

    void SetUp() override {
        std::filesystem::create_directories(root_ / "data");
        std::filesystem::create_directories(root_ / "companies");
        WriteBytes(root_ / "data" / "Applications.dat", "Alpha\r\nBeta\r\n");
        WriteBytes(root_ / "data" / "Beta.dat", "[COMPANY]\r\nCONAME=A\r\n");
        WriteBytes(root_ / "companies" / "companies.dat", "A\r\n");
        std::filesystem::create_directories(root_ / "sites");
        WriteBytes(root_ / "sites" / "Sites.dat", "Simtel\r\n");
        WriteBytes(SettingsFile(), kOldSettings);
        session_ = MakeSession();
        ASSERT_TRUE(session_->LoadWorkspace());
        session_->FirstShow();
        session_->LoadApp("Beta");
        ASSERT_EQ(session_->catalogue.companyName(), "A");
        session_->catalogue.ClearChangeMarks();
        session_->siteBuilder.Select("Simtel");
        session_->SimtelPassword = "up-pw";
        calls_.clear();
    }

    void MarkEverythingChanged() {
        session_->catalogue.CompanyInfoChanged();
        session_->catalogue.AppInfoChanged();
        session_->selection.MarkChanged();
        session_->siteBuilder.MarkChanged();
    }

    // The password as both Simtel sites' files hold it, or "none" where a file is missing.
    Lines StoredSimtelPasswords() const {
        Lines found;
        for (auto const* file : {"Simtel.ini", "Simtel 16bit.ini"}) {
            found.push_back(
                ProfileFile(root_ / "sites" / file).ReadText("SETTINGS", "LOGIN_PASSWORD", "none"));
        }
        return found;
    }

    std::string StoredLastApp() const {
        return ProfileFile(SettingsFile()).ReadText("SETTINGS", "LastAppLoaded", "");
    }

    std::unique_ptr<Session> session_;
};

TEST_F(CloseSequence, AsksTheFourQuestionsInOrderAndSavesOnYes) {
    MarkEverythingChanged();
    prompts_.answers = {Answer::Yes, Answer::Yes, Answer::Yes, Answer::Yes};

    EXPECT_TRUE(session_->RequestClose());

    EXPECT_EQ(prompts_.log, (Lines{kCompanyQuestion, kAppQuestion, kSelectionQuestion, kSiteQuestion}));
    // The site's save rebuilds the rows, which are written for the application at once.
    EXPECT_EQ(calls_, (Lines{"rows:Beta", "count"}));
    EXPECT_TRUE(std::filesystem::exists(root_ / "data" / "Beta_SITES.dat"));
    EXPECT_EQ(ProfileFile(root_ / "sites" / "Simtel.ini").ReadText("SETTINGS", "BYTE_FORMAT", ""), "1");
    EXPECT_EQ(StoredSimtelPasswords(), (Lines{"up-pw", "up-pw"}));
    EXPECT_EQ(ProfileFile(root_ / "companies" / "A.dat").ReadText("COMPANY", "CONAME", ""), "A");
    EXPECT_EQ(ProfileFile(root_ / "data" / "Beta.dat").ReadText("APPINFO", "NAME", ""), "Beta");
    EXPECT_EQ(StoredLastApp(), "Beta");
    EXPECT_EQ(ProfileFile(SettingsFile()).ReadText("SETTINGS", "SMTP", ""), "mail");
}

TEST_F(CloseSequence, AsksOnlyForWhatChanged) {
    struct Case {
        bool company, app, selection, site;
        Lines questions;
    };
    std::vector<Case> const cases{
        {false, false, false, false, {}},
        {false, true, false, false, {kAppQuestion}},
        {false, false, true, false, {kSelectionQuestion}},
        {true, false, false, true, {kCompanyQuestion, kSiteQuestion}},
    };
    for (auto const& c : cases) {
        session_->catalogue.ClearChangeMarks();
        if (c.company) {
            session_->catalogue.CompanyInfoChanged();
        }
        if (c.app) {
            session_->catalogue.AppInfoChanged();
        }
        c.selection ? session_->selection.MarkChanged() : session_->selection.ClearChanged();
        c.site ? session_->siteBuilder.MarkChanged() : session_->siteBuilder.ClearChanged();
        prompts_.log.clear();
        prompts_.answers.assign(c.questions.size(), Answer::No);
        calls_.clear();
        WriteBytes(SettingsFile(), kOldSettings);

        EXPECT_TRUE(session_->RequestClose());

        EXPECT_EQ(prompts_.log, c.questions);
        EXPECT_TRUE(calls_.empty());
        EXPECT_EQ(StoredSimtelPasswords(), (Lines{"up-pw", "up-pw"}));
        EXPECT_EQ(StoredLastApp(), "Beta");
    }
}

TEST_F(CloseSequence, CancelAtOneOfTheFirstThreeQuestionsWritesNothing) {
    Lines const questions{kCompanyQuestion, kAppQuestion, kSelectionQuestion};
    for (std::size_t cancel_at = 0; cancel_at < questions.size(); ++cancel_at) {
        MarkEverythingChanged();
        prompts_.log.clear();
        prompts_.answers.assign(cancel_at, Answer::No);
        prompts_.answers.push_back(Answer::Cancel);

        EXPECT_FALSE(session_->RequestClose()) << "cancel at " << cancel_at;

        EXPECT_EQ(prompts_.log, Lines(questions.begin(), questions.begin() + cancel_at + 1));
        EXPECT_TRUE(calls_.empty()) << "cancel at " << cancel_at;
        EXPECT_EQ(ReadBytes(SettingsFile()), kOldSettings) << "cancel at " << cancel_at;
    }
}

TEST_F(CloseSequence, CancelAtTheLastQuestionKeepsTheWindowButRecordsTheApplication) {
    MarkEverythingChanged();
    prompts_.answers = {Answer::No, Answer::No, Answer::No, Answer::Cancel};

    EXPECT_FALSE(session_->RequestClose());

    EXPECT_EQ(prompts_.log, (Lines{kCompanyQuestion, kAppQuestion, kSelectionQuestion, kSiteQuestion}));
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(StoredLastApp(), "Beta");
}

TEST_F(CloseSequence, StoredSimtelPasswordSurvivesARestart) {
    // The close writes the password into both Simtel files; the next start must read it back, or the
    // close after that would write an empty one over it.
    EXPECT_TRUE(session_->RequestClose());
    session_ = MakeSession();
    ASSERT_TRUE(session_->LoadWorkspace());
    session_->FirstShow();
    EXPECT_EQ(session_->SimtelPassword, "up-pw");
    EXPECT_TRUE(session_->RequestClose());
    EXPECT_EQ(StoredSimtelPasswords(), (Lines{"up-pw", "up-pw"}));
}

TEST_F(CloseSequence, NoLeavesEachRecordAsItIsOnDisk) {
    // Edits in memory that the user chose not to keep.
    session_->catalogue.editableCompany().conname = "Unsaved contact";
    session_->catalogue.editableApp().version = "9.9";
    MarkEverythingChanged();
    auto const company_file = root_ / "companies" / "A.dat";
    auto const app_file = root_ / "data" / "Beta.dat";
    auto const rows_file = root_ / "data" / "Beta_SITES.dat";
    std::filesystem::remove(rows_file);
    bool const company_existed = std::filesystem::exists(company_file);
    std::string const company_before = company_existed ? ReadBytes(company_file) : "";
    std::string const app_before = ReadBytes(app_file);
    prompts_.answers = {Answer::No, Answer::No, Answer::No, Answer::No};

    EXPECT_TRUE(session_->RequestClose());

    EXPECT_EQ(std::filesystem::exists(company_file), company_existed);
    if (company_existed) {
        EXPECT_EQ(ReadBytes(company_file), company_before);
    }
    EXPECT_EQ(ReadBytes(app_file), app_before);
    EXPECT_FALSE(std::filesystem::exists(rows_file));
    EXPECT_TRUE(calls_.empty()); // the site was not saved, so no rows were rebuilt
}

TEST_F(CloseSequence, RestartPendingClosesAtOnce) {
    MarkEverythingChanged();
    session_->RestartPending = true;

    EXPECT_TRUE(session_->RequestClose());

    EXPECT_TRUE(prompts_.log.empty());
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(StoredSimtelPasswords(), (Lines{"up-pw", "up-pw"}));
    EXPECT_EQ(ReadBytes(SettingsFile()), kOldSettings);
}

TEST_F(CloseSequence, FailedSaveKeepsTheWindowOpenWithTheMessage) {
    auto const company_file = root_ / "companies" / "A.dat";
    WriteBytes(company_file, "[COMPANY]\r\nCONAME=A\r\n");
    ::chmod(company_file.c_str(), 0444);
    session_->catalogue.CompanyInfoChanged();
    session_->catalogue.AppInfoChanged();
    prompts_.answers = {Answer::Yes};

    EXPECT_FALSE(session_->RequestClose());

    EXPECT_EQ(prompts_.log, (Lines{kCompanyQuestion, "message:Unable to write to " + company_file.string()}));
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(ReadBytes(SettingsFile()), kOldSettings);
}

TEST_F(CloseSequence, ReadOnlySettingsFileKeepsTheWindowOpenWithTheMessage) {
    ::chmod(SettingsFile().c_str(), 0444);

    EXPECT_FALSE(session_->RequestClose());

    EXPECT_EQ(prompts_.log, Lines{"message:Unable to write to " + SettingsFile().string()});
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(ReadBytes(SettingsFile()), kOldSettings);
}

// ---- Start-up speed: the shown application's rows are built and written once ----

TEST_F(SessionTest, StartUpWritesOnlyTheShownApplicationsChoices) {
    std::filesystem::create_directories(root_ / "data");
    std::filesystem::create_directories(root_ / "sites");
    WriteBytes(root_ / "data" / "Applications.dat", "Alpha\r\nBeta\r\n");
    WriteBytes(root_ / "sites" / "Sites.dat", "Example\r\n");
    WriteBytes(root_ / "sites" / "Example.ini", "[SETTINGS]\r\nUSE_EMAIL=1\r\n");
    WriteBytes(SettingsFile(), "[SETTINGS]\r\nLastAppLoaded=Beta\r\n");
    auto session = MakeSession();

    ASSERT_TRUE(session->LoadWorkspace());
    session->FirstShow();

    EXPECT_EQ(session->catalogue.appName(), "Beta");
    EXPECT_EQ(calls_, (Lines{"rows:Beta", "count", "count"}));
    ASSERT_EQ(session->selection.rows().size(), 1u);
    EXPECT_TRUE(session->selection.rows()[0].E);
    // Only the application the user sees has its choices file brought up to date.
    EXPECT_EQ(ReadBytes(root_ / "data" / "Beta_SITES.dat"),
              "Example\xB1New\xB1N/A\xB1N/A\xB1Unknown\xB1Y\r\n");
    EXPECT_FALSE(std::filesystem::exists(root_ / "data" / "Alpha_SITES.dat"));
    EXPECT_FALSE(session->catalogue.appChanged() || session->catalogue.companyChanged() ||
                 session->siteBuilder.changed());
}

} // namespace
} // namespace postrix
