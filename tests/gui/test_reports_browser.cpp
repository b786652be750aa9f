// The report browser over a real reports folder, the View Reports commands of the main window, and Print
// Log printing the run log to a PDF file.
#include "GuiTestSupport.h"

#include "core/reports/ReportFolders.h"
#include "gui/reports/LogPrinter.h"
#include "gui/reports/TReportsListFrm.h"
#include "gui/submit/SubmitPage.h"

#include "core/FileBytes.h"

#include <QAction>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>

using namespace postrix;
using namespace postrix::test;
namespace fs = std::filesystem;

namespace {

using Log = std::vector<std::string>;

// The hour decides the order: 09 comes before 10. The last group points the other way, 500 against
// 07, so sorting by that group would put the runs in the wrong order.
constexpr const char* kOldRun = "2026-03-01-09-00-00-500";
constexpr const char* kNewRun = "2026-03-01-10-00-00-07";

// Creates the application folder along with the run and accepts folders that already exist, so a
// test can also use it to put back a run it has deleted.
void MakeRun(const fs::path& reports, const std::string& app, const std::string& run) {
    fs::create_directories(reports / app / run);
    WriteBytes(reports / app / run / "MainReport.htm", "<html></html>");
    WriteBytes(reports / app / run / "LogReport.htm", "<html></html>");
}

// Keeps the order of the list, so comparing the result checks the sorting too.
QStringList Items(const QListWidget& list) {
    QStringList items;
    for (int i = 0; i < list.count(); ++i) {
        items << list.item(i)->text();
    }
    return items;
}

// A reports folder with "My Tool" (two runs) and "Empty" (none), and the browser over it, shown.
struct Browser {
    TempDir tmp;
    fs::path reports = tmp.path() / "reports";
    ScriptedPrompts prompts;
    RecordingShell shell;
    std::unique_ptr<gui::TReportsListFrm> dialog;

