// The Submit page through whole runs in the real main window, posting to HTTP servers on the loopback
// interface: the counters, lamps and lists as the run goes, Skip and Cancel in the middle of a transfer,
// and the pages the window refuses while it posts.
#include "GuiTestSupport.h"

#include "core/app/Session.h"
#include "core/net/LoopbackHttpServer.h"
#include "core/ports/Messages.h"
#include "core/workspace/LineFile.h"
#include "gui/app/QtPrompts.h"
#include "gui/app/TMainFrm.h"
#include "gui/submit/RunController.h"
#include "gui/submit/RunWidgets.h"
#include "gui/submit/TSubmissionVerifyFrm.h"
#include "gui/workspace/TSettingsForm.h"
#include "support/FixedClock.h"
#include "support/ImmutableFolder.h"

#include "core/FileBytes.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace postrix;
using namespace postrix::test;
using postrix::test::FixedClock;

namespace {

// A workspace with the application "Tool" of "Acme", its two sites posting to server.
void WriteWorkspace(const std::filesystem::path& root, const LoopbackHttpServer& server) {
    WriteToolWorkspace(root, "HTTPTimeOut=30\r\n");
    std::string const script = "name=%APPNAME%&ver=%APPVERSION%";
    WriteSiteLibrary(
        root, {"One", "Two"}, {},
        {HttpSite("One", server.Url("/one"), script), HttpSite("Two", server.Url("/two"), script)});
}

// The window's own questions, real modal boxes, for what a user sees while questions are open.
struct WindowPrompts : gui::QtPrompts {
    WindowPrompts() : QtPrompts(nullptr) {}
};

template <typename PromptsT = ScriptedPrompts> struct Fixture : SubmitPageFixture<PromptsT> {
    explicit Fixture(const LoopbackHttpServer& server) {
        WriteWorkspace(this->root.path(), server);
        this->OpenOnSubmitPage();
    }

    QStringList Log() { return this->Lines("log"); }
    // Save/Submit, with "Start Submission" chosen in the verification, which must show these totals.
    void Submit(const QString& total) {
        QString shown;
        WhenModalShown<gui::TSubmissionVerifyFrm>([&](gui::TSubmissionVerifyFrm& form) {
            shown = Child<QLabel>(form, "TotalSites").text();
            Child<QPushButton>(form, "StartBtn").click();
        });
        this->template find<QPushButton>("submitBtn").click();
        QCOMPARE(shown, total);
    }
};

} // namespace

class TestSubmitPage : public QObject {
    Q_OBJECT

private slots:
    void wholeRunPostsEverySiteAndOffersTheReport() {
        LoopbackHttpServer server;
        Fixture<> f(server);
        f.prompts.answers = {Answer::Yes}; // view the report
        // The Submit page shows what a run would post before it starts.
        QCOMPARE(f.find<gui::LedCounter>("SitesToPostdgt").Value(), 2);
        QCOMPARE(f.find<gui::LedCounter>("SitesProcesseddgt").Value(), 0);
        f.Submit(QStringLiteral("2"));
        QTRY_VERIFY_WITH_TIMEOUT(!f.window->session().Posting, 15000);

        auto const requests = server.Requests();
        QCOMPARE(requests.size(), std::size_t{2});
        QVERIFY(requests[0].starts_with("POST /one "));
        QVERIFY(requests[0].ends_with("\r\n\r\nname=Tool&ver=1.5\r\n"));
        QVERIFY(f.Log().contains(QStringLiteral("Completed HTTP Post to: One")));
        QVERIFY(f.Log().contains(QStringLiteral("Completed HTTP Post to: Two")));
        for (auto const& row : f.window->session().selection.rows()) {
            QCOMPARE(CellText(row, SiteColumn::Submit), std::string("Update"));
            QCOMPARE(CellText(row, SiteColumn::Post), std::string("N"));
            QCOMPARE(CellText(row, SiteColumn::LastPost), std::string("05.03.2026"));
        }
        // What the run stored is what the Sites page shows.
        QVERIFY(ReadBytes(f.root.path() / "data" / "Tool_SITES.dat").find("05.03.2026") != std::string::npos);
        QCOMPARE(f.find<gui::LedCounter>("SitesToPostdgt").Value(), 0);
        QCOMPARE(f.find<QLabel>("currentsite").text(), QString());
        QVERIFY(f.find<QPushButton>("submitBtn").isEnabled());
        QVERIFY(!f.find<QPushButton>("skip").isEnabled());
        QCOMPARE(f.prompts.log.back(),
                 std::string("ask:Submission Process Done: 2 succeeded, 0 failed. View Report?"));
        QCOMPARE(f.shell.opened.size(), std::size_t{1});
        QVERIFY(f.shell.opened[0].starts_with("file://"));
        QVERIFY(f.shell.opened[0].find("/reports/") != std::string::npos);

        // The rows were reset to "No Post": a second run has nothing to send.
        f.prompts.log.clear();
        f.find<QPushButton>("submitBtn").click();
        QCOMPARE(f.prompts.log, (std::vector<std::string>{"error:|You do not have any sites set to post!|"}));
        QCOMPARE(server.Requests().size(), std::size_t{2});
    }

