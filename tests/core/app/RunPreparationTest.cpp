#include "core/app/RunPreparation.h"
#include "core/workspace/FileSecretStore.h"
#include "core/workspace/ProfileFile.h"

#include "core/FileBytes.h"
#include "support/EditRows.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace postrix {
namespace {

using test::WriteBytes;
using Lines = std::vector<std::string>;

// Records what the preparation asked of the window and answers from queues.
class RecordingPreparationView : public RunPreparationView {
public:
    Lines calls;
    std::deque<bool> settings_answers; // EditMailSettings(): true = OK
    std::function<void()> on_settings; // what the user typed into the dialog
    bool start = true;                 // the verification's button
    PostCounts verified;

    void ClearRunLists() override { calls.push_back("clear"); }
    void AskSimtelPassword() override { calls.push_back("simtel"); }
    bool EditMailSettings() override {
        calls.push_back("settings");
        // Runs before the answer is given, as a user types before pressing OK.
        if (on_settings) {
            on_settings();
        }
        // An empty queue answers Cancel. PrepareRun shows the dialog again after an OK that leaves
        // the settings incomplete, so answering OK without end could keep a test from finishing.
        bool const ok = settings_answers.empty() ? false : settings_answers.front();
        if (!settings_answers.empty()) {
            settings_answers.pop_front();
        }
        return ok;
    }
    void ShowSitesRow(std::size_t row) override { calls.push_back("row:" + std::to_string(row)); }
    bool VerifySubmission(std::string_view app, std::string_view company, const PostCounts& counts) override {
        calls.push_back("verify:" + std::string(app) + "/" + std::string(company));
        // Kept so that a test can check the numbers the user would have been shown, apart from the
        // order of the calls.
        verified = counts;
        return start;
    }
};

// A workspace with the application "Tool" of "Acme", ready to post to the sites "Alpha" and "Beta".
class RunPreparationTest : public testing::Test {
protected:
    void SetUp() override {
        for (auto const* dir : {"data", "companies", "sites", "files"}) {
            std::filesystem::create_directories(root_ / dir);
        }
        WriteBytes(root_ / "files" / "tool.zip", "PK");
        WriteBytes(root_ / "data" / "Applications.dat", "Tool\r\n");
        WriteBytes(root_ / "data" / "Tool.dat",
                   "[COMPANY]\r\nCONAME=Acme\r\n[APPINFO]\r\n8CHAR=tool\r\nPLATFORM=Windows 95\r\n"
                   "DSTATUS=Full\r\nSTATUS=Shareware\r\nPATH=" +
                       (root_ / "files" / "tool.zip").string() + "\r\n");
        WriteBytes(root_ / "companies" / "companies.dat", "Acme\r\n");
        WriteBytes(root_ / "companies" / "Acme.dat", "[COMPANY]\r\nCONAME=Acme\r\nCONTACT=Ann\r\n");
        WriteBytes(root_ / "sites" / "Sites.dat", "Alpha\r\nBeta\r\n");
        WriteBytes(root_ / "sites" / "Alpha.ini", "[SETTINGS]\r\nUSE_HTTP_POST=1\r\n");
        WriteBytes(root_ / "sites" / "Beta.ini", "[SETTINGS]\r\nUSE_EMAIL=1\r\n");
        WriteBytes(root_ / "settings.dat",
                   "[SETTINGS]\r\nSMTP=mail.example\r\nEMAIL=me@example.com\r\nNAME=Me\r\n");
        session_ = std::make_unique<Session>(Session::Options{root_.path(), user_.path(), std::nullopt},
                                             prompts_, secrets_);
        ASSERT_TRUE(session_->LoadWorkspace());
        session_->FirstShow();
        session_->LoadApp("Tool");
        ASSERT_EQ(session_->selection.rows().size(), 2u);
        session_->catalogue.ClearChangeMarks();
        session_->siteBuilder.ClearChanged();
    }

    std::optional<RunInput> Prepare() { return PrepareRun(*session_, view_); }

