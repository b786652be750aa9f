// The pre-flight check in the real main window: the Submit page's Check button and its table, and the
// verification dialog that shows the problems and starts without the failing sites.
#include "GuiTestSupport.h"

#include "core/app/Session.h"
#include "core/net/LoopbackHttpServer.h"
#include "core/ports/Messages.h"
#include "gui/app/TMainFrm.h"
#include "gui/submit/PreflightForm.h"
#include "gui/submit/RunController.h"
#include "gui/submit/TSubmissionVerifyFrm.h"
#include "support/EditRows.h"
#include "support/FixedClock.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>

using namespace postrix;
using namespace postrix::test;

namespace {

// "Tool" of "Acme" with three sites: "Good" posts cleanly, "Broken" uses a variable that does not exist and
// "Faxless" one the company leaves empty.
void WriteWorkspace(const std::filesystem::path& root, const LoopbackHttpServer& server) {
    WriteToolWorkspace(root, "HTTPTimeOut=30\r\n");
    WriteSiteLibrary(root, {"Broken", "Faxless", "Good"}, {},
                     {HttpSite("Broken", server.Url("/broken"), "name=%APPNAME%&v=%VERSION%"),
                      HttpSite("Faxless", server.Url("/faxless"), "name=%APPNAME%&fax=%CONTFAX%"),
                      HttpSite("Good", server.Url("/good"), "name=%APPNAME%&ver=%APPVERSION%")});
}

struct Fixture : SubmitPageFixture<> {
    explicit Fixture(const LoopbackHttpServer& server) {
        WriteWorkspace(root.path(), server);
        OpenOnSubmitPage();
    }
};

// The table's rows as "site | problem | where".
QStringList Rows(const QTreeWidget& table) {
    // One string per row lets a single comparison cover all three columns as well as the row
    // order.
    QStringList rows;
    for (int i = 0; i < table.topLevelItemCount(); ++i) {
        auto const* item = table.topLevelItem(i);
        rows << item->text(0) + " | " + item->text(1) + " | " + item->text(2);
    }
    return rows;
}

// Two entries, not three: the adjacent literals of the "Broken" row join into one string. The
// texts are compared exactly, so a changed wording or order in the check has to be repeated here.
QStringList const kProblems = {
    "Broken | The HTTP script for new submissions does not expand: Script Error! -> [VERSION] | "
    "Site Builder > HTTP Post: New Script",
    "Faxless | %CONTFAX% (Contact Fax) is empty | App Info > Company Information: Contact Fax"};

// "Good" posts cleanly; "Upload" sends its archive to a path without its final "/" and has a text file
// script with no name for the file. Nothing answers on its FTP port.
struct WarningFixture : SubmitPageFixture<> {
    explicit WarningFixture(const LoopbackHttpServer& server) {
        WriteToolWorkspace(root.path(), "HTTPTimeOut=30\r\n");
        SiteDefinition upload;
        upload.name = "Upload";
        upload.USE_FTP_UPLOAD = true;
        upload.FTP_SERVER = "127.0.0.1:1";
        upload.LOGIN_NAME = "anonymous";
        upload.LOGIN_PASSWORD = "guest";
        upload.REMOTE_PATH = "/incoming";
        upload.script(ScriptKind::FTP_NEW) = "%APPNAME% %APPVERSION%\r\n";
        WriteSiteLibrary(root.path(), {"Good", "Upload"}, {},
                         {HttpSite("Good", server.Url("/good"), "name=%APPNAME%"), upload});
        OpenOnSubmitPage();
    }
};

QStringList const kWarnings = {
    "Upload | Warning: The FTP script is set but the text file has no name: no text file is sent | "
    "Site Builder > FTP Upload: Filename",
    "Upload | Warning: Remote path \"/incoming\" does not end in \"/\": the archive goes to "
    "\"/incomingtool.zip\" | Site Builder > FTP Upload: Remote Path"};

} // namespace

class TestPreflight : public QObject {
    Q_OBJECT

private slots:
    void checkButtonShowsTheProblemsWithoutSendingAnything() {
        LoopbackHttpServer server;
        Fixture f(server);
        QStringList shown;
        QString summary;
        bool closes_on_enter = false;
        WhenModalShown<gui::PreflightForm>([&](gui::PreflightForm& form) {
            shown = Rows(Child<QTreeWidget>(form, "problems"));
            summary = Child<QLabel>(form, "summary").text();
            // Enter closes the window: "Close" has the focus, not the table.
            auto const* focused = qobject_cast<QPushButton*>(form.focusWidget());
            closes_on_enter = focused != nullptr && focused->text() == QStringLiteral("Close");
            SavePicture(form, QStringLiteral("preflight-check"));
            ExpectNothingClipped(form);
            form.reject();
        });
        auto& check = f.find<QPushButton>("checkBtn");
        QCOMPARE(postrix::test::Shown(check.text()), QStringLiteral("Check"));
        check.click();
        QTRY_COMPARE_WITH_TIMEOUT(shown, kProblems, 10000);
        QCOMPARE(summary, QStringLiteral("2 problem(s) found; 2 of 3 site(s) failing."));
        QVERIFY(closes_on_enter);
        QVERIFY(server.Requests().empty());
        QVERIFY(check.isEnabled());
        QVERIFY(f.find<QPushButton>("submitBtn").isEnabled());
    }

