// The Sites page: the current application's site rows in the real main window, over a workspace in a
// temporary folder with a small site library written for the test.
#include "GuiTestSupport.h"

#include "core/app/Session.h"
#include "core/catalogue/RecordFiles.h"
#include "core/workspace/AtomicFile.h"
#include "core/workspace/FileSecretStore.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/ProfileFile.h"
#include "core/workspace/ShippedData.h"
#include "gui/app/TMainFrm.h"
#include "gui/sites/SiteBuilderPage.h"
#include "gui/submit/SitesPage.h"
#include "support/EditRows.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <filesystem>
#include <functional>
#include <memory>

using namespace postrix;
using test::Child;
using test::Items;

namespace {

namespace fs = std::filesystem;

constexpr const char* kApp = "WidgetPro";
constexpr const char* kCompany = "Acme Software";

// Fills in what the grid's Type column is made from. By the rows expected below, type 1 reads
// "Free" and 2 "All", while system 1 reads "32", 2 "16" and 3 "16-32"; so (2, 3) becomes "All
// 16-32".
SiteDefinition Site(std::string name, int type, int system) {
    SiteDefinition s;
    s.name = std::move(name);
    s.SITE_TYPE = type;
    s.SITE_SYSTEM = system;
    return s;
}

// Sites of each kind and system, every channel, both category lists; "Bravo Missing" is listed without
// a profile file, so it has no row while it still takes a place in the library's list.
void SeedLibrary(const fs::path& root) {
    SiteDefinition alpha = Site("Alpha Files", 2, 3);
    alpha.SITES_WEB_URL = "https://alphafiles.example/submit.html";
    alpha.USE_HTTP_POST = true;
    alpha.USE_CAT1 = true;
    alpha.Categories1 = {"1\">Games", "2\">Utilities", "Plain Label"};
    alpha.USE_CAT2 = true;
    alpha.Categories2 = {"7\">Tools", "8\">Editors"};
    // The one site that takes FTP uploads and also accepts the test application, which is what the
    // "ftp only" case depends on. It has no web address, so opening its page must end in a
    // message.
    SiteDefinition charlie = Site("Charlie FTP", 2, 1);
    charlie.USE_FTP_UPLOAD = true;
    charlie.USE_ZIP_FILE = true;
    SiteDefinition delta = Site("Delta Free", 1, 3);
    delta.USE_EMAIL = true;
    delta.SITES_WEB_URL = "https://deltafree.example/";
    SiteDefinition echo = Site("Echo Sixteen", 2, 2);
    // Takes FTP uploads as Charlie does, but is for 16-bit programs, so it shows that a bulk
    // change to "Post" still respects what a site accepts.
    echo.USE_FTP_UPLOAD = true;
    // Uses its first list, but has no category file.
    SiteDefinition foxtrot = Site("foxtrot mail", 2, 3);
    foxtrot.USE_HTTP_POST = true;
    foxtrot.USE_EMAIL = true;
    // With the flag set and no categories given, the cell reads "NOT SET!" while its combo box
    // stays empty and disabled.
    foxtrot.USE_CAT1 = true;

    // The two name lists decide the order of the rows, the second following the first. A name
    // without a definition among the last argument's entries, here "Bravo Missing", gets no
    // profile.
    test::WriteSiteLibrary(root, {"Alpha Files", "Bravo Missing", "Charlie FTP", "Delta Free"},
                           {"Echo Sixteen", "foxtrot mail"}, {alpha, charlie, delta, echo, foxtrot});
}

// A company and an application for Windows 95/98 that is shareware: the "Free" site and the 16-bit site
// refuse it.
void SeedCatalogue(const fs::path& root, const std::vector<std::string>& apps) {
    TGWide const gwide(root);
    // The folders have to exist before the company and application records are written into them.
    gwide.CreateDirectories();
    CompanyRecord company;
    company.conname = "Jane Doe";
    WriteCompanyRecord(gwide, kCompany, company);
    SaveCompanyList(gwide, {kCompany});
    for (auto const& name : apps) {
        // The applications differ in name alone, so a freshly built site list has the same "Y" and
        // "N" cells for each of them.
        AppRecord app;
        app.company = kCompany;
        app.version = "2.1";
        app.platforms = "Windows 95/98";
        app.status = "Shareware";
        WriteAppRecord(gwide, name, app);
    }
    gwide.SaveAppList(apps);
}

// What an earlier session stored, in the program's own byte format (Windows-1252, 0xB1 between fields):
// a stored Update, categories, a date, a "Y" on a site that refuses the application, and a site that has
// left the library.
const std::string kStoredChoices = "Alpha Files\xB1Update\xB1Retired\xB1"
                                   "Editors\xB1"
                                   "01/02/2003\xB1N\r\n"
                                   "Charlie FTP\xB1New\xB1N/A\xB1N/A\xB1Unknown\xB1N\r\n"
                                   "Delta Free\xB1New\xB1N/A\xB1N/A\xB1Unknown\xB1Y\r\n"
                                   "Echo Sixteen\xB1New\xB1N/A\xB1N/A\xB1Unknown\xB1N\r\n"
                                   "foxtrot mail\xB1New\xB1NOT SET!\xB1N/A\xB1Unknown\xB1Y\r\n"
                                   "Gone Site\xB1New\xB1N/A\xB1N/A\xB1Unknown\xB1Y\r\n";

std::string ReadBytes(const fs::path& file) {
    // A missing file reads as the text "<missing>", so a comparison of the contents fails with a
    // readable message instead of an access to an empty optional.
    return ReadFileBytes(file).value_or("<missing>");
}

class FixedClock : public Clock {
public:
    // Returns one fixed moment, so a date the page writes can be compared with a date the test
    // works out afterwards, whatever day the test runs on.
    LocalDateTime Now() const override { return {2024, 3, 9, 14, 30, 5, 0}; }
};

// Every column of the grid is at least as wide as its caption and each of its cells needs.
void ExpectColumnsWhole(const QTableView& grid) {
    // Lets pending layout and resize events run first; otherwise the widths measured could be
    // those from before the last change.
    QApplication::processEvents();
    QHeaderView const& header = *grid.horizontalHeader();
    for (int c = 0; c < grid.model()->columnCount(); ++c) {
        // A failed check returns from this function alone. Qt Test still records the failure, but
        // the calling test goes on with its next statement.
        QVERIFY2(header.sectionSize(c) >= header.sectionSizeHint(c), qPrintable(QString::number(c)));
        for (int r = 0; r < grid.model()->rowCount(); ++r) {
            QModelIndex const cell = grid.model()->index(r, c);
            // Asks the view for the width the cell needs, so font, margins and delegate are
            // counted in, and reports the text of the cell that does not fit.
            QVERIFY2(header.sectionSize(c) >= grid.sizeHintForIndex(cell).width(),
                     qPrintable(cell.data().toString()));
        }
    }
}

// Says what the workspace holds before the window opens: Stored writes kStoredChoices as the
// application's file, None leaves the file out so that the page has to build the list itself.
enum class Choices { Stored, None };

// The main window over the seeded workspace, its Sites page in front.
struct Fixture : test::MainWindowFixture<> {
    // The page keeps using this clock after SetClock. The window lives in the base, whose members
    // are destroyed after those of this struct, so the destructor has to reset the window
    // explicitly.
    FixedClock clock;
    // This pointer and the next lead into the open window. Open sets them and Close clears them,
    // so a test that closes the window must call Open before it uses either again.
    Session* session = nullptr;
    gui::SitesPage* page = nullptr;

