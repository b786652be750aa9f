// Sites posted at once on the Submit page of the real main window: the sites under way listed as they go,
// the page following the one the user chooses, Skip stopping that site alone, and the list gone at the end.
#include "GuiTestSupport.h"

#include "core/app/Session.h"
#include "gui/app/TMainFrm.h"
#include "gui/submit/RunController.h"
#include "gui/submit/TSubmissionVerifyFrm.h"
#include "support/FixedClock.h"
#include "support/SlowHttpFarm.h"

#include "core/FileBytes.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace postrix;
using namespace postrix::test;

namespace {

struct Fixture : SubmitPageFixture<> {
    explicit Fixture(const SlowHttpFarm& farm) {
        WriteToolWorkspace(root.path(), "HTTPTimeOut=20\r\nParallelSites=3\r\n");
        WriteSiteLibrary(root.path(), {"One", "Three", "Two"}, {},
                         {HttpSite("One", farm.Url(0, "/one")), HttpSite("Three", farm.Url(2, "/three")),
                          HttpSite("Two", farm.Url(1, "/two"))});
        OpenOnSubmitPage();
    }
};

} // namespace

class TestParallelSites : public QObject {
    Q_OBJECT

private slots:
    void listsTheSitesUnderWayAndSkipsTheOneChosen() {
        SlowHttpFarm farm(3, std::chrono::milliseconds(2500));
        Fixture f(farm);
        auto& under_way = f.find<QListWidget>("underWayList");
        QVERIFY(!under_way.isVisible()); // one site after another shows no such list

        WhenModalShown<gui::TSubmissionVerifyFrm>(
            [](gui::TSubmissionVerifyFrm& form) { Child<QPushButton>(form, "StartBtn").click(); });
        f.prompts.answers = {Answer::No}; // no report
        f.find<QPushButton>("submitBtn").click();

        // All three at once: listed in the order they started, the page following the first.
        QTRY_COMPARE_WITH_TIMEOUT(f.Lines("underWayList").size(), 3, 5000);
        QVERIFY(under_way.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QLabel>("currentsite").text() == f.Lines("underWayList").first(),
                                 2000);

        // The user chooses Two: the page follows it, and Skip stops it alone.
        under_way.setCurrentRow(static_cast<int>(f.Lines("underWayList").indexOf(QStringLiteral("Two"))));
        QTRY_COMPARE_WITH_TIMEOUT(f.find<QLabel>("currentsite").text(), QStringLiteral("Two"), 2000);
        test::SavePicture(*f.window, QStringLiteral("parallel-submit-page"));
        f.find<QPushButton>("skip").click();
        QTRY_VERIFY_WITH_TIMEOUT(!f.window->session().Posting, 15000);

        QStringList const log = f.Lines("log");
        QVERIFY2(log.contains(QStringLiteral("SKIPPED -> Two - ")), qPrintable(log.join('\n')));
        auto const& rows = f.window->session().selection.rows();
        for (auto const& row : rows) {
            QCOMPARE(QString::fromStdString(CellText(row, SiteColumn::Submit)),
                     row.Site == "Two" ? QStringLiteral("New") : QStringLiteral("Update"));
        }
        QVERIFY(!under_way.isVisible());
        QCOMPARE(under_way.count(), 0);
    }
};

QTEST_MAIN(TestParallelSites)
#include "test_parallel_sites.moc"