    // A workspace no one has set up yet: Save/Submit opens the Settings dialog, which says why; Cancel there
    // says the run did not start, and Ok with the mail settings filled in goes on to the verification.
    void saveSubmitOnAFreshWorkspaceSaysWhyItAsksForTheMailSettings() {
        LoopbackHttpServer server;
        SubmitPageFixture<> f;
        WriteWorkspace(f.root.path(), server);
        WriteBytes(f.root.path() / "settings.dat", "[SETTINGS]\r\nHTTPTimeOut=30\r\n");
        f.OpenOnSubmitPage();
        auto const reason_shown = [](gui::TSettingsForm& form) {
            auto& label = Child<QLabel>(form, "ReasonLbl");
            return label.isVisible() ? label.text() : QStringLiteral("(hidden)");
        };

        QString reason;
        WhenModalShown<gui::TSettingsForm>([&](gui::TSettingsForm& form) {
            reason = reason_shown(form);
            SavePicture(form, QStringLiteral("settings-opened-by-submit"));
            Child<QPushButton>(form, "CancelBtn").click();
        });
        f.find<QPushButton>("submitBtn").click();
        QCOMPARE(reason, QStringLiteral("Postrix needs your mail server and address before it can submit."));
        QCOMPARE(f.prompts.log,
                 (std::vector<std::string>{"message:The submission did not start: the mail "
                                           "server, e-mail address and name are not all set."}));
        QVERIFY(!f.window->session().Posting);
        QVERIFY(f.find<QPushButton>("submitBtn").isEnabled());

        // Ok with the three filled in: the run goes on to the verification, where the user stops it.
        f.prompts.log.clear();
        reason.clear();
        bool verified = false;
        WhenModalShown<gui::TSettingsForm>([&](gui::TSettingsForm& form) {
            reason = reason_shown(form);
            TypeText(Child<QLineEdit>(form, "smtpedit"), QStringLiteral("127.0.0.1:1"));
            TypeText(Child<QLineEdit>(form, "emailedit"), QStringLiteral("me@example.com"));
            TypeText(Child<QLineEdit>(form, "nameedit"), QStringLiteral("Me"));
            WhenModalShown<gui::TSubmissionVerifyFrm>([&](gui::TSubmissionVerifyFrm& verify) {
                verified = true;
                Child<QPushButton>(verify, "CancelBtn").click();
            });
            Child<QPushButton>(form, "OkBtn").click();
        });
        f.find<QPushButton>("submitBtn").click();
        QCOMPARE(reason, QStringLiteral("Postrix needs your mail server and address before it can submit."));
        QVERIFY(verified);
        QVERIFY(f.prompts.log.empty());
        QCOMPARE(f.window->session().settings.SMTP, std::string("127.0.0.1:1"));
        QVERIFY(server.Requests().empty());

        // The menu's Settings is the user's own choice: no reason is given.
        reason.clear();
        WhenModalShown<gui::TSettingsForm>([&](gui::TSettingsForm& form) {
            reason = reason_shown(form);
            Child<QPushButton>(form, "CancelBtn").click();
        });
        f.find<QAction>("Mnu_Settings").trigger();
        QCOMPARE(reason, QStringLiteral("(hidden)"));
    }