    explicit Fixture(Choices choices = Choices::Stored, const std::vector<std::string>& apps = {kApp}) {
        // The files have to be complete before Open, because the window reads the workspace while
        // it is being opened; something written later is not part of what the page was filled
        // from.
        SeedLibrary(root.path());
        SeedCatalogue(root.path(), apps);
        if (choices == Choices::Stored) {
            WriteFileAtomically(ChoicesFile(), kStoredChoices);
        }
        Open();
        OpenSites();
    }
    // The window goes before the clock it was given.
    ~Fixture() { window.reset(); }
    // A copy would hold session and page pointers into the other fixture's window, so copying is
    // ruled out.
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    // Serves both for the first start and for a restart after Close. The session and the page are
    // looked up anew because they belong to the new window, and the clock is handed over before
    // the window shows.
    void Open() {
        window = OpenWindow();
        session = &window->session();
        page = &Child<gui::SitesPage>(*window, "SitesPage");
        page->SetClock(clock);
        ShowWindow();
    }

    // The window's close box with its questions; a closed window is gone, as at the program's end.
    bool Close() {
        // close() returns false when the window refuses to close, for instance after a cancelled
        // question. The window and both pointers then stay valid and the test can carry on with
        // them.
        if (!window->close()) {
            return false;
        }
        window.reset();
        session = nullptr;
        page = nullptr;
        return true;
    }

    QTabWidget& Pages() const { return Child<QTabWidget>(*window, "PageControl1"); }
    void ClickTab(int index) const { test::ClickTab(Pages(), index); }
    // Tab 1 holds the Sites page and tab 0 the application's own page, which
    // choosingAnApplicationClearsTheMark uses.
    void OpenSites() const { ClickTab(1); }

    // Searches below the Sites page by object name. Widgets elsewhere in the window, such as
    // "AppName" or "EB_SiteNameCombo", have to be looked up with Child on the window itself.
    template <typename T> T& C(const char* name) const { return Child<T>(*page, QString::fromLatin1(name)); }
    QTableView& Grid() const { return C<QTableView>("SiteGrid"); }
    // Goes through QAbstractButton, so the same call works for push buttons, tool buttons, radio
    // buttons and check boxes. The click is a mouse event and not a call of the slot, so the
    // button's own handling takes part.
    void Click(const char* button) const { QTest::mouseClick(&C<QAbstractButton>(button), Qt::LeftButton); }

    // Names the file of kApp, whichever application is current; a test with a second application
    // spells out that file's path itself.
    fs::path ChoicesFile() const { return root.path() / "data" / (std::string(kApp) + "_SITES.dat"); }

    // Reads the display text from the model, so a cell can be checked even when it is scrolled out
    // of view.
    QString Cell(int row, int column) const { return Grid().model()->index(row, column).data().toString(); }
    QStringList Row(int row) const {
        QStringList cells;
        for (int c = 0; c < Grid().model()->columnCount(); ++c) {
            cells << Cell(row, c);
        }
        return cells;
    }
    QStringList Column(int column) const {
        QStringList cells;
        for (int r = 0; r < Grid().model()->rowCount(); ++r) {
            cells << Cell(r, column);
        }
        return cells;
    }

    int SelectedRow() const {
        // Gives -1 both when nothing is selected and when several rows are, so a comparison with a
        // row number also proves that the selection is a single row.
        QModelIndexList const rows = Grid().selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.front().row() : -1;
    }

    // A click on the row's first cell, as the user picks a row.
    void SelectRow(int row) const {
        QTableView& grid = Grid();
        // visualRect is in the viewport's coordinates, hence the click on the viewport and not on
        // the grid. The row has to be scrolled into view, or the click misses it.
        QRect const cell = grid.visualRect(grid.model()->index(row, 0));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        // Confirms that the click arrived, so that a later failure is not mistaken for a fault in
        // the page. As in other helpers, a failure here leaves the helper and not the test.
        QCOMPARE(SelectedRow(), row);
    }
    // A double click as the window system delivers it: press, release, double click, release.
    void DoubleClickRow(int row) const {
        QTableView& grid = Grid();
        test::DoubleClickAt(*grid.viewport(), grid.visualRect(grid.model()->index(row, 0)).center());
    }

    // Opens the grid's menu over the selected row; the menu stays open for the caller.
    QMenu& OpenMenu() const {
        QTableView& grid = Grid();
        // The menu opens at the current cell, so a row has to be current before this is called;
        // SelectRow sees to that.
        QPoint const at = grid.visualRect(grid.currentIndex()).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid.viewport()->mapToGlobal(at));
        // sendEvent returns once the event is handled, so the page has to open its menu without
        // waiting for a choice. A menu that blocked here would keep the next line from running.
        QApplication::sendEvent(grid.viewport(), &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            // Ends the whole test program, since a function that returns a reference has nothing
            // to give back when no menu is open.
            qFatal("the grid's menu did not open");
        }
        return *menu;
    }
    QStringList MenuTexts() const {
        QMenu& menu = OpenMenu();
        QStringList texts;
        for (QAction const* action : menu.actions()) {
            // Separators have no text of their own and are written as "-", so their place in the
            // menu is compared too.
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        // Closes the menu again without a choice, so the next click reaches the grid and not a
        // popup that is still open.
        menu.close();
        return texts;
    }
    // Clicks the menu item of that name.
    void ChooseFromMenu(const char* item) const {
        QMenu& menu = OpenMenu();
        // The action is found by its object name because its caption changes with the row. The
        // check that the open menu contains it ensures that the click below has an entry to land
        // on.
        auto* action = page->findChild<QAction*>(QString::fromLatin1(item));
        QVERIFY2(action != nullptr && menu.actions().contains(action), item);
        // Clicks the middle of the entry's rectangle, so the command runs the way it does for a
        // user and the menu closes with it.
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
    }

    // Opens the combo's list and picks the entry with the keyboard, as a user chooses a category.
    void Choose(const char* combo_name, const QString& text) const {
        test::PickFromList(C<QComboBox>(combo_name), text);
    }
};

// The button colour of a category box that is closed to the user; one that can be used is white.
const QColor kSilver(192, 192, 192);

} // namespace

class TestSitesPage : public QObject {
    Q_OBJECT

private slots:
    void aNewApplicationGetsARowPerSiteWithAProfile() {
        Fixture f(Choices::None);
        // The cells follow the grid's captions: Site, Type, Submit, Category1, Category2, H, F, Z,
        // E, Last Post, P. The last one starts as "Y" where the site accepts the application:
        // Delta takes freeware and Echo 16-bit programs, so both begin with "N".
        QList<QStringList> const expected = {
            {"Alpha Files", "All 16-32", "New", "NOT SET!", "NOT SET!", "Y", "N", "N", "N", "Unknown", "Y"},
            {"Charlie FTP", "All 32", "New", "N/A", "N/A", "N", "Y", "Y", "N", "Unknown", "Y"},
            {"Delta Free", "Free 16-32", "New", "N/A", "N/A", "N", "N", "N", "Y", "Unknown", "N"},
            {"Echo Sixteen", "All 16", "New", "N/A", "N/A", "N", "Y", "N", "N", "Unknown", "N"},
            {"foxtrot mail", "All 16-32", "New", "NOT SET!", "N/A", "Y", "N", "N", "Y", "Unknown", "Y"},
        };
        // The library names six sites but five have a profile, so the count also shows that "Bravo
        // Missing" gets no row.
        QCOMPARE(f.Grid().model()->rowCount(), expected.size());
        for (int r = 0; r < expected.size(); ++r) {
            QCOMPARE(f.Row(r), expected[r]);
        }
        QCOMPARE(f.C<QLabel>("SiteGridCountLbl").text(), QStringLiteral("5"));
        // Counts the "Y" cells of the last column: Alpha, Charlie and foxtrot.
        QCOMPARE(f.C<QLabel>("TotalToPostLbl").text(), QStringLiteral("3"));
        // The rebuild stored every row at once and left the first one selected, in the editor.
        QVERIFY(fs::exists(f.ChoicesFile()));
        QCOMPARE(f.SelectedRow(), 0);
        QVERIFY(f.C<QRadioButton>("SubmitNewRadio").isChecked());
        QVERIFY(f.C<QCheckBox>("DoPostCheckBox").isChecked());
        QVERIFY(f.Grid().hasFocus());
        // Building the list for the first time is silent: no question and no message.
        QVERIFY(f.prompts.log.empty());
    }