    Browser() {
        MakeRun(reports, "My Tool", kOldRun);
        MakeRun(reports, "My Tool", kNewRun);
        fs::create_directories(reports / "Empty");
        dialog = std::make_unique<gui::TReportsListFrm>(reports, prompts, shell);
        ShowAndWait(*dialog);
    }
    QListWidget& list() const { return Child<QListWidget>(*dialog, "RepListBox"); }
    QPushButton& button(const char* name) const { return Child<QPushButton>(*dialog, name); }
    QStringList shown() const { return Items(list()); }
    // Gives an empty string when no item is current, so a comparison fails cleanly instead of
    // following a null pointer.
    QString selected() const { return list().currentItem() ? list().currentItem()->text() : QString(); }
    void select(const QString& name) const {
        // The name must be in the list at the level now shown; front() on an empty result is
        // undefined.
        list().setCurrentItem(list().findItems(name, Qt::MatchExactly).front());
    }
    void click(const char* name) const { QTest::mouseClick(&button(name), Qt::LeftButton); }
    void doubleClick(const QString& name) const {
        auto* item = list().findItems(name, Qt::MatchExactly).front();
        // visualItemRect gives viewport coordinates, so the double click goes to the viewport and
        // not to the list widget around it.
        DoubleClickAt(*list().viewport(), list().visualItemRect(item).center());
    }
};

// The number of pages a PDF file says it has.
int PdfPageCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    QByteArray const bytes = file.readAll();
    // Looks for the page tree's dictionary, not a single page's: "/Type /Pages /Kids [5 0 R]
    // /Count 3" gives 3, while "/Type /Page" does not match. [^>]* keeps the search inside that
    // dictionary. Latin-1 turns each byte into one character, so binary data in the file does no
    // harm to the match.
    auto const match = QRegularExpression(QStringLiteral("/Type\\s*/Pages\\b[^>]*/Count\\s+(\\d+)"))
                           .match(QString::fromLatin1(bytes));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

class ReportsBrowserTest : public QObject {
    Q_OBJECT

private slots:
    void walksTheTwoLevelsAndOpensARunsMainPage() {
        Browser b;
        QCOMPARE(b.dialog->windowTitle(), QStringLiteral("Submission Reports"));
        QCOMPARE(b.shown(), (QStringList{"Empty", "My Tool"}));
        QCOMPARE(b.selected(), QStringLiteral("Empty"));
        QVERIFY(!b.button("UpBtn").isEnabled());
        for (auto const* name : {"GoBtn", "UpBtn", "DeleteBtn", "CancelBtn"}) {
            QVERIFY2(b.button(name).isVisible(), name);
        }
        QCOMPARE(postrix::test::Shown(b.button("GoBtn").text()), QStringLiteral("GO"));
        QCOMPARE(postrix::test::Shown(b.button("UpBtn").text()), QStringLiteral("UP"));
        test::SavePicture(*b.dialog, QStringLiteral("browser-reports-apps"));
        ExpectNothingClipped(*b.dialog);

        // An application folder without runs: the message, and the dialog stays with the applications.
        b.click("GoBtn");
        QCOMPARE(b.prompts.log, (Log{"beep", "message:No Reports Found"}));
        QCOMPARE(b.shown(), (QStringList{"Empty", "My Tool"}));
        QVERIFY(b.button("UpBtn").isEnabled());
        QVERIFY(b.dialog->isVisible());

        // GO lists the runs, newest first; UP goes back.
        b.select(QStringLiteral("My Tool"));
        b.click("GoBtn");
        QCOMPARE(b.shown(), (QStringList{kNewRun, kOldRun}));
        QCOMPARE(b.selected(), QString::fromLatin1(kNewRun));
        test::SavePicture(*b.dialog, QStringLiteral("browser-reports-runs"));
        b.click("UpBtn");
        QCOMPARE(b.shown(), (QStringList{"Empty", "My Tool"}));
        QVERIFY(!b.button("UpBtn").isEnabled());

        // A double click acts as GO on both levels; a run's main page goes to the shell and the dialog
        // closes.
        b.doubleClick(QStringLiteral("My Tool"));
        QCOMPARE(b.shown(), (QStringList{kNewRun, kOldRun}));
        b.doubleClick(QString::fromLatin1(kOldRun));
        QCOMPARE(b.shell.opened, (Log{ReportFolders(b.reports).MainReportUrl("My Tool", kOldRun)}));
        QVERIFY(b.shell.opened.front().find("/reports/My%20Tool/" + std::string(kOldRun) +
                                            "/MainReport.htm") != std::string::npos);
        QVERIFY(!b.dialog->isVisible());
        QCOMPARE(b.dialog->result(), int(QDialog::Accepted));
    }

    void deletesRunsThenApplicationsAndClosesWhenNoneIsLeft() {
        Browser b;
        b.select(QStringLiteral("My Tool"));
        b.click("GoBtn");
        // Dropped here so that the log compared below holds just the delete questions.
        b.prompts.log.clear();

        b.prompts.answers = {Answer::No};
        b.click("DeleteBtn");
        QCOMPARE(b.shown(), (QStringList{kNewRun, kOldRun}));

        // The newest run is the selected one, as it is the first row after GO. With it gone the
        // older run remains, so the list stays at the run level and UP stays enabled.
        b.prompts.answers = {Answer::Yes};
        b.click("DeleteBtn");
        QCOMPARE(b.shown(), (QStringList{kOldRun}));
        QVERIFY(!fs::exists(b.reports / "My Tool" / kNewRun));
        QVERIFY(b.button("UpBtn").isEnabled());

        // The last run: back to the applications, where the emptied application stays listed.
        b.prompts.answers = {Answer::Yes};
        b.click("DeleteBtn");
        QCOMPARE(b.shown(), (QStringList{"Empty", "My Tool"}));
        QVERIFY(!b.button("UpBtn").isEnabled());
        // Three questions for two deletions: the refused one is logged too.
        QCOMPARE(b.prompts.log, (Log{"ask:Delete the selected report?", "ask:Delete the selected report?",
                                     "ask:Delete the selected report?"}));

        b.prompts.log.clear();
        // Puts a run back into the emptied folder, so that deleting the application has to remove
        // a folder with content.
        MakeRun(b.reports, "My Tool", kOldRun);
        b.select(QStringLiteral("My Tool"));
        // Used up in order: the first click is refused and changes nothing, the second removes "My
        // Tool" with its run.
        b.prompts.answers = {Answer::No, Answer::Yes};
        b.click("DeleteBtn");
        QCOMPARE(b.shown(), (QStringList{"Empty", "My Tool"}));
        b.click("DeleteBtn");
        QCOMPARE(b.shown(), (QStringList{"Empty"}));
        QVERIFY(!fs::exists(b.reports / "My Tool"));
        QVERIFY(b.dialog->isVisible());

        // There is no select call before this click: after "My Tool" is gone the dialog has moved
        // the selection to "Empty" by itself. Deleting that last entry closes the dialog.
        b.prompts.answers = {Answer::Yes};
        b.click("DeleteBtn");
        QVERIFY(!b.dialog->isVisible());
        // The reports folder itself has to survive, since is_empty throws for a path that does not
        // exist.
        QVERIFY(fs::is_empty(b.reports));
        QCOMPARE(b.prompts.log, (Log{"ask:Delete all reports for selected site?",
                                     "ask:Delete all reports for selected site?",
                                     "ask:Delete all reports for selected site?"}));
        QVERIFY(b.shell.opened.empty());
    }