    void skipAndCancelDuringATransferAndNoPageSwitchWhilePosting() {
        LoopbackHttpServer slow(ScriptedReply{200, "late", std::chrono::seconds(20)});
        Fixture<> f(slow);
        f.Submit(QStringLiteral("2"));
        auto& lamp = f.find<gui::Lamp>("httpled");
        QTRY_VERIFY_WITH_TIMEOUT(lamp.IsLit() && f.find<QLabel>("currentsite").text() == "One", 5000);
        QVERIFY(lamp.IsBlinking());
        QColor const first = lamp.Shown();
        QTRY_VERIFY_WITH_TIMEOUT(lamp.Shown() != first, 1500);
        QVERIFY(!f.find<QPushButton>("submitBtn").isEnabled());
        QVERIFY(!f.find<QPushButton>("exitb").isEnabled());
        QVERIFY(f.find<QPushButton>("cancel").isEnabled());
        QVERIFY(!f.window->menuBar()->actions().at(0)->isEnabled());
        QCOMPARE(f.find<gui::LedCounter>("SitesToPostdgt").Value(), 2);

        // Another page is refused while the run works.
        auto& tabs = f.find<QTabWidget>("PageControl1");
        f.prompts.log.clear();
        ClickTab(tabs, 0);
        QCOMPARE(tabs.currentWidget(), &f.find<QWidget>("SubmitSheet"));
        QCOMPARE(f.prompts.log,
                 (std::vector<std::string>{"beep", "message:Tab switching not allowed while posting."}));

        QElapsedTimer timer;
        timer.start();
        f.find<QPushButton>("skip").click();
        QTRY_VERIFY_WITH_TIMEOUT(f.Log().contains(QStringLiteral("SKIPPED -> One - ")), 3000);
        QVERIFY(timer.elapsed() < 2000);
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QLabel>("currentsite").text() == "Two", 3000);
        QCOMPARE(f.find<gui::LedCounter>("SitesProcesseddgt").Value(), 1);