    void storedChoicesAreMergedIntoTheRows() {
        Fixture f;
        // "Retired" is no longer among the site's categories, yet the cell keeps it. Merging takes
        // the stored text as it is and does not check it against the list.
        QCOMPARE(f.Row(0), (QStringList{"Alpha Files", "All 16-32", "Update", "Retired", "Editors", "Y", "N",
                                        "N", "N", "01/02/2003", "N"}));
        // The stored "Y" of a site that refuses the application is "N".
        QCOMPARE(f.Column(10), (QStringList{"N", "N", "N", "N", "Y"}));
        // Only foxtrot's "Y" is left: Alpha, Charlie and Echo were stored with "N", and Delta's
        // stored "Y" was turned down.
        QCOMPARE(f.C<QLabel>("TotalToPostLbl").text(), QStringLiteral("1"));
        // The site that left the library left the file too.
        QCOMPARE(ReadBytes(f.ChoicesFile()).find("Gone Site"), std::string::npos);
    }

    void columnsHaveTheirCaptionsAndAlignments() {
        Fixture f;
        struct Column {
            const char* caption;
            Qt::Alignment horizontal;
        };
        auto const left = Qt::AlignLeft;
        auto const centre = Qt::AlignHCenter;
        std::vector<Column> const columns = {
            {"Site", left},        {"Type", left},      {"Submit", left}, {"Category1", left},
            {"Category2", centre}, {"H", centre},       {"F", centre},    {"Z", centre},
            {"E", centre},         {"Last Post", left}, {"P", centre},
        };
        QAbstractItemModel const& model = *f.Grid().model();
        // Compared before the loop, which uses the model's column number as an index into the
        // expected columns.
        QCOMPARE(model.columnCount(), static_cast<int>(columns.size()));
        for (int c = 0; c < model.columnCount(); ++c) {
            Column const& expected = columns[static_cast<std::size_t>(c)];
            QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), QString::fromLatin1(expected.caption));
            auto const cell = model.index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
            // The model's alignment may hold a vertical part as well; the mask leaves the
            // horizontal part, which is what the table above lists.
            QCOMPARE(cell & Qt::AlignHorizontal_Mask, expected.horizontal);
            auto const heading =
                model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
            QCOMPARE(heading & Qt::AlignHorizontal_Mask, expected.horizontal);
        }
    }

    // The one-letter headings say what they mean when the mouse rests on them, and so do their cells.
    void oneLetterColumnsExplainThemselves() {
        Fixture f;
        std::vector<QString> const tips{
            "",
            "",
            "",
            "",
            "",
            "H: the site takes a web form post (HTTP)",
            "F: the program is uploaded to the site by FTP",
            "Z: the FTP upload is the program zipped",
            "E: the site takes its submission by e-mail",
            "",
            "P: Y posts to the site in the next run, N passes it over",
        };
        QTableView& grid = f.Grid();
        QHeaderView& header = *grid.horizontalHeader();
        QCOMPARE(grid.model()->columnCount(), static_cast<int>(tips.size()));
        for (int c = 0; c < grid.model()->columnCount(); ++c) {
            QString const& tip = tips[static_cast<std::size_t>(c)];
            QString const what = grid.model()->headerData(c, Qt::Horizontal).toString();
            QCOMPARE(grid.model()->index(1, c).data(Qt::ToolTipRole).toString(), tip);
            // The tip the user sees over the heading.
            QToolTip::hideText();
            QTRY_VERIFY(!QToolTip::isVisible());
            QPoint const at(header.sectionViewportPosition(c) + header.sectionSize(c) / 2,
                            header.height() / 2);
            QHelpEvent event(QEvent::ToolTip, at, header.viewport()->mapToGlobal(at));
            QApplication::sendEvent(header.viewport(), &event);
            if (tip.isEmpty()) {
                QVERIFY2(!QToolTip::isVisible(), qPrintable(what));
            } else {
                QTRY_VERIFY2(QToolTip::isVisible(), qPrintable(what));
                QCOMPARE(QToolTip::text(), tip);
            }
        }
        QToolTip::hideText();
    }

    // Space flips Post on every selected row: a row whose site refuses the application stays unmarked, the
    // refusal is told once, and the totals follow. Ctrl+Space still picks rows in or out of the selection.
    void spaceFlipsPostOnTheSelectedRows() {
        Fixture f;
        QTableView& grid = f.Grid();
        auto const& total = f.C<QLabel>("TotalToPostLbl");
        QCOMPARE(f.Column(10), (QStringList{"N", "N", "N", "N", "Y"}));
        QCOMPARE(total.text(), QStringLiteral("1"));
        auto select = [&](int first, int last) {
            f.SelectRow(first);
            QTableView& g = f.Grid();
            QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                              g.visualRect(g.model()->index(last, 0)).center());
            QCOMPARE(g.selectionModel()->selectedRows().size(), last - first + 1);
        };
        std::string const refusal = "message:Cannot change post to yes. Applications \"Platform\" or "
                                    "\"Status\" is not compatible with engines settings!";
        struct Step {
            const char* what;
            int first, last;
            QStringList posts;
            QString total;
            std::vector<std::string> log;
        };
        std::vector<Step> const steps{
            {"Charlie and Delta Free: only Charlie takes the application",
             1,
             2,
             {"N", "Y", "N", "N", "Y"},
             "2",
             {"beep", refusal}},
            {"Charlie marked with two refusing sites: unmarked, nothing to refuse",
             1,
             3,
             {"N", "N", "N", "N", "Y"},
             "1",
             {}},
            {"every row: the two refusing sites told once",
             0,
             4,
             {"Y", "Y", "N", "N", "Y"},
             "3",
             {"beep", refusal}},
            {"every compatible row marked: all unmarked", 0, 4, {"N", "N", "N", "N", "N"}, "0", {}},
            {"one row on its own", 4, 4, {"N", "N", "N", "N", "Y"}, "1", {}},
        };
        for (auto const& step : steps) {
            select(step.first, step.last);
            f.prompts.log.clear();
            QTest::keyClick(&grid, Qt::Key_Space);
            QCOMPARE(f.Column(10), step.posts);
            QCOMPARE(total.text(), step.total);
            QCOMPARE(f.prompts.log, step.log);
            QVERIFY2(grid.hasFocus(), step.what);
            // The editor shows the row the user came to last.
            QCOMPARE(f.C<QCheckBox>("DoPostCheckBox").isChecked(), step.posts[step.last] == "Y");
        }
        QVERIFY(f.session->selection.changed());

        select(0, 1);
        QTest::keyClick(&grid, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(grid.selectionModel()->selectedRows().size(), 1);
        QCOMPARE(f.Column(10), (QStringList{"N", "N", "N", "N", "Y"}));
    }

    // The other columns fit their cells; the Site column takes the rest of the grid's width as the window
    // grows, and no less than its longest name when the window is small.
    void theSiteColumnGrowsWithTheWindow() {
        Fixture f;
        QTableView& grid = f.Grid();
        QHeaderView& header = *grid.horizontalHeader();
        auto widths = [&] {
            QApplication::processEvents();
            QList<int> sizes;
            for (int c = 0; c < header.count(); ++c) {
                sizes << header.sectionSize(c);
            }
            return sizes;
        };
        f.window->resize(f.window->minimumSize());
        QTRY_COMPARE(f.window->size(), f.window->minimumSize());
        ExpectColumnsWhole(grid);
        QList<int> const small = widths();
        f.window->resize(1280, 800);
        QTRY_COMPARE(f.window->size(), QSize(1280, 800));
        QList<int> const large = widths();
        QVERIFY2(large[0] > small[0] + 200, qPrintable(QString("%1 -> %2").arg(small[0]).arg(large[0])));
        QCOMPARE(large.mid(1), small.mid(1));
        QCOMPARE(header.length(), grid.viewport()->width());
        QVERIFY(!grid.horizontalScrollBar()->isVisible());
        ExpectColumnsWhole(grid);
    }

    // A column is as wide as its caption and its longest cell, also after an edit makes a cell longer.
    void columnsShowTheirLongestCellWhole() {
        Fixture f;
        ExpectColumnsWhole(f.Grid());
        f.Choose("CatCombo1", "Plain Label");
        ExpectColumnsWhole(f.Grid());
        test::EditRows(f.session->selection,
                       [](auto& rows) { rows[1].Site = "A Site Name Much Longer Than Any Other"; });
        f.page->ShowRows();
        ExpectColumnsWhole(f.Grid());
    }

    // A category still to be chosen shows "NOT SET!" in its editor with none of the site's categories
    // picked; picking one sets the cell.
    void aCategoryNotSetShowsSoInTheEditor() {
        Fixture f(Choices::None);
        // Row 0 is already selected when the page opens. Leaving it and coming back makes the page
        // fill its editor again instead of showing what was left from the start.
        f.SelectRow(1);
        f.SelectRow(0); // Alpha Files: both lists, neither chosen
        for (auto const* name : {"CatCombo1", "CatCombo2"}) {
            auto const& combo = f.C<QComboBox>(name);
            QVERIFY(combo.isEnabled());
            // Index -1 means no entry is picked; "NOT SET!" is the placeholder and not an item, so
            // it cannot be chosen from the list.
            QCOMPARE(combo.currentIndex(), -1);
            QCOMPARE(combo.placeholderText(), QStringLiteral("NOT SET!"));
        }
        QCOMPARE(f.Cell(0, 3), QStringLiteral("NOT SET!"));
        f.Choose("CatCombo1", "Utilities");
        QCOMPARE(f.Cell(0, 3), QStringLiteral("Utilities"));
        QCOMPARE(f.C<QComboBox>("CatCombo1").currentText(), QStringLiteral("Utilities"));
        // The two categories are independent: choosing the first must leave the second unset in
        // the editor and, below, in the cell.
        QCOMPARE(f.C<QComboBox>("CatCombo2").currentIndex(), -1);
        QCOMPARE(f.Cell(0, 4), QStringLiteral("NOT SET!"));
    }

    void theGridIsAReadOnlyListOfWholeRows() {
        Fixture f;
        QTableView& grid = f.Grid();
        QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);
        // Several rows can be selected, for Space to flip their Post together.
        QCOMPARE(grid.selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!grid.verticalHeader()->isVisible());
        QCOMPARE(grid.palette().color(QPalette::Base), QColor(Qt::white));
        for (int c = 0; c < grid.model()->columnCount(); ++c) {
            QVERIFY(!(grid.model()->index(1, c).flags() & Qt::ItemIsEditable));
        }
        // Every row is one line high, whatever its text.
        int const height = grid.rowHeight(0);
        for (int r = 1; r < grid.model()->rowCount(); ++r) {
            QCOMPARE(grid.rowHeight(r), height);
        }
        QVERIFY(height < 2 * grid.fontMetrics().height());
        // A double click opens no editor: it asks for the site's web page.
        f.DoubleClickRow(1);
        QCOMPARE(f.Cell(1, 0), QStringLiteral("Charlie FTP"));
        QVERIFY(grid.findChildren<QLineEdit*>().isEmpty());
        QCOMPARE(f.prompts.log, std::vector<std::string>{"message:No URL defined for this site!"});
    }

    void controlsHaveTheirCaptionsAndHints_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        struct Row {
            const char *control, *kind, *caption, *hint;
        };
        for (auto const& r : std::initializer_list<Row>{
                 {"SiteGridCountCaption", "QLabel", "Current Available Sites:", ""},
                 {"TotalToPostCaption", "QLabel", "Total To Post:", ""},
                 {"UseGridLinesChk", "QCheckBox", "Use Grid Lines", ""},
                 {"DoPostCheckBox", "QCheckBox", "Submit to this software site as",
                  "Check this box if you want to submit the current application to this site."},
                 {"SubmitNewRadio", "QRadioButton", "a NEW first time submission",
                  "Select this if your are submitting your app to this site for the FIRST TIME"},
                 {"SubmitUpdateRadio", "QRadioButton", "an UPDATE to an Existing Listing",
                  "Select this if you have previously submitted this app to the selected site, and are "
                  "issuing an update."},
                 {"Cat1Label", "QLabel", "Primary Category:", ""},
                 {"Cat2Label", "QLabel", "Secondary Category:", ""},
                 {"CatCombo1", "QComboBox", "", "Select a category most appropriate for your application"},
                 {"CatCombo2", "QComboBox", "", "Select a category most appropriate for your application"},
                 {"SiteGridUpBtn", "QToolButton", "", ""},
                 {"SiteGridDownBtn", "QToolButton", "", ""},
                 {"AllToNewBtn", "QPushButton", "All \"New\"",
                  "Change Submit type for all sites to NEW SUBMISSION"},
                 {"AllToUpdateBtn", "QPushButton", "All \"Update\"",
                  "Change Submit type for all sites to UPDATE SUBMISSION"},
                 {"AllToPostBtn", "QPushButton", "All \"Post\"",
                  "Set post status to all sites as POST TO THIS SITE"},
                 {"AllToNoPostBtn", "QPushButton", "All \"No Post\"",
                  "Set post status to all sites as DO NOT POST TO THIS SITE"},
                 {"ftponly", "QPushButton", "FTP Only",
                  "This will set all FTP sites to Post, and all others to No Post."},
                 {"AppSiteGoUrlBtn", "QPushButton", "Web", "Go to the URL for the currently selected site."},
                 {"AppSiteChangeBtn", "QPushButton", "Save", "Save all changes made to the site list."},
             }) {
            QTest::newRow(r.control) << r.control << r.kind << r.caption << r.hint;
        }
    }

    void controlsHaveTheirCaptionsAndHints() {
        QFETCH(QString, control);
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        Fixture f;
        auto& widget = Child<QWidget>(*f.page, control);
        QCOMPARE(QString::fromLatin1(widget.metaObject()->className()), kind);
        QString text;
        if (auto const* button = qobject_cast<const QAbstractButton*>(&widget)) {
            text = button->text();
        } else if (auto const* label = qobject_cast<const QLabel*>(&widget)) {
            text = label->text();
        }
        QCOMPARE(postrix::test::Shown(text), caption);
        QCOMPARE(widget.toolTip(), hint);
    }

    void theRowEditorIsAGroupUnderTheGrid() {
        Fixture f;
        auto& group = f.C<QGroupBox>("RowEditorGroup");
        for (auto const* name : {"DoPostCheckBox", "SubmitNewRadio", "SubmitUpdateRadio", "Cat1Label",
                                 "CatCombo1", "Cat2Label", "CatCombo2", "SiteGridUpBtn", "SiteGridDownBtn"}) {
            QVERIFY2(group.isAncestorOf(&f.C<QWidget>(name)), name);
        }
        // geometry() is relative to a widget's parent, so this comparison has a meaning only while
        // the group and the grid share one.
        QVERIFY(group.geometry().top() > f.Grid().geometry().bottom());
        QCOMPARE(f.C<QToolButton>("SiteGridUpBtn").arrowType(), Qt::UpArrow);
        QCOMPARE(f.C<QToolButton>("SiteGridDownBtn").arrowType(), Qt::DownArrow);
        QVERIFY(!f.C<QComboBox>("CatCombo1").isEditable());
        QVERIFY(!f.C<QComboBox>("CatCombo2").isEditable());
        // The buttons stand in their order, left to right.
        int left = -1;
        for (auto const* name : {"AllToNewBtn", "AllToUpdateBtn", "AllToPostBtn", "AllToNoPostBtn", "ftponly",
                                 "AppSiteGoUrlBtn", "AppSiteChangeBtn"}) {
            // Positions are mapped to the page, which keeps them comparable even if the buttons
            // sit in different containers.
            int const x = f.C<QWidget>(name).mapTo(f.page, QPoint(0, 0)).x();
            QVERIFY2(x > left, name);
            left = x;
        }
    }

    void thePageFitsTheMainWindow() {
        Fixture f;
        QApplication::processEvents();
        for (QWidget const* w : f.page->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(f.page) || w->isWindow() || w->parentWidget() == nullptr) {
                continue;
            }
            QString const where = w->objectName() + " in " + w->parentWidget()->objectName();
            QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), qPrintable(where));
            if (auto const* button = qobject_cast<const QAbstractButton*>(w)) {
                int const text =
                    button->fontMetrics().horizontalAdvance(postrix::test::Shown(button->text()));
                QVERIFY2(
                    button->width() >= text + 8,
                    qPrintable(
                        where +
                        QString(" %1 %2 %3").arg(button->width()).arg(text).arg(button->sizeHint().width())));
            }
            if (auto const* label = qobject_cast<const QLabel*>(w)) {
                QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(where));
            }
        }
        // The header shows, and the last row can be scrolled into view.
        QTableView& grid = f.Grid();
        QVERIFY(grid.horizontalHeader()->isVisible());
        QVERIFY(grid.horizontalHeader()->height() >= grid.fontMetrics().height());
        QVERIFY(grid.height() >= 4 * grid.rowHeight(0));
        int const last = grid.model()->rowCount() - 1;
        grid.scrollTo(grid.model()->index(last, 0));
        QVERIFY(grid.viewport()->rect().contains(grid.visualRect(grid.model()->index(last, 0))));
    }

    void upAndDownWrapAround_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("to");
        // The five rows are numbered 0 to 4, so going up from 0 lands on 4 and going down from 4
        // lands on 0; the two plain rows check a step of one.
        QTest::newRow("up from the first row") << 0 << "SiteGridUpBtn" << 4;
        QTest::newRow("down from the last row") << 4 << "SiteGridDownBtn" << 0;
        QTest::newRow("up") << 3 << "SiteGridUpBtn" << 2;
        QTest::newRow("down") << 1 << "SiteGridDownBtn" << 2;
    }

    void upAndDownWrapAround() {
        QFETCH(int, from);
        QFETCH(QString, button);
        QFETCH(int, to);
        Fixture f;
        f.SelectRow(from);
        QStringList const before = f.Column(0);
        f.Click(button.toLatin1().constData());
        QCOMPARE(f.SelectedRow(), to);
        QVERIFY(f.Grid().hasFocus());
        QCOMPARE(f.Column(0), before); // rows are never reordered
        // The editor shows the row moved to.
        QCOMPARE(f.C<QCheckBox>("DoPostCheckBox").isChecked(), f.Cell(to, 10) == "Y");
        QVERIFY(!f.session->selection.changed());
    }

    void theEditorShowsTheSelectedRow_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<bool>("post");
        QTest::addColumn<QStringList>("categories1");
        QTest::addColumn<QString>("shown1");
        QTest::addColumn<QStringList>("categories2");
        QTest::addColumn<QString>("shown2");
        QTest::newRow("both lists, a stored category the file lost")
            << 0 << false << false << QStringList{"Games", "Utilities", "Plain Label"} << "Games"
            << QStringList{"Tools", "Editors"} << "Editors";
        QTest::newRow("no lists") << 1 << true << false << QStringList{} << "" << QStringList{} << "";
        QTest::newRow("first list without its file")
            << 4 << true << true << QStringList{} << "" << QStringList{} << "";
    }

    void theEditorShowsTheSelectedRow() {
        QFETCH(int, row);
        QFETCH(bool, isNew);
        QFETCH(bool, post);
        QFETCH(QStringList, categories1);
        QFETCH(QString, shown1);
        QFETCH(QStringList, categories2);
        QFETCH(QString, shown2);
        Fixture f;
        f.SelectRow(2); // from another row, so every control is shown again
        f.SelectRow(row);
        QCOMPARE(f.C<QRadioButton>("SubmitNewRadio").isChecked(), isNew);
        QCOMPARE(f.C<QRadioButton>("SubmitUpdateRadio").isChecked(), !isNew);
        QCOMPARE(f.C<QCheckBox>("DoPostCheckBox").isChecked(), post);
        struct Combo {
            const char *label, *combo;
            QStringList items;
            QString shown;
        };
        for (auto const& c : {Combo{"Cat1Label", "CatCombo1", categories1, shown1},
                              Combo{"Cat2Label", "CatCombo2", categories2, shown2}}) {
            auto& combo = f.C<QComboBox>(c.combo);
            bool const open = !c.items.isEmpty();
            QCOMPARE(Items(combo), c.items);
            QCOMPARE(combo.currentText(), c.shown);
            QCOMPARE(combo.isEnabled(), open);
            QCOMPARE(f.C<QLabel>(c.label).isEnabled(), open);
            QCOMPARE(combo.palette().color(QPalette::Button), open ? QColor(Qt::white) : kSilver);
        }
        // Showing a row leaves its cells as they were.
        QCOMPARE(f.Cell(0, 3), QStringLiteral("Retired"));
        QVERIFY(!f.session->selection.changed());
    }

    void choosingACategorySetsTheCell() {
        Fixture f;
        f.Choose("CatCombo1", "Plain Label");
        QCOMPARE(f.Cell(0, 3), QStringLiteral("Plain Label"));
        QCOMPARE(f.session->selection.rows()[0].Category1, std::string("Plain Label"));
        QVERIFY(f.session->selection.changed());
        QCOMPARE(f.C<QComboBox>("CatCombo1").currentText(), QStringLiteral("Plain Label"));
        QVERIFY(f.Grid().hasFocus());

        f.Choose("CatCombo2", "Tools");
        QCOMPARE(f.Cell(0, 4), QStringLiteral("Tools"));

        // Typing picks nothing: a category comes from the list only.
        auto& combo = f.C<QComboBox>("CatCombo1");
        combo.setFocus();
        QTest::keyClicks(&combo, "GU");
        QCOMPARE(combo.currentText(), QStringLiteral("Plain Label"));
        QCOMPARE(f.Cell(0, 3), QStringLiteral("Plain Label"));
    }

    void theSubmitRadiosSetTheCell() {
        Fixture f;
        f.SelectRow(1);
        f.Click("SubmitUpdateRadio");
        QCOMPARE(f.Cell(1, 2), QStringLiteral("Update"));
        QVERIFY(f.Grid().hasFocus());
        f.Click("SubmitNewRadio");
        QCOMPARE(f.Cell(1, 2), QStringLiteral("New"));
        // Not a change worth a save question.
        QVERIFY(!f.session->selection.changed());
    }

    void thePostBoxRefusesASiteThatRefusesTheApplication() {
        Fixture f;
        f.SelectRow(2); // "Delta Free" takes freeware only
        f.Click("DoPostCheckBox");
        QCOMPARE(f.prompts.log, (std::vector<std::string>{
                                    "beep", "message:Cannot change post to yes. Applications \"Platform\" or "
                                            "\"Status\" is not compatible with engines settings!"}));
        QVERIFY(!f.C<QCheckBox>("DoPostCheckBox").isChecked());
        QCOMPARE(f.Cell(2, 10), QStringLiteral("N"));
        QCOMPARE(f.C<QLabel>("TotalToPostLbl").text(), QStringLiteral("1"));
        QVERIFY(!f.session->selection.changed());

        f.prompts.log.clear();
        f.SelectRow(1);
        f.Click("DoPostCheckBox");
        QCOMPARE(f.Cell(1, 10), QStringLiteral("Y"));
        QCOMPARE(f.C<QLabel>("TotalToPostLbl").text(), QStringLiteral("2"));
        QVERIFY(f.session->selection.changed());
        QVERIFY(f.Grid().hasFocus());
        f.Click("DoPostCheckBox");
        QCOMPARE(f.Cell(1, 10), QStringLiteral("N"));
        QCOMPARE(f.C<QLabel>("TotalToPostLbl").text(), QStringLiteral("1"));
        QVERIFY(f.prompts.log.empty());
    }

    void bulkButtonsAskFirst_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("submit");
        QTest::addColumn<QStringList>("post");
        QTest::addColumn<QString>("total");
        // What kStoredChoices leaves in the Submit and P columns once it is merged. Cases that do
        // not touch a column, or are answered with No, expect these lists again.
        QStringList const stored_submit{"Update", "New", "New", "New", "New"};
        QStringList const stored_post{"N", "N", "N", "N", "Y"};
        struct Row {
            const char* name;
            const char* button;
            bool yes;
            const char* question;
            QStringList submit, post;
            const char* total;
        };
        // "All post" gives three, as Delta and Echo refuse the application. "Ftp only" gives one:
        // Charlie becomes "Y", Echo takes FTP but refuses the 16-bit mismatch, and foxtrot loses
        // its stored "Y" because it takes no FTP upload.
        for (auto const& r : std::initializer_list<Row>{
                 {"all new",
                  "AllToNewBtn",
                  true,
                  "Sure you want to change all to \"New\"?",
                  {"New", "New", "New", "New", "New"},
                  stored_post,
                  "1"},
                 {"all update",
                  "AllToUpdateBtn",
                  true,
                  "Sure you want to change all to \"Update\"?",
                  {"Update", "Update", "Update", "Update", "Update"},
                  stored_post,
                  "1"},
                 {"all post leaves refusing sites out",
                  "AllToPostBtn",
                  true,
                  "Sure you want to change all to \"Post\"?",
                  stored_submit,
                  {"Y", "Y", "N", "N", "Y"},
                  "3"},
                 {"all no post",
                  "AllToNoPostBtn",
                  true,
                  "Sure you want to change all to \"No Post\"?",
                  stored_submit,
                  {"N", "N", "N", "N", "N"},
                  "0"},
                 {"ftp only",
                  "ftponly",
                  true,
                  "Are you sure you want to set all to No Post except FTP sites?",
                  stored_submit,
                  {"N", "Y", "N", "N", "N"},
                  "1"},
                 {"no to all new", "AllToNewBtn", false, "Sure you want to change all to \"New\"?",
                  stored_submit, stored_post, "1"},
                 {"no to all post", "AllToPostBtn", false, "Sure you want to change all to \"Post\"?",
                  stored_submit, stored_post, "1"},
                 {"no to ftp only", "ftponly", false,
                  "Are you sure you want to set all to No Post except FTP sites?", stored_submit, stored_post,
                  "1"},
             }) {
            QTest::newRow(r.name) << r.button << r.yes << r.question << r.submit << r.post << r.total;
        }
    }

    void bulkButtonsAskFirst() {
        QFETCH(QString, button);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        QFETCH(QStringList, submit);
        QFETCH(QStringList, post);
        QFETCH(QString, total);
        Fixture f;
        f.SelectRow(4);
        f.prompts.answers = {yes ? Answer::Yes : Answer::No};
        f.Click(button.toLatin1().constData());
        QCOMPARE(f.prompts.log, std::vector<std::string>{"ask:" + question.toStdString()});
        QCOMPARE(f.Column(2), submit);
        QCOMPARE(f.Column(10), post);
        QCOMPARE(f.C<QLabel>("TotalToPostLbl").text(), total);
        QCOMPARE(f.session->selection.changed(), yes);
        QVERIFY(f.Grid().hasFocus());
        // The editor follows the selected row's new cells.
        QCOMPARE(f.C<QCheckBox>("DoPostCheckBox").isChecked(), post[4] == "Y");
        QCOMPARE(f.C<QRadioButton>("SubmitNewRadio").isChecked(), submit[4] == "New");
    }

    void contextMenuCaptionsFollowTheRow_data() {
        QTest::addColumn<int>("row");
        // A caption offers the opposite of the row's present state: a row with "N" offers YES, one
        // marked "Update" offers NEW, and one with a date offers Unknown.
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("update, no post, a date")
            << 0
            << QStringList{"Set Post To YES",      "Set as Post NEW", "Set Last Post Date To Unknown", "-",
                           "View in Site Builder", "Go To Sites URL"};
        QTest::newRow("new, post, no date")
            << 4
            << QStringList{"Set Post To NO",       "Set as Post UPDATE", "Set Last Post Date To NOW", "-",
                           "View in Site Builder", "Go To Sites URL"};
        QTest::newRow("new, no post, no date")
            << 1
            << QStringList{"Set Post To YES",      "Set as Post UPDATE", "Set Last Post Date To NOW", "-",
                           "View in Site Builder", "Go To Sites URL"};
    }

    void contextMenuCaptionsFollowTheRow() {
        QFETCH(int, row);
        QFETCH(QStringList, texts);
        Fixture f;
        // Picks a row whose state differs from the one under test, so captions left over from the
        // earlier menu would be noticed.
        f.SelectRow(row == 4 ? 0 : 4); // the captions of another row first
        // The texts are thrown away; the call is there to open the menu once and so put the other
        // row's captions in place.
        f.MenuTexts();
        f.SelectRow(row);
        QCOMPARE(f.MenuTexts(), texts);
        QVERIFY(f.page->findChild<QMenu*>(QStringLiteral("SiteGridPopupMenu")) != nullptr);
    }

    void contextMenuCommandsFlipTheRow() {
        Fixture f;
        f.SelectRow(4);
        f.ChooseFromMenu("SG_PopUp_AsPost");
        QCOMPARE(f.Cell(4, 2), QStringLiteral("Update"));
        QVERIFY(f.C<QRadioButton>("SubmitUpdateRadio").isChecked());
        QVERIFY(f.session->selection.changed());

        f.session->selection.ClearChanged();
        f.ChooseFromMenu("SG_PopUp_ToPost");
        QCOMPARE(f.Cell(4, 10), QStringLiteral("N"));
        QVERIFY(!f.C<QCheckBox>("DoPostCheckBox").isChecked());
        QCOMPARE(f.C<QLabel>("TotalToPostLbl").text(), QStringLiteral("0"));
        QVERIFY(f.session->selection.changed());

        f.session->selection.ClearChanged();
        f.ChooseFromMenu("SG_PopUp_ChangePostDate");
        QCOMPARE(f.Cell(4, 9), QString::fromStdString(f.clock.ShortDateText(f.clock.Now())));
        QVERIFY(f.session->selection.changed());
        f.ChooseFromMenu("SG_PopUp_ChangePostDate");
        QCOMPARE(f.Cell(4, 9), QStringLiteral("Unknown"));
        QVERIFY(f.prompts.log.empty());

        // "Set Post To YES" on a site that refuses the application is refused as the box refuses it.
        f.SelectRow(3);
        f.ChooseFromMenu("SG_PopUp_ToPost");
        QCOMPARE(f.Cell(3, 10), QStringLiteral("N"));
        QVERIFY(!f.C<QCheckBox>("DoPostCheckBox").isChecked());
        QCOMPARE(f.prompts.log, (std::vector<std::string>{
                                    "beep", "message:Cannot change post to yes. Applications \"Platform\" or "
                                            "\"Status\" is not compatible with engines settings!"}));
    }

    void viewInSiteBuilderShowsTheRowsSite_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("byMenu");
        QTest::addColumn<QString>("site");
        // "Bravo Missing" stands before "Charlie FTP" in the library without a row of its own.
        QTest::newRow("enter") << 1 << false << "Charlie FTP";
        // Echo comes from the second name list, so the step from row to site has to work across
        // both lists.
        QTest::newRow("menu") << 3 << true << "Echo Sixteen";
        QTest::newRow("the last row") << 4 << false << "foxtrot mail";
    }

    void viewInSiteBuilderShowsTheRowsSite() {
        QFETCH(int, row);
        QFETCH(bool, byMenu);
        QFETCH(QString, site);
        Fixture f;
        f.SelectRow(row);
        if (byMenu) {
            f.ChooseFromMenu("SG_PopUp_GoToSiteBuilder");
        } else {
            QTest::keyClick(&f.Grid(), Qt::Key_Return);
        }
        QCOMPARE(f.Pages().currentWidget()->objectName(), QStringLiteral("SiteBuilderSheet"));
        QCOMPARE(Child<QComboBox>(*f.window, "EB_SiteNameCombo").currentText(), site);
        QCOMPARE(QString::fromStdString(f.session->siteBuilder.site().name), site);
        QCOMPARE(f.session->siteBuilder.site().USE_FTP_UPLOAD, f.Cell(row, 6) == "Y");
        QVERIFY(f.prompts.log.empty());
    }

    void webOpensTheSitesPage() {
        Fixture f;
        f.Click("AppSiteGoUrlBtn");
        QCOMPARE(f.shell.opened, std::vector<std::string>{"https://alphafiles.example/submit.html"});

        f.SelectRow(2);
        f.ChooseFromMenu("SG_PopUp_GoToURL");
        QCOMPARE(f.shell.opened.back(), std::string("https://deltafree.example/"));

        f.DoubleClickRow(1);
        QCOMPARE(f.prompts.log, std::vector<std::string>{"message:No URL defined for this site!"});
        QCOMPARE(f.shell.opened.size(), std::size_t{2});
        QVERIFY(!f.session->selection.changed());

        // With no browser to start, the user is told the address to open.
        f.shell.opens = false;
        f.SelectRow(2);
        f.Click("AppSiteGoUrlBtn");
        QCOMPARE(f.prompts.log.back(),
                 std::string("message:Postrix could not start a web browser. Please open "
                             "this address yourself:\nhttps://deltafree.example/"));
    }

    void saveWritesTheChoicesWithTheSeparatorByte() {
        Fixture f;
        f.SelectRow(1);
        f.Click("DoPostCheckBox");
        f.Click("SubmitUpdateRadio");
        f.SelectRow(0);
        f.Choose("CatCombo1", "Utilities");
        QVERIFY(f.session->selection.changed());
        f.Click("AppSiteChangeBtn");
        QVERIFY(!f.session->selection.changed());
        QCOMPARE(ReadBytes(f.ChoicesFile()),
                 std::string("Alpha Files\xB1Update\xB1Utilities\xB1"
                             "Editors\xB1"
                             "01/02/2003\xB1N\r\n"
                             "Charlie FTP\xB1Update\xB1N/A\xB1N/A\xB1Unknown\xB1Y\r\n"
                             "Delta Free\xB1New\xB1N/A\xB1N/A\xB1Unknown\xB1N\r\n"
                             "Echo Sixteen\xB1New\xB1N/A\xB1N/A\xB1Unknown\xB1N\r\n"
                             "foxtrot mail\xB1New\xB1NOT SET!\xB1N/A\xB1Unknown\xB1Y\r\n"));
        QVERIFY(f.prompts.log.empty());
    }

    void selectionChangedMarksTheEditsNamed() {
        Fixture f;
        struct Case {
            const char* edit;
            int row;
            std::function<void()> act;
            bool marks;
        };
        std::vector<Case> const cases = {
            {"new radio", 1, [&] { f.Click("SubmitUpdateRadio"); }, false},
            {"update radio", 1, [&] { f.Click("SubmitNewRadio"); }, false},
            {"down", 1, [&] { f.Click("SiteGridDownBtn"); }, false},
            {"up", 1, [&] { f.Click("SiteGridUpBtn"); }, false},
            {"web", 0, [&] { f.Click("AppSiteGoUrlBtn"); }, false},
            {"refused post box", 2, [&] { f.Click("DoPostCheckBox"); }, false},
            {"post box", 1, [&] { f.Click("DoPostCheckBox"); }, true},
            {"category", 0, [&] { f.Choose("CatCombo2", "Tools"); }, true},
            {"bulk, no", 0,
             [&] {
                 f.prompts.answers = {Answer::No};
                 f.Click("AllToNewBtn");
             },
             false},
            {"bulk, yes", 0,
             [&] {
                 f.prompts.answers = {Answer::Yes};
                 f.Click("AllToNewBtn");
             },
             true},
            {"menu, as post", 1, [&] { f.ChooseFromMenu("SG_PopUp_AsPost"); }, true},
            {"menu, to post", 1, [&] { f.ChooseFromMenu("SG_PopUp_ToPost"); }, true},
            {"menu, post date", 1, [&] { f.ChooseFromMenu("SG_PopUp_ChangePostDate"); }, true},
        };
        for (auto const& c : cases) {
            f.SelectRow(c.row);
            f.session->selection.ClearChanged();
            c.act();
            QVERIFY2(f.session->selection.changed() == c.marks, c.edit);
        }
    }

    void choosingAnApplicationClearsTheMark() {
        Fixture f(Choices::Stored, {kApp, "GadgetLite"});
        f.SelectRow(1);
        f.Click("DoPostCheckBox");
        QVERIFY(f.session->selection.changed());
        f.ClickTab(0);
        auto& pick = Child<QComboBox>(*f.window, "AppName");
        pick.showPopup();
        pick.view()->setCurrentIndex(pick.view()->model()->index(1, 0));
        QTest::keyClick(pick.view(), Qt::Key_Return);
        QCOMPARE(QString::fromStdString(f.session->catalogue.appName()), QStringLiteral("GadgetLite"));
        QVERIFY(!f.session->selection.changed());
        // The new application's rows: its own file, built fresh.
        QVERIFY(fs::exists(f.root.path() / "data" / "GadgetLite_SITES.dat"));
        QCOMPARE(f.Column(10), (QStringList{"Y", "Y", "N", "N", "Y"}));
        QCOMPARE(f.C<QLabel>("TotalToPostLbl").text(), QStringLiteral("3"));
    }

    void useGridLinesIsStoredAloneAndShownAtTheNextStart() {
        Fixture f;
        SaveLineList(f.root.path() / "settings.dat",
                     {"[SETTINGS]", "SMTP=mail.acme.example", "UseGridLines=0", "ShowHints=1"});
        QVERIFY(!f.Grid().showGrid());
        f.Click("UseGridLinesChk");
        QVERIFY(f.Grid().showGrid());
        QCOMPARE(LoadLineList(f.root.path() / "settings.dat"),
                 (std::vector<std::string>{"[SETTINGS]", "SMTP=mail.acme.example", "UseGridLines=1",
                                           "ShowHints=1"}));
        QVERIFY(!f.session->selection.changed());

        QVERIFY(f.Close());
        f.Open();
        f.OpenSites();
        QVERIFY(f.C<QCheckBox>("UseGridLinesChk").isChecked());
        QVERIFY(f.Grid().showGrid());

        f.Click("UseGridLinesChk");
        QVERIFY(!f.Grid().showGrid());
        QCOMPARE(ProfileFile(f.root.path() / "settings.dat").ReadFlag("SETTINGS", "UseGridLines", true),
                 false);
    }

    void closingAsksToSaveTheChoicesAndARestartShowsThem() {
        Fixture f;
        f.SelectRow(1);
        f.Click("DoPostCheckBox");
        f.Click("SubmitUpdateRadio");
        f.SelectRow(0);
        f.Choose("CatCombo2", "Tools");
        // Keeps the texts of the cells by value, because the window and its model are gone after
        // Close.
        QList<QStringList> rows;
        for (int r = 0; r < 5; ++r) {
            rows << f.Row(r);
        }
        // The answer to the question on closing has to be queued first. With Yes the window writes
        // the choices before it goes.
        f.prompts.answers = {Answer::Yes};
        QVERIFY(f.Close());
        // The prompts belong to the fixture and outlive the window, so the question can still be
        // read after closing.
        QCOMPARE(f.prompts.log, std::vector<std::string>{"ask:Would you like to save Site Engine Info?"});

        f.prompts.log.clear();
        f.Open();
        f.OpenSites();
        for (int r = 0; r < 5; ++r) {
            QCOMPARE(f.Row(r), rows[r]);
        }
        // Foxtrot's stored "Y" and the one given to Charlie above.
        QCOMPARE(f.C<QLabel>("TotalToPostLbl").text(), QStringLiteral("2"));
        // The page selects row 0 when it opens again, so the editor shows Alpha's saved category
        // without a click.
        QCOMPARE(f.C<QComboBox>("CatCombo2").currentText(), QStringLiteral("Tools"));
        QVERIFY(f.prompts.log.empty());
    }

    void aLargeLibraryFillsAtOnce() {
        Fixture f;
        std::vector<SiteSelection> many(2000);
        for (std::size_t i = 0; i < many.size(); ++i) {
            many[i].Site = "Site " + std::to_string(10000 + i);
            many[i].Type = "All 16-32";
        }
        f.session->selection.Replace(many);
        QElapsedTimer timer;
        timer.start();
        f.page->ShowRows();
        f.Grid().repaint();
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(f.Grid().model()->rowCount(), 2000);
        QCOMPARE(f.C<QLabel>("SiteGridCountLbl").text(), QStringLiteral("2000"));
        f.Click("SiteGridUpBtn");
        QCOMPARE(f.SelectedRow(), 1999);
        QCOMPARE(f.Cell(1999, 0), QStringLiteral("Site 11999"));
        QVERIFY(
            f.Grid().visualRect(f.Grid().model()->index(1999, 0)).intersects(f.Grid().viewport()->rect()));
    }

    void theShippedLibraryIsPictured() {
        // A workspace as a user has it: the publisher's library and a realistic application.
        test::TempDir root;
        test::TempDir config;
        InstallShippedData(POSTRIX_SOURCE_DATA_DIR, root.path());
        SeedCatalogue(root.path(), {"WidgetPro Deluxe"});
        // Submitted to two sites before, one of them left out this time.
        WriteFileAtomically(root.path() / "data" / "WidgetPro Deluxe_SITES.dat",
                            "Archive Express\xB1Update\xB1Utilities\xB1Home Users\xB1"
                            "11/02/2024\xB1Y\r\n"
                            "Bit Bucket Downloads\xB1Update\xB1Utilities\xB1N/A\xB1"
                            "11/02/2024\xB1N\r\n");
        test::ScriptedPrompts prompts;
        FileSecretStore secrets{config.path() / "secrets.dat"};
        test::RecordingShell shell;
        Session::Options options;
        options.root_dir = root.path();
        options.user_config_dir = config.path();
        gui::TMainFrm window(options, prompts, secrets, shell);
        QVERIFY(window.LoadWorkspace());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto& pages = Child<QTabWidget>(window, "PageControl1");
        QTest::mouseClick(pages.tabBar(), Qt::LeftButton, {}, pages.tabBar()->tabRect(1).center());
        auto& page = Child<gui::SitesPage>(window, "SitesPage");
        auto& grid = Child<QTableView>(page, "SiteGrid");
        QVERIFY(grid.model()->rowCount() >= 10);
        QCOMPARE(grid.model()->rowCount(), static_cast<int>(window.session().selection.rows().size()));
        // A site with both category lists shows its stored categories.
        for (int r = 0; r < grid.model()->rowCount(); ++r) {
            if (grid.model()->index(r, 0).data().toString() == "Archive Express") {
                QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                                  grid.visualRect(grid.model()->index(r, 0)).center());
            }
        }
        QCOMPARE(Child<QComboBox>(page, "CatCombo1").currentText(), QStringLiteral("Utilities"));
        QCOMPARE(Child<QComboBox>(page, "CatCombo2").currentText(), QStringLiteral("Home Users"));
        QVERIFY(Child<QRadioButton>(page, "SubmitUpdateRadio").isChecked());
        // Long names ("Bit Bucket Downloads") and labels ("Home Users") show whole; a window too narrow for
        // every column scrolls to the last one.
        ExpectColumnsWhole(grid);
        QModelIndex const last_column = grid.model()->index(0, grid.model()->columnCount() - 1);
        grid.scrollTo(last_column);
        QVERIFY(grid.viewport()->rect().contains(grid.visualRect(last_column)));
        if (QByteArray const pictures = qgetenv("POSTRIX_SCREENSHOT_DIR"); !pictures.isEmpty()) {
            window.resize(1280, 800);
            QTRY_COMPARE(window.size(), QSize(1280, 800));
            QVERIFY(window.grab().save(QString::fromLocal8Bit(pictures) + "/sites-page.png"));
        }
    }
};

// Supplies main() with a QApplication and runs the test class. The class is declared in a source
// file and not in a header, so its generated moc code has to be included at the end.
QTEST_MAIN(TestSitesPage)
#include "test_sites_page.moc"