    test::TempDir root_;
    test::TempDir user_;
    FileSecretStore secrets_{user_ / "secrets.dat"};
    test::ScriptedPrompts prompts_;
    RecordingPreparationView view_;
    // Declared last and so destroyed first, while the prompts and the secret store it was built
    // with still exist.
    std::unique_ptr<Session> session_;
};

TEST_F(RunPreparationTest, ReadyApplicationIsVerifiedAndSnapshotted) {
    session_->catalogue.editableApp().longdesc = {std::string(100, 'x')};
    session_->catalogue.editableApp().NotesToReviewer = {std::string(100, 'y')};
    // What the pre-flight check looks at is the run's input before the run: the company goes with it.
    RunInput const before = SessionSnapshot(*session_);
    EXPECT_EQ(before.company.conname, "Ann");
    EXPECT_EQ(before.company_name, "Acme");
    test::EditRows(session_->selection, [](auto& rows) {
        rows[1].Post = PostMark::PassedOver;
    }); // counted afresh, not as last shown
    auto const input = Prepare();

    ASSERT_TRUE(input);
    EXPECT_EQ(view_.calls, (Lines{"clear", "verify:Tool/Acme"}));
    EXPECT_EQ(view_.verified.total, 1);
    EXPECT_EQ(input->company.conname, "Ann");
    EXPECT_TRUE(prompts_.log.empty());
    EXPECT_EQ(input->app_name, "Tool");
    EXPECT_EQ(input->company_name, "Acme");
    EXPECT_EQ(input->rows.size(), 2u);
    EXPECT_EQ(input->settings.SMTP, "mail.example");
    // The wrapped description goes back to the editor too.
    EXPECT_EQ(session_->catalogue.app().longdesc.size(), 2u);
    EXPECT_EQ(input->app.longdesc, session_->catalogue.app().longdesc);
    EXPECT_EQ(session_->catalogue.app().NotesToReviewer.size(), 2u)
        << "the notes to the reviewer are wrapped too";
    EXPECT_EQ(input->app.NotesToReviewer, session_->catalogue.app().NotesToReviewer);
}

TEST_F(RunPreparationTest, EachStopShowsItsMessageAndStartsNothing) {
    struct Case {
        const char* name;
        std::function<void(Session&, RecordingPreparationView&)> arrange;
        Lines prompts;
        Lines calls;
    };
    std::vector<Case> const cases = {
        {"no platform",
         [](Session& s, auto&) { s.catalogue.editableApp().platforms.clear(); },
         {"message:You have not selected the platform for this application"},
         {"clear"}},
        {"missing file",
         [](Session& s, auto&) { s.catalogue.editableApp().localpath += ".gone"; },
         {"message:You have selected an invalid local path for this application's file."},
         {"clear"}},
        {"category not set",
         [](Session& s, auto&) {
             test::EditRows(s.selection, [](auto& rows) { rows[1].Category2 = "NOT SET!"; });
         },
         {"beep", "error:|You have a site set to post against that needs a category set. Please set before "
                  "posting!|"},
         {"clear", "row:1"}},
        {"nothing to post",
         [](Session& s, auto&) {
             test::EditRows(s.selection,
                            [](auto& rows) { rows[0].Post = rows[1].Post = PostMark::PassedOver; });
         },
         {"beep", "error:|You do not have any sites set to post!|"},
         {"clear", "row:0"}},
        {"verification cancelled",
         [](Session&, RecordingPreparationView& v) { v.start = false; },
         {},
         {"clear", "verify:Tool/Acme"}},
        {"settings dialog cancelled",
         [](Session& s, auto&) { s.settings.NAME.clear(); },
         {"message:The submission did not start: the mail server, e-mail address and name are not all set."},
         {"clear", "settings"}},
    };
    for (auto const& c : cases) {
        SetUp();
        view_ = RecordingPreparationView{};
        prompts_.log.clear();
        c.arrange(*session_, view_);
        EXPECT_FALSE(Prepare()) << c.name;
        // ScriptedPrompts' beep is part of the error box's own beep here.
        Lines expected = c.prompts;
        if (!expected.empty() && expected.front() == "beep") {
            expected.erase(expected.begin());
        }
        EXPECT_EQ(prompts_.log, expected) << c.name;
        EXPECT_EQ(view_.calls, c.calls) << c.name;
    }
}

// The first OK fills in the server but not the address, so the dialog must come back; the second
// completes both and the run goes on. The final check shows that the run's snapshot holds what was
// typed, not the values from before the dialog.
TEST_F(RunPreparationTest, SettingsDialogComesBackUntilTheMailSettingsAreComplete) {
    session_->settings.SMTP.clear();
    session_->settings.EMAIL.clear();
    int shown = 0;
    view_.settings_answers = {true, true};
    view_.on_settings = [&] {
        // The first OK leaves the sender's address empty.
        session_->settings.SMTP = "smtp.example:587";
        if (++shown == 2) {
            session_->settings.EMAIL = "me@example.com";
        }
    };
    auto const input = Prepare();
    ASSERT_TRUE(input);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(input->settings.SMTP, "smtp.example:587");
}

TEST_F(RunPreparationTest, SaveQuestionsInOrderAndCancelStops) {
    session_->catalogue.editableApp().version = "2.0";
    session_->AppInfoChanged();
    session_->catalogue.CompanyInfoChanged();
    prompts_.answers = {Answer::Yes, Answer::No};
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(prompts_.log, (Lines{"ask:Would you like to save Tool?",
                                   "ask:Would you like to save Changed Company Info?"}));
    EXPECT_EQ(ProfileFile(root_ / "data" / "Tool.dat").ReadText("APPINFO", "VERSION", ""), "2.0");
    EXPECT_TRUE(session_->catalogue.companyChanged());

    prompts_.log.clear();
    view_.calls.clear();
    prompts_.answers = {Answer::Cancel};
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(prompts_.log, (Lines{"ask:Would you like to save Changed Company Info?"}));
    EXPECT_EQ(view_.calls, (Lines{"clear"}));
}

TEST_F(RunPreparationTest, SimtelFormOnlyWhenASimtelRowIsToBePostedWithoutPassword) {
    test::EditRows(session_->selection, [](auto& rows) { rows[0].Site = "Simtel"; });
    session_->SimtelPassword = "";
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(view_.calls.front(), "simtel");

    view_.calls.clear();
    session_->SimtelPassword = "pw";
    auto const input = Prepare();
    ASSERT_TRUE(input);
    EXPECT_EQ(view_.calls.front(), "clear");
    EXPECT_EQ(input->simtel_password, "pw");
    // Both Simtel sites upload with the password the user gave.
    for (auto const* file : {"Simtel.ini", "Simtel 16bit.ini"}) {
        EXPECT_EQ(ProfileFile(root_ / "sites" / file).ReadText("SETTINGS", "LOGIN_PASSWORD", ""), "pw")
            << file;
    }
}

// The pre-flight check between the rows' checks and the verification, as a window runs it.
class CheckingPreparationView : public RecordingPreparationView {
public:
    // What the check returns; no value stands for a check the user stopped.
    std::optional<PreflightReport> report;
    VerifyChoice choice = VerifyChoice::Start;