        f.prompts.answers = {Answer::Yes, Answer::No}; // cancel all posts; no report
        f.prompts.log.clear();
        timer.restart();
        f.find<QPushButton>("cancel").click();
        QTRY_VERIFY_WITH_TIMEOUT(!f.window->session().Posting, 3000);
        QVERIFY(timer.elapsed() < 2000);
        QCOMPARE(f.prompts.log,
                 (std::vector<std::string>{"ask:Sure you want to cancel all posts?",
                                           "ask:Submission Process Done: 0 succeeded, 2 failed. "
                                           "View Report?"}));
        for (auto const& row : f.window->session().selection.rows()) {
            QCOMPARE(CellText(row, SiteColumn::Submit), std::string("New")); // both failed: nothing booked
            QCOMPARE(CellText(row, SiteColumn::Post), std::string("Y"));
        }
        QVERIFY(f.Log().contains(QStringLiteral("ERROR:  [Operation has been canceled]")));
        QVERIFY(f.shell.opened.empty());
        QVERIFY(f.find<QPushButton>("submitBtn").isEnabled());
        QVERIFY(f.window->menuBar()->actions().at(0)->isEnabled());
        ClickTab(tabs, 0);
        QCOMPARE(tabs.currentIndex(), 0);
    }

    void aReportsFolderThatCannotBeWrittenStopsTheRunWithTheErrorBox() {
        LoopbackHttpServer server;
        Fixture<> f(server);
        ImmutableFolder const locked(f.root.path() / "reports");
        if (!locked.Made()) {
            QSKIP("making the reports folder immutable needs root and a file system with that flag (ext4)");
        }
        f.Submit(QStringLiteral("2"));
        QTRY_VERIFY_WITH_TIMEOUT(!f.window->session().Posting, 15000);

        QVERIFY(server.Requests().empty());
        QCOMPARE(f.prompts.log.size(), std::size_t{1}); // the error box, and no question about a report
        std::string const lead = "error:" + std::string(msg::kRunStoppedTitle) + "|Unable to write to " +
                                 (f.root.path() / "reports").string() + "/";
        QVERIFY2(f.prompts.log[0].starts_with(lead), f.prompts.log[0].c_str());
        QVERIFY(f.find<QPushButton>("submitBtn").isEnabled());
        QVERIFY(f.find<QPushButton>("exitb").isEnabled());
        QVERIFY(!f.find<QPushButton>("skip").isEnabled());
        QVERIFY(!f.find<QPushButton>("cancel").isEnabled());
        QVERIFY(f.window->menuBar()->actions().at(0)->isEnabled());
        QVERIFY(f.shell.opened.empty());
        for (auto const& row : f.window->session().selection.rows()) {
            QCOMPARE(CellText(row, SiteColumn::Post), std::string("Y"));
        }
    }

    void aJournalThatCannotBeWrittenMidRunStopsItAndTheWindowSaysWhy() {
        LoopbackHttpServer server(ScriptedReply{200, "thanks", std::chrono::milliseconds(600)});
        Fixture<> f(server);
        f.prompts.answers = {Answer::No}; // no report
        f.Submit(QStringLiteral("2"));
        // While the first post waits for its answer, the journal's place is taken by a folder.
        QTRY_VERIFY_WITH_TIMEOUT(server.Requests().size() == 1, 5000);
        auto const journal = f.root.path() / "data" / "Tool_JOURNAL.dat";
        std::filesystem::remove(journal);
        std::filesystem::create_directory(journal);
        QTRY_VERIFY_WITH_TIMEOUT(!f.window->session().Posting, 15000);

        QCOMPARE(server.Requests().size(), std::size_t{1}); // the second site got nothing
        std::string const why = "Unable to write to " + journal.string() + ": Is a directory";
        QVERIFY(f.Log().contains(QString::fromStdString(msg::RunStopped(why))));
        // The error box says why, then the question about the report tells how far the run came.
        std::vector<std::string> shown;
        for (auto const& entry : f.prompts.log) {
            if (entry != "beep") {
                shown.push_back(entry);
            }
        }
        QCOMPARE(shown.size(), std::size_t{2});
        QVERIFY2(
            shown[0].starts_with("error:" + std::string(msg::kRunStoppedTitle) + "|" + msg::RunStopped(why)),
            shown[0].c_str());
        QCOMPARE(shown[1], "ask:Submission Process Stopped: 1 succeeded, 0 failed. View Report?");
        QVERIFY(f.find<QPushButton>("submitBtn").isEnabled());
    }

    void aCancelQuestionOpenWhenTheRunEndsGivesWayToTheEndOfRunQuestion() {
        LoopbackHttpServer server(ScriptedReply{200, "thanks", std::chrono::milliseconds(1200)});
        Fixture<WindowPrompts> f(server);
        f.Submit(QStringLiteral("2"));
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QLabel>("currentsite").text() == "One", 5000);

        // Watches the open boxes as the user would see them, answers the one at the end of the run with
        // No, and closes anything still open after it.
        QString const cancel_text = QString::fromUtf8(msg::kCancelRunQuestion.data());
        bool cancel_seen = false;
        bool cancel_shown_with_done = false;
        QStringList done_texts;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, [&] {
            QMessageBox* cancel = nullptr;
            QMessageBox* done = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(top); box != nullptr && box->isVisible()) {
                    (box->text() == cancel_text ? cancel : done) = box;
                }
            }
            cancel_seen = cancel_seen || cancel != nullptr;
            if (done != nullptr) {
                cancel_shown_with_done = cancel_shown_with_done || cancel != nullptr;
                done_texts << done->text();
                done->button(QMessageBox::No)->click();
            } else if (cancel != nullptr && !done_texts.isEmpty()) {
                cancel->button(QMessageBox::No)->click();
            }
        });
        watch.start();
        f.find<QPushButton>("cancel").click(); // returns once its question is closed
        QTRY_VERIFY_WITH_TIMEOUT(!f.window->session().Posting && !done_texts.isEmpty(), 10000);
        watch.stop();

        QVERIFY(cancel_seen);
        QVERIFY(!cancel_shown_with_done);
        QCOMPARE(done_texts, QStringList{QString::fromStdString(msg::RunDoneQuestion(2, 0))});
        QCOMPARE(done_texts.front(),
                 QStringLiteral("Submission Process Done: 2 succeeded, 0 failed. View Report?"));
        QCOMPARE(server.Requests().size(), std::size_t{2}); // the closed question cancelled nothing
        QVERIFY(f.shell.opened.empty());
        QVERIFY(f.find<QPushButton>("submitBtn").isEnabled());
    }
};

// Supplies main() with a Qt application object and runs the private slots as tests. The moc
// include below is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSubmitPage)
#include "test_submit_page.moc"
