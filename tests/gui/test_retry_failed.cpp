// Retry failed sites on the Submit page of the real main window: greyed until a run leaves a failed site,
// then a run of that site alone, with the site that was posted passed over; Post again sends it once more.
#include "GuiTestSupport.h"

#include "core/app/Session.h"
#include "core/net/LoopbackHttpServer.h"
#include "core/ports/Messages.h"
#include "gui/app/TMainFrm.h"
#include "gui/submit/RunController.h"
#include "gui/submit/TSubmissionVerifyFrm.h"
#include "support/FixedClock.h"

#include "core/FileBytes.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace postrix;
using namespace postrix::test;

namespace {

struct Fixture : SubmitPageFixture<> {
    Fixture(const LoopbackHttpServer& server, int refusing_port) {
        WriteToolWorkspace(root.path(), "HTTPTimeOut=5\r\nResetToNoPost=0\r\n");
        Library(server, "http://127.0.0.1:" + std::to_string(refusing_port) + "/two");
        OpenOnSubmitPage();
    }
    void Library(const LoopbackHttpServer& server, const std::string& second_url) {
        WriteSiteLibrary(root.path(), {"One", "Two"}, {},
                         {HttpSite("One", server.Url("/one")), HttpSite("Two", second_url)});
    }

    QStringList Log() { return Lines("log"); }
    // Clicks `button` and starts the run in the verification, which must show `total` sites.
    void Run(QPushButton& button, const QString& total) {
        QString shown;
        WhenModalShown<gui::TSubmissionVerifyFrm>([&](gui::TSubmissionVerifyFrm& form) {
            shown = Child<QLabel>(form, "TotalSites").text();
            Child<QPushButton>(form, "StartBtn").click();
        });
        prompts.answers = {Answer::No}; // no report
        button.click();
        QCOMPARE(shown, total);
        QTRY_VERIFY_WITH_TIMEOUT(!window->session().Posting, 15000);
    }
};

QStringList Paths(const LoopbackHttpServer& server) {
    QStringList paths;
    for (auto const& request : server.Requests()) {
        paths << QString::fromStdString(request.substr(0, request.find(" HTTP/")));
    }
    return paths;
}

} // namespace

class TestRetryFailed : public QObject {
    Q_OBJECT

private slots:
    void retriesTheFailedSiteAloneAndPostAgainSendsTheRest() {
        LoopbackHttpServer server;
        RefusingPort refusing;
        Fixture f(server, refusing.Port());
        QPushButton* retry = &f.find<QPushButton>("retryFailedBtn");
        QVERIFY(!retry->isEnabled()); // no run yet

        f.Run(f.find<QPushButton>("submitBtn"), QStringLiteral("2"));
        QCOMPARE(Paths(server), QStringList{QStringLiteral("POST /one")});
        QVERIFY(retry->isEnabled());
        test::SavePicture(*f.window, QStringLiteral("journal-submit-page"));

        // The program started again offers the retry from the journal alone.
        f.window.reset();
        f.window = f.OpenWindow();
        f.window->runController().SetClock(f.clock);
        f.ShowWindow();
        auto& tabs = f.find<QTabWidget>("PageControl1");
        ClickTab(tabs, tabs.indexOf(&f.find<QWidget>("SubmitSheet")));
        retry = &f.find<QPushButton>("retryFailedBtn");
        QVERIFY(retry->isEnabled());

        // The second site is reachable now: the retry posts it, and only it.
        f.Library(server, server.Url("/two"));
        f.Run(*retry, QStringLiteral("2"));
        QCOMPARE(Paths(server), (QStringList{QStringLiteral("POST /one"), QStringLiteral("POST /two")}));
        QVERIFY(!retry->isEnabled()); // nothing failed any more

        // A plain run passes over both, now posted with this version; Post again sends them once more.
        f.Run(f.find<QPushButton>("submitBtn"), QStringLiteral("2"));
        QCOMPARE(Paths(server).size(), 2);
        QVERIFY(f.Log().contains(QString::fromStdString(msg::RunAlreadyPosted("One", "1.5"))));
        f.find<QCheckBox>("postAgainChk").setChecked(true);
        f.Run(f.find<QPushButton>("submitBtn"), QStringLiteral("2"));
        QCOMPARE(Paths(server).size(), 4);
    }
};

QTEST_MAIN(TestRetryFailed)
#include "test_retry_failed.moc"