    void viewReportsFromTheMenuAndTheSubmitPage() {
        MainWindowFixture<> f;
        f.window = f.OpenWindow(true);
        auto& menu_item = Child<QAction>(*f.window, "Mnu_Reports");
        QVERIFY(menu_item.isEnabled());

        // No application folder at all: only the message, no dialog.
        f.prompts.log.clear();
        menu_item.trigger();
        QCOMPARE(f.prompts.log, (Log{"beep", "message:No Reports Found"}));

        fs::path const reports = f.window->session().gwide().ReportsDir();
        // Created while the window is already open, so the next command must read the folder again
        // and not rely on what it found before.
        MakeRun(reports, "My Tool", kNewRun);
        QStringList seen;
        // The first GO goes from the applications to the runs and the second opens the run, which
        // also closes the dialog and lets the click below return. The list is read before each GO,
        // so seen holds both levels one after the other.
        WhenModalShown<gui::TReportsListFrm>([&seen](gui::TReportsListFrm& dialog) {
            seen = Items(Child<QListWidget>(dialog, "RepListBox"));
            QTest::mouseClick(&Child<QPushButton>(dialog, "GoBtn"), Qt::LeftButton);
            seen += Items(Child<QListWidget>(dialog, "RepListBox"));
            QTest::mouseClick(&Child<QPushButton>(dialog, "GoBtn"), Qt::LeftButton);
        });
        QTest::mouseClick(&Child<QPushButton>(*f.window, "ViewReport"), Qt::LeftButton);
        QCOMPARE(seen, (QStringList{"My Tool", kNewRun}));
        QCOMPARE(f.shell.opened, (Log{ReportFolders(reports).MainReportUrl("My Tool", kNewRun)}));
    }

    void printsTheLogPageAfterPageToAPdf() {
        TempDir tmp;
        QFont font(QStringLiteral("DejaVu Sans Mono"), 10);
        // Prints the lines to a PDF in the temporary folder and returns its path, with the page
        // count handed back through pages. The printer is local, so it is gone before a caller
        // reads the file.
        auto print = [&](const QString& name, const QStringList& lines, int& pages) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            QString const path = QString::fromStdString((tmp.path() / name.toStdString()).string());
            printer.setOutputFileName(path);
            pages = gui::PrintLines(printer, lines, font);
            return path;
        };

        int pages = 0;
        QString const short_log = print(QStringLiteral("short.pdf"), {"First line", "", "Third line"}, pages);
        // The count is checked twice, as PrintLines reports it and as the finished file states it,
        // so a wrong return value cannot hide behind a correct file or the reverse.
        QCOMPARE(pages, 1);
        QCOMPARE(PdfPageCount(short_log), 1);
        // Text was set in the log's font: the page carries that font (a page without text carries none).
        QFile pdf(short_log);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // QFontInfo names the font really in use, which may be a substitute if the requested one
        // is not installed. Font names in a PDF have no spaces, so "DejaVu Sans Mono" is looked
        // for as "DejaVuSansMono".
        QString const family = QFontInfo(font).family().remove(QLatin1Char(' '));
        QByteArray const bytes = pdf.readAll();
        // An embedded subset has a tag of capitals and a plus before its name, as in
        // "ABCDEF+DejaVuSansMono"; the optional group accepts the name with or without it.
        QVERIFY2(QRegularExpression(QStringLiteral("/BaseFont\\s*/([A-Z]+\\+)?") + family)
                     .match(QString::fromLatin1(bytes))
                     .hasMatch(),
                 qPrintable(family));