    void verificationGoesOnWithoutTheFailingSites() {
        LoopbackHttpServer server;
        Fixture f(server);
        f.prompts.answers = {Answer::No}; // no report afterwards
        QStringList shown;
        QString total;
        WhenModalShown<gui::TSubmissionVerifyFrm>([&](gui::TSubmissionVerifyFrm& form) {
            shown = Rows(Child<QTreeWidget>(form, "problems"));
            total = Child<QLabel>(form, "TotalSites").text();
            SavePicture(form, QStringLiteral("preflight-verify"));
            ExpectNothingClipped(form);
            Child<QPushButton>(form, "SkipFailingBtn").click();
        });
        f.find<QPushButton>("submitBtn").click();
        QCOMPARE(shown, kProblems);
        QCOMPARE(total, QStringLiteral("3"));
        QTRY_VERIFY_WITH_TIMEOUT(!f.window->session().Posting, 15000);

        auto const requests = server.Requests();
        QCOMPARE(requests.size(), std::size_t{1});
        QVERIFY(requests[0].starts_with("POST /good "));
        auto const& rows = f.window->session().selection.rows();
        QCOMPARE(rows.size(), std::size_t{3});
        for (auto const& row : rows) {
            // The failing sites stay marked to post, as they were; the posted one is done.
            QCOMPARE(CellText(row, SiteColumn::Post), std::string(row.Site == "Good" ? "N" : "Y"));
            QCOMPARE(CellText(row, SiteColumn::LastPost),
                     std::string(row.Site == "Good" ? "05.03.2026" : "Unknown"));
        }
    }

    void aWarningIsARowOfItsOwnKindThatFailsNoSite() {
        LoopbackHttpServer server;
        WarningFixture f(server);
        QStringList shown;
        QString summary;
        bool warning_sign = false;
        WhenModalShown<gui::PreflightForm>([&](gui::PreflightForm& form) {
            auto& table = Child<QTreeWidget>(form, "problems");
            shown = Rows(table);
            summary = Child<QLabel>(form, "summary").text();
            QImage const sign = form.style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16).toImage();
            warning_sign = table.topLevelItemCount() > 0;
            for (int i = 0; i < table.topLevelItemCount(); ++i) {
                warning_sign = warning_sign && table.topLevelItem(i)->icon(1).pixmap(16).toImage() == sign;
            }
            SavePicture(form, QStringLiteral("preflight-warning"));
            ExpectNothingClipped(form);
            form.reject();
        });
        f.find<QPushButton>("checkBtn").click();
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
        QCOMPARE(shown,
                 (QStringList{
                     "Upload | Warning: The FTP script is set but the text file has no name: no text file "
                     "is sent | Site Builder > FTP Upload: Filename",
                     "Upload | Warning: Remote path \"/incoming\" does not end in \"/\": the archive goes "
                     "to \"/incomingtool.zip\" | Site Builder > FTP Upload: Remote Path"}));
        QCOMPARE(summary, QStringLiteral("0 problem(s) found, 2 warning(s); 0 of 2 site(s) failing."));
        QVERIFY(warning_sign);
        QVERIFY(server.Requests().empty());
    }

    void theVerificationShowsWarningsAndTheRunPostsEverySite() {
        LoopbackHttpServer server;
        WarningFixture f(server);
        f.prompts.answers = {Answer::No}; // no report afterwards
        QStringList shown;
        bool without = true;
        WhenModalShown<gui::TSubmissionVerifyFrm>([&](gui::TSubmissionVerifyFrm& form) {
            shown = Rows(Child<QTreeWidget>(form, "problems"));
            // No site fails, so there is nothing to leave out.
            without = form.findChild<QPushButton*>(QStringLiteral("SkipFailingBtn")) != nullptr;
            Child<QPushButton>(form, "StartBtn").click();
        });
        f.find<QPushButton>("submitBtn").click();
        QCOMPARE(shown, kWarnings);
        QVERIFY(!without);
        QTRY_VERIFY_WITH_TIMEOUT(!f.window->session().Posting, 15000);
        auto const requests = server.Requests();
        QCOMPARE(requests.size(), std::size_t{1});
        QVERIFY(requests[0].starts_with("POST /good "));
        // The warned site was tried too: its upload found no server, so it stays marked to post.
        for (auto const& row : f.window->session().selection.rows()) {
            QCOMPARE(CellText(row, SiteColumn::Post), std::string(row.Site == "Good" ? "N" : "Y"));
        }
        QVERIFY(std::find(f.prompts.log.begin(), f.prompts.log.end(), "ask:" + msg::RunDoneQuestion(1, 1)) !=
                f.prompts.log.end());
    }

    void aCleanCheckLeavesTheVerificationAsItWas() {
        LoopbackHttpServer server;
        Fixture f(server);
        f.prompts.answers = {}; // nothing posts: the verification is cancelled
        test::EditRows(f.window->session().selection, [](auto& rows) {
            for (auto& row : rows) {
                row.Post = row.Site == "Good" ? PostMark::Marked : PostMark::PassedOver;
            }
        });
        bool table = true;
        bool without = true;
        WhenModalShown<gui::TSubmissionVerifyFrm>([&](gui::TSubmissionVerifyFrm& form) {
            table = form.findChild<QTreeWidget*>(QStringLiteral("problems")) != nullptr;
            without = form.findChild<QPushButton*>(QStringLiteral("SkipFailingBtn")) != nullptr;
            Child<QPushButton>(form, "CancelBtn").click();
        });
        f.find<QPushButton>("submitBtn").click();
        QVERIFY(!table);
        QVERIFY(!without);
        QVERIFY(server.Requests().empty());
    }
};

QTEST_MAIN(TestPreflight)
#include "test_preflight.moc"