    std::optional<PreflightReport> CheckBeforeRun(const RunInput& snapshot) override {
        // Records the number of rows in the snapshot, so "check:2" also shows that the check was
        // given both rows.
        calls.push_back("check:" + std::to_string(snapshot.rows.size()));
        return report;
    }
    VerifyChoice VerifyWithProblems(std::string_view app, std::string_view, const PostCounts& counts,
                                    const PreflightReport& shown) override {
        // Uses a name of its own, so the recorded calls tell which of the two verification dialogs
        // was shown, and with how many problems.
        calls.push_back("verify-problems:" + std::string(app) + ":" + std::to_string(shown.problems.size()));
        verified = counts;
        return choice;
    }
};

TEST_F(RunPreparationTest, TheCheckShowsItsProblemsAndMayLeaveTheFailingSitesOut) {
    PreflightReport failing;
    failing.checked_sites = {"Alpha", "Beta"};
    failing.problems = {
        {"", "http://dl.example/tool.zip answers with status 404", "App Info > Locations"},
        {"Beta", "The recipient \"x\" is not an e-mail address", "Site Builder > E-mail: To"}};
    PreflightReport warned;
    warned.checked_sites = {"Alpha", "Beta"};
    warned.problems = {{"Alpha", "Remote path \"/in\" does not end in \"/\"",
                        "Site Builder > FTP Upload: Remote Path", PreflightSeverity::Warning}};
    struct Case {
        const char* name;
        bool setting;
        std::optional<PreflightReport> report;
        VerifyChoice choice;
        Lines calls;
        Lines left_out;
        int counted; // what the counters start from
    };
    std::vector<Case> const cases = {
        {"clean check: the dialog as always",
         true,
         PreflightReport{{}, {"Alpha", "Beta"}, false},
         VerifyChoice::Stop,
         {"clear", "check:2", "verify:Tool/Acme"},
         {},
         2},
        {"check stopped by the user",
         true,
         std::nullopt,
         VerifyChoice::Stop,
         {"clear", "check:2", "verify:Tool/Acme"},
         {},
         2},
        {"check switched off", false, failing, VerifyChoice::Stop, {"clear", "verify:Tool/Acme"}, {}, 2},
        {"all rows despite the problems",
         true,
         failing,
         VerifyChoice::Start,
         {"clear", "check:2", "verify-problems:Tool:2"},
         {},
         2},
        {"without the failing sites",
         true,
         failing,
         VerifyChoice::StartWithoutFailing,
         {"clear", "check:2", "verify-problems:Tool:2"},
         {"Beta"},
         1},
        {"a warning is shown and leaves its site in",
         true,
         warned,
         VerifyChoice::StartWithoutFailing,
         {"clear", "check:2", "verify-problems:Tool:1"},
         {},
         2},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        CheckingPreparationView view;
        view.report = c.report;
        view.choice = c.choice;
        session_->settings.PreflightCheck = c.setting;
        auto const input = PrepareRun(*session_, view);
        EXPECT_EQ(view.calls, c.calls);
        ASSERT_TRUE(input);
        EXPECT_EQ(input->left_out, c.left_out);
        EXPECT_EQ(session_->selection.counts().total, c.counted);
        // Leaving a site out of this run changes no row.
        EXPECT_EQ(input->rows[1].Post, PostMark::Marked);
        session_->CountSitesToPost();
    }

    CheckingPreparationView view;
    view.report = failing;
    view.choice = VerifyChoice::Stop;
    EXPECT_FALSE(PrepareRun(*session_, view));
}

} // namespace
} // namespace postrix