        // As many pages as the lines need at the font's line spacing on the printable height.
        QStringList long_lines;
        // Short lines, so none wraps and the number of lines alone decides the number of pages.
        for (int i = 1; i <= 400; ++i) {
            long_lines << QStringLiteral("Site %1 -> posted").arg(i);
        }
        // Set up like the printer in print, and the font is measured on it: spacing and page
        // height are then both in the same device pixels and can be divided.
        QPrinter measure(QPrinter::HighResolution);
        measure.setOutputFormat(QPrinter::PdfFormat);
        qreal const spacing = QFontMetricsF(QFont(font, &measure), &measure).lineSpacing();
        // Rounded down, because a line that fits only in part has to go to the next page.
        int const per_page = int(measure.pageRect(QPrinter::DevicePixel).height() / spacing);
        // Division rounded up, so a partly filled last page counts. With 60 lines to a page, (400
        // + 59) / 60 gives 7, where 400 / 60 would give 6.
        int const expected = (400 + per_page - 1) / per_page;
        // Makes sure that the log crosses at least two page breaks; with 200 or more lines to a
        // page it would not, and the test would prove less.
        QVERIFY(expected >= 3);
        QString const long_log = print(QStringLiteral("long.pdf"), long_lines, pages);
        QCOMPARE(pages, expected);
        QCOMPARE(PdfPageCount(long_log), expected);

        // A line far wider than the page wraps instead of being cut: its text fills more than a page.
        QString const wide = print(QStringLiteral("wide.pdf"), {QString(30000, QLatin1Char('x'))}, pages);
        // The text is one word without spaces, so it has to be broken inside the word. The exact
        // count depends on the font's width and is not predicted; it only has to exceed one page
        // and agree with the file.
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
        QCOMPARE(PdfPageCount(wide), pages);
    }

    void printLogNeedsLinesAndIsGreyedWhileRunning() {
        ScriptedPrompts prompts;
        QListWidget empty_log;
        // No dialog handler is registered, so an empty log has to end with the message before any
        // print dialog is shown.
        gui::PrintLog(empty_log, prompts, nullptr);
        QCOMPARE(prompts.log, (Log{"beep", "message:You do not have a log to print."}));

        // The button depends on two conditions, lines in the log and no run in progress, and the
        // steps below change one at a time.
        gui::SubmitPage page;
        auto& print = Child<QPushButton>(page, "print");
        QVERIFY(!print.isEnabled());
        page.AddLogLine(QStringLiteral("Posting started"));
        QVERIFY(print.isEnabled());
        page.SetRunning(true);
        // A line added during a run must not enable the button, although the first line did so
        // before the run.
        page.AddLogLine(QStringLiteral("One -> posted"));
        QVERIFY(!print.isEnabled());
        page.SetRunning(false);
        QVERIFY(print.isEnabled());
        page.ClearLists();
        QVERIFY(!print.isEnabled());

        // The button shows the print dialog; cancelling it prints nothing.
        page.AddLogLine(QStringLiteral("Posting started"));
        bool shown = false;
        // The page only emits the signal, so the test makes the connection to PrintLog itself.
        // Passing the page as context ends the connection along with it.
        QObject::connect(&page, &gui::SubmitPage::printClicked, &page,
                         [&] { gui::PrintLog(*page.Log(), prompts, &page); });
        // The dialog is picked by its meta-object, so the handler gets a plain QWidget; the cast
        // holds because QPrintDialog derives from QDialog.
        WhenModalShown(QPrintDialog::staticMetaObject, [&shown](QWidget& dialog) {
            shown = true;
            static_cast<QDialog&>(dialog).reject();
        });
        page.show();
        QTest::mouseClick(&print, Qt::LeftButton);
        // Set only by the handler, so this fails if the click never reached the print dialog.
        QVERIFY(shown);
    }
};

QTEST_MAIN(ReportsBrowserTest)
#include "test_reports_browser.moc"
