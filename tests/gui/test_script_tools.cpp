// The script tools: Test Script, the variables window, the Engine Checker and Mass Change, over the real
// main window and a workspace in a temporary folder.
#include "GuiTestSupport.h"

#include "core/app/Session.h"
#include "core/ports/Messages.h"
#include "core/scripts/Variables.h"
#include "core/workspace/AtomicFile.h"
#include "gui/app/TAboutBox.h"
#include "gui/app/TMainFrm.h"
#include "gui/scripts/TEngineCheckFrm.h"
#include "gui/scripts/TMassChangeFrm.h"
#include "gui/scripts/TScriptCheckFrm.h"
#include "gui/scripts/TVarsForm.h"
#include "gui/sites/MemoText.h"
#include "gui/sites/SiteBuilderPage.h"
#include "support/ScriptedPrompts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

using namespace postrix;
using test::Child;
using test::ExpectNothingClipped;
using test::RightClick;
using test::Shown;
using test::WhenModalShown;

namespace {

namespace fs = std::filesystem;

// Records what the tools say like ScriptedPrompts, and lets a test look at the windows at that moment.
class WatchedPrompts : public test::ScriptedPrompts {
public:
    // Left empty, the hook does nothing, so a test that doesn't set it gets plain ScriptedPrompts
    // behaviour. It is called inside message(), so it sees the windows as they are before the tool
    // carries on.
    std::function<void()> on_message;

    // Logs through the base class first and runs the hook second, so the text is already in `log`
    // when the hook looks. The tool is still waiting for this call to return, which lets a hook
    // observe states that are gone once the tool's step has finished.
    void message(std::string_view text) override {
        ScriptedPrompts::message(text);
        if (on_message) {
            on_message();
        }
    }
};

// Kinds not named in `scripts` stay as a default SiteDefinition has them. If a kind were given
// twice, the later text would win, because the loop assigns rather than appends.
SiteDefinition Site(std::string name, std::vector<std::pair<ScriptKind, std::string>> scripts) {
    SiteDefinition s;
    s.name = std::move(name);
    for (auto& [kind, text] : scripts) {
        s.script(kind) = std::move(text);
    }
    return s;
}

// A site with every channel on and a primary category list, whose scripts are all sound.
SiteDefinition FileHaven() {
    // The two HTTP scripts, the FTP script and the two e-mail scripts fill the five editors that
    // the Test Script buttons read. HTTP_NEW uses %SITECAT1%, so this site passes a check only
    // while it has category lines.
    SiteDefinition s =
        Site("FileHaven", {{ScriptKind::HTTP_NEW, "name=%APPNAME%&cat=%SITECAT1%\r\n"},
                           {ScriptKind::HTTP_UPDATE, "name=%APPNAME%&version=%APPVERSION%\r\n"},
                           {ScriptKind::FTP_NEW, "Program: %APPNAME% %APPVERSION%\r\n"},
                           {ScriptKind::EMAIL_NEW, "Program name: %APPNAME%\r\n"},
                           {ScriptKind::EMAIL_UPDATE, "Please update %APPNAME%.\r\n"}});
    // The first category line is what %SITECAT1% expands to, up to its quote: 12">Utilities gives
    // 12, which the "first category line" row of testScriptShowsTheOutcome expects.
    s.USE_CAT1 = true;
    s.Categories1 = {"12\">Utilities", "14\">Games"};
    s.USE_HTTP_POST = true;
    s.USE_FTP_UPLOAD = true;
    s.USE_EMAIL = true;
    return s;
}

// The library the tools work over. SiteList order: Alpha Site, Beta Site, FileHaven, Gamma.
//   Alpha Site: one sound script holding the literal text COMP twice, two broken ones.
//   Beta Site:  no script files at all.
//   FileHaven:  sound scripts and a category list.
//   Gamma:      a script needing a category list, and two files written elsewhere with LF line ends.
void SeedLibrary(const fs::path& root, bool with_faults) {
    // The vector is deliberately not in list order; the tests count on the order given above, not
    // on the order of writing. Without faults only Beta Site and FileHaven exist, and a check over
    // them finds nothing.
    std::vector<SiteDefinition> sites{Site("Beta Site", {}), FileHaven()};
    if (with_faults) {
        // HTTP_NEW is sound and serves Mass Change. FTP_NEW fails on an unknown name and EMAIL_NEW
        // on a percent sign that is never closed, so this one site gives two rows in the checker's
        // list.
        sites.push_back(Site("Alpha Site", {{ScriptKind::HTTP_NEW, "name=%APPNAME%&by=COMP&also=COMP\r\n"},
                                            {ScriptKind::FTP_NEW, "Program: %APPNAME%\r\nBy: %BOGUS%\r\n"},
                                            {ScriptKind::EMAIL_NEW, "Version %APPVERSION\r\n"}}));
        // Gamma gets no category lines here, so the same %SITECAT1% that works for FileHaven fails
        // for it. Adding such lines to this site would remove the third row of FaultRows.
        sites.push_back(Site("Gamma", {{ScriptKind::HTTP_UPDATE, "cat=%SITECAT1%\r\n"}}));
    }
    // FileHaven is passed in the first name list of WriteSiteLibrary and the remaining sites in
    // the second. The split is derived from the vector, so a site added above lands in the second
    // list without further edits.
    std::vector<std::string> user;
    for (auto const& site : sites) {
        if (site.name != "FileHaven") {
            user.push_back(site.name);
        }
    }
    test::WriteSiteLibrary(root, {"FileHaven"}, user, sites);
    if (with_faults) {
        // Written directly in binary mode so that the bare LF ends reach the disk unchanged. This
        // has to follow WriteSiteLibrary, since an ofstream does not create a missing folder. Each
        // temporary stream closes at the end of its statement, so the files are complete before a
        // window opens.
        std::ofstream(root / "sites" / "Gamma FTP_NEW.scp", std::ios::binary) << "Made by COMP\nCOMP rocks\n";
        std::ofstream(root / "sites" / "Gamma EMAIL_UPDATE.scp", std::ios::binary) << "Hello %APPNAME%\n";
    }
}

// `kind` is the text used in the file name, not a ScriptKind: site "Alpha Site" with "FTP_NEW"
// gives sites/Alpha Site FTP_NEW.scp. The path is only composed, so it can also name a file that
// is expected not to exist.
fs::path ScriptPath(const fs::path& root, const std::string& site, const char* kind) {
    return root / "sites" / (site + " " + kind + ".scp");
}

// Every file of the sites folder with its bytes, to show a step wrote nothing.
std::map<fs::path, std::string> SiteFiles(const fs::path& root) {
    // Keyed by path, so two snapshots compare equal whatever order the directory is walked in. A
    // created, deleted or altered file makes them differ; write times play no part.
    std::map<fs::path, std::string> files;
    for (auto const& entry : fs::directory_iterator(root / "sites")) {
        if (entry.is_regular_file()) {
            // A file that can't be read gets a marker text instead of ending the walk, so it shows
            // up as a difference against a snapshot in which it was readable.
            files[entry.path()] = ReadFileBytes(entry.path()).value_or("<unreadable>");
        }
    }
    return files;
}

// The checker shows file names as text and the tests compare them character for character, so the
// expected paths all go through this one conversion.
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The main window over the seeded workspace with a company and an application, its Site Builder in front.
struct Fixture : test::MainWindowFixture<WatchedPrompts> {
    // `session` and `page` are borrowed from the window. They are set once it is open and must not
    // be used after it has been destroyed.
    Session* session = nullptr;
    gui::SiteBuilderPage* page = nullptr;

    explicit Fixture(bool with_faults = true) {
        SeedLibrary(root.path(), with_faults);
        window = OpenWindow();
        session = &window->session();
        page = &Child<gui::SiteBuilderPage>(*window, "SiteBuilderPage");
        ShowWindow();
        prompts.names = {std::string("Acme Tools"), std::string("Widget Pro")};
        session->catalogue.NewCompany();
        session->NewApp();
        session->catalogue.editableApp().version = "2.5";
        ClickPage(3);
        prompts.log.clear();
    }

    // Searches below the Site Builder page, not the whole window, so a control of the same name on
    // another page can't be picked up by mistake.
    template <typename T> T& C(const char* name) const { return Child<T>(*page, QString::fromLatin1(name)); }

    // Goes through the combo box rather than the session, so the page loads the site into its
    // editors the way it does for a user.
    void Select(const QString& name) const { test::PickFromList(C<QComboBox>("EB_SiteNameCombo"), name); }

    // A widget on a hidden tab can't take the keyboard focus. Tests that type, right-click or
    // check the focus therefore call this first, while tests that only use setPlainText() and
    // click() do without it.
    void ShowTabOf(const QWidget& control) const { test::ShowTabOf(C<QTabWidget>("PageControl3"), control); }

    // The form is looked up on every call and belongs to the window. The result is null if the
    // window has no such child, which theVariablesWindowListsEveryVariable rules out before it
    // uses the pointer.
    gui::TVarsForm* Vars() const { return window->findChild<gui::TVarsForm*>(); }
};

// A double click on an item of the list.
void DoubleClick(QTreeWidget& list, const QTreeWidgetItem& item) {
    // visualItemRect() answers in viewport coordinates, so the click has to go to the viewport;
    // sent to the list itself it would be off by the header and frame.
    test::DoubleClickAt(*list.viewport(), list.visualItemRect(&item).center());
}

// Equal minimum and maximum sizes stop the user from resizing the window. The second half also
// makes sure that it really stands at that size.
bool IsFixedSize(const QWidget& window) {
    return window.minimumSize() == window.maximumSize() && window.size() == window.minimumSize();
}

// The visible texts of one item, column by column, in a form that QCOMPARE can match against a
// literal list. Data stored under other roles is not included and is checked separately.
QStringList Row(const QTreeWidgetItem& item) {
    QStringList row;
    for (int c = 0; c < item.columnCount(); ++c) {
        row << item.text(c);
    }
    return row;
}

// Walks top-level items only, in display order, so a comparison with FaultRows checks the order of
// the rows as well as their content.
QList<QStringList> Rows(const QTreeWidget& list) {
    QList<QStringList> rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        rows << Row(*list.topLevelItem(i));
    }
    return rows;
}

// The Engine Checker as the user meets it: the real dialog over the window's engine.
struct Checker {
    // A direct member although the fixture's window is its parent. The tests declare the Checker
    // after the Fixture, so it is destroyed first and takes itself off the parent's child list;
    // the other way round the parent would try to delete a member.
    gui::TEngineCheckFrm dialog;

    // Uses show() and not exec(), so the test keeps control and can click step by step. The throw
    // ends the whole test when the window never appears, whereas QVERIFY would merely return from
    // this constructor and let the test run on.
    explicit Checker(Fixture& f) : dialog(f.session->engine, f.prompts, f.window.get()) {
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) {
            throw std::runtime_error("the checker was never shown");
        }
    }

    template <typename T> T& C(const char* name) { return Child<T>(dialog, QString::fromLatin1(name)); }
    QTreeWidget& List() { return C<QTreeWidget>("ErrorList"); }
    // Sends a real mouse click instead of calling click(), so it needs the button shown and
    // enabled, as it would be for a user.
    void Click(const char* button) { QTest::mouseClick(&C<QPushButton>(button), Qt::LeftButton); }
};

// The error list of the faulty library. %SITECAT1% is judged by each site's own category lines: FileHaven
// has some, Gamma none.
QList<QStringList> FaultRows(const fs::path& root) {
    // The brackets hold the name that failed: BOGUS for the unknown name, nothing for the unclosed
    // percent sign, %UNKNOWN% for a category that the site lacks. Rows follow the site order, and
    // within Alpha Site FTP_NEW comes before EMAIL_NEW. Sound scripts, such as Gamma's two LF
    // files, give no row.
    return {
        {"Alpha Site", "Error! -> [BOGUS]", Q(ScriptPath(root, "Alpha Site", "FTP_NEW"))},
        {"Alpha Site", "Error! -> []", Q(ScriptPath(root, "Alpha Site", "EMAIL_NEW"))},
        {"Gamma", "Error! -> [%UNKNOWN%]", Q(ScriptPath(root, "Gamma", "HTTP_UPDATE"))},
    };
}

} // namespace

class TestScriptTools : public QObject {
    Q_OBJECT

private slots:
    // ---- Test Script ----

    void eachTestButtonExpandsItsOwnEditorsText() {
        // Gives each of the five editors a different text, so that a button wired to the wrong
        // editor shows the wrong words and fails.
        Fixture f;
        f.Select("FileHaven");
        struct Case {
            // `typed` goes into the editor named by `memo`; `shown` is what the window opened by
            // `button` must then hold. The FTP case contains an empty line to prove that blank
            // lines survive the expansion.
            const char *button, *memo, *typed, *shown;
        };
        std::initializer_list<Case> const cases{
            {"EB_HTTPNew_ScriptCheck", "EB_NewSubmissionMemo", "new=%APPNAME%", "new=Widget Pro"},
            {"EB_HTTPUpdate_ScriptCheck", "EB_UpdateSubmissionMemo", "update=%APPVERSION%", "update=2.5"},
            {"EB_FTPScriptCheck", "EB_FileScriptMemo", "File of %APPNAME%\n\nby %COMPNAME%",
             "File of Widget Pro\n\nby Acme Tools"},
            {"EB_EMailNew_ScriptCheck", "EB_Email_NewSubmissionScriptMemo", "Mail new %APPNAME%",
             "Mail new Widget Pro"},
            {"EB_EMailUpdate_ScriptCheck", "EB_Email_UpdateSubmissionScriptMemo", "Mail update %COMPNAME%",
             "Mail update Acme Tools"},
        };
        // All five editors hold their edits, none saved, before any button is pressed.
        for (auto const& c : cases) {
            // setPlainText() also works on editors whose tab is not in front, so no tab has to be
            // changed between the cases.
            f.C<QPlainTextEdit>(c.memo).setPlainText(QString::fromLatin1(c.typed));
        }
        for (auto const& c : cases) {
            QString title, shown, button_text;
            // The starting values are the opposite of what is expected, as with `bar` below. If
            // the handler never runs, the comparisons fail instead of passing on leftovers.
            bool read_only = false, fixed = false, closed = false;
            Qt::ScrollBarPolicy bar = Qt::ScrollBarAsNeeded;
            WhenModalShown<gui::TScriptCheckFrm>([&](gui::TScriptCheckFrm& dialog) {
                title = dialog.windowTitle();
                auto& memo = Child<QPlainTextEdit>(dialog, "ScriptMemo");
                shown = memo.toPlainText();
                read_only = memo.isReadOnly();
                bar = memo.verticalScrollBarPolicy();
                fixed = IsFixedSize(dialog);
                ExpectNothingClipped(dialog);
                auto& ok = Child<QPushButton>(dialog, "Button1");
                button_text = ok.text();
                QTest::mouseClick(&ok, Qt::LeftButton);
                // Read as soon as the mouse click returns, while the dialog object certainly still
                // exists. It shows that OK itself closes the window.
                closed = !dialog.isVisible();
            });
            // click() is used because the button may lie on a tab that is not in front, where a
            // simulated mouse click would not reach it. It blocks until the handler above has
            // pressed OK.
            f.C<QPushButton>(c.button).click();
            QCOMPARE(shown, QString::fromLatin1(c.shown));
            QCOMPARE(title, QStringLiteral("Script Check"));
            QCOMPARE(button_text, QStringLiteral("OK"));
            QVERIFY(read_only);
            QCOMPARE(bar, Qt::ScrollBarAlwaysOn);
            QVERIFY(fixed);
            QVERIFY(closed);
        }
        // Testing saves nothing and says nothing besides its window.
        QVERIFY(f.prompts.log.empty());
        // The editor now holds "Mail new %APPNAME%" while the file still has its seeded line, so
        // the test worked on the unsaved text and left the disk alone.
        QCOMPARE(ReadFileBytes(ScriptPath(f.root.path(), "FileHaven", "EMAIL_NEW")),
                 std::optional<std::string>("Program name: %APPNAME%\r\n"));
    }

    // Each row is a text to type and the full text that the Script Check window must show. Widget
    // Pro and 2.5 come from the Fixture, the category from FileHaven.
    void testScriptShowsTheOutcome_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("variables") << "name=%APPNAME%&v=%APPVERSION%"
                                   << "name=Widget Pro&v=2.5";
        QTest::newRow("first category line") << "cat=%SITECAT1%"
                                             << "cat=12";
        // One bad name replaces the whole output: the sound %APPNAME% after it is not shown, only
        // the error with the first name that failed.
        QTest::newRow("unknown name") << "x=%NOSUCH%&y=%APPNAME%"
                                      << "Script Error! -> [NOSUCH]";
        QTest::newRow("names are case-sensitive") << "%appname%"
                                                  << "Script Error! -> [appname]";
        QTest::newRow("unclosed percent sign") << "v=%APPVERSION"
                                               << "Script Error! -> []";
        // The editor's last line ends with a line break too, so a sign at its end opens a name.
        QTest::newRow("percent sign ending the last line") << "Rate 5%"
                                                           << "Script Error! -> []";
        // The test body sets the contact name to the text %APPNAME%. One pass gives exactly that
        // text; expanding the result again would give Widget Pro.
        QTest::newRow("value holding percent signs is not expanded again") << "%CONTNAME%"
                                                                           << "%APPNAME%";
        // The window has to open even for an empty script. The test's starting value "no window"
        // keeps this row from passing when nothing opened.
        QTest::newRow("empty") << ""
                               << "";
        // toPlainText() turns a no-break space into an ordinary one, so both sides of this test
        // read the text through gui::EditorText instead.
        QTest::newRow("no-break space kept") << "a=%APPVERSION%\u00A0b"
                                             << "a=2.5\u00A0b";
    }

    void testScriptShowsTheOutcome() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Fixture f;
        f.Select("FileHaven");
        f.session->catalogue.editableCompany().conname = "%APPNAME%";
        // Typed over the sound saved script: what is tested is what the editor shows now.
        auto& memo = f.C<QPlainTextEdit>("EB_Email_NewSubmissionScriptMemo");
        f.ShowTabOf(memo);
        memo.selectAll();
        memo.setFocus();
        QTest::keyClick(&memo, Qt::Key_Delete);
        QTest::keyClicks(&memo, typed);
        QCOMPARE(gui::EditorText(memo), typed);
        QString seen = "no window";
        WhenModalShown<gui::TScriptCheckFrm>([&seen](gui::TScriptCheckFrm& dialog) {
            seen = gui::EditorText(Child<QPlainTextEdit>(dialog, "ScriptMemo"));
            dialog.close();
        });
        QTest::mouseClick(&f.C<QPushButton>("EB_EMailNew_ScriptCheck"), Qt::LeftButton);
        QCOMPARE(seen, shown);
        QVERIFY(f.prompts.log.empty());
    }

    void testScriptJudgesCategoriesByTheSiteShown() {
        Fixture f;
        // Nothing is typed here: the script is the one seeded for Gamma, cat=%SITECAT1%. The same
        // text gives cat=12 under FileHaven, so the outcome depends on the site selected and not
        // on the script.
        f.Select("Gamma"); // no category lines
        QString seen;
        WhenModalShown<gui::TScriptCheckFrm>([&seen](gui::TScriptCheckFrm& dialog) {
            seen = Child<QPlainTextEdit>(dialog, "ScriptMemo").toPlainText();
            dialog.close();
        });
        f.C<QPushButton>("EB_HTTPUpdate_ScriptCheck").click();
        QCOMPARE(seen, QStringLiteral("Script Error! -> [%UNKNOWN%]"));
    }

    // ---- The variables window ----

    void theVariablesWindowListsEveryVariable() {
        Fixture f;
        f.Select("FileHaven");
        auto& memo = f.C<QPlainTextEdit>("EB_FileScriptMemo");
        f.ShowTabOf(memo);
        QVERIFY(f.Vars() != nullptr);
        QVERIFY(!f.Vars()->isVisible());
        QCOMPARE(RightClick(memo).back(), QStringLiteral("Variable List"));
        gui::TVarsForm& vars = *f.Vars();
        QTRY_VERIFY(vars.isVisible());
        QVERIFY(f.prompts.log.empty());

        QCOMPARE(vars.windowTitle(), QStringLiteral("SiteBuilder Variables"));
        QCOMPARE(vars.windowType(), Qt::Tool);
        QVERIFY(vars.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(vars.minimumSize() != vars.maximumSize()); // sizeable
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(postrix::test::Shown(Child<QPushButton>(vars, "UseBtn").text()),
                 QStringLiteral("Use Selected"));
        QCOMPARE(Child<QPushButton>(vars, "CloseBtn").text(), QStringLiteral("Close"));
        ExpectNothingClipped(vars);

        auto& list = Child<QTreeWidget>(vars, "VarListBox");
        QCOMPARE(list.columnCount(), 2);
        QCOMPARE(list.topLevelItemCount(), 64);
        struct Case {
            int row;
            const char *name, *description;
        };
        for (auto const& c :
             std::initializer_list<Case>{{0, "%COMPNAME%", "Company Name"},
                                         {6, "%CONTPHONE%", "Contact Telephone"},
                                         {13, "%APPNAME%", "Application Name"},
                                         {14, "%8PLUS3%", "8 character filename"},
                                         {50, "%SITECAT1%", "Data for Site category #1"},
                                         {59, "%BHSID%", "ID# For Beverly Hills Software"},
                                         {60, "%FBBSDESC%", "8X3 File Name (.Zip) with Short Description"},
                                         {61, "%PADURL%", "Application PAD File URL"},
                                         {62, "%LICENSE%", "Application Licence"},
                                         {63, "%TAGS%", "Application Tags"}}) {
            QTreeWidgetItem const& item = *list.topLevelItem(c.row);
            QCOMPARE(Row(item), (QStringList{c.name, c.description}));
            QCOMPARE(item.data(0, Qt::UserRole).toString(),
                     QString::fromLatin1(c.name) + "|" + c.description);
        }
        for (int i = 0; i < 64; ++i) {
            auto const& variable = kVariables[static_cast<std::size_t>(i)];
            QCOMPARE(list.topLevelItem(i)->text(0), "%" + QString::fromLatin1(variable.name) + "%");
            QCOMPARE(list.topLevelItem(i)->text(1), QString::fromLatin1(variable.description));
        }

        // Shown: the first item is selected and the list has the focus.
        QCOMPARE(list.currentItem(), list.topLevelItem(0));
        QVERIFY(list.topLevelItem(0)->isSelected());
        QTRY_COMPARE(QApplication::focusWidget(), &list);

        test::SavePicture(vars, "variables-window");
        // Escape closes it as "Close" does.
        QTest::keyClick(&list, Qt::Key_Escape);
        QVERIFY(!vars.isVisible());
        QCOMPARE(RightClick(memo).back(), QStringLiteral("Variable List"));
        QTRY_VERIFY(vars.isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), &list);

        // "Close" hides it; the same window comes back, on its first item again.
        QTest::keyClick(&list, Qt::Key_Down);
        QTest::mouseClick(&Child<QPushButton>(vars, "CloseBtn"), Qt::LeftButton);
        QVERIFY(!vars.isVisible());
        QCOMPARE(RightClick(f.C<QLineEdit>("EB_FileName")).back(), QStringLiteral("Variable List"));
        QTRY_VERIFY(vars.isVisible());
        QCOMPARE(f.window->findChildren<gui::TVarsForm*>().size(), qsizetype{1});
        QCOMPARE(list.currentItem(), list.topLevelItem(0));
    }

    void useSelectedTypesTheNameAtTheCaretOfAMemo_data() {
        // Three ways to trigger the same insertion. They share one test body, so the text, the
        // caret, the focus and the change flag must come out alike for all of them.
        QTest::addColumn<QString>("how");
        QTest::newRow("Use Selected") << "button";
        QTest::newRow("double click") << "double click";
        QTest::newRow("Enter") << "enter";
    }

    void useSelectedTypesTheNameAtTheCaretOfAMemo() {
        QFETCH(QString, how);
        Fixture f;
        f.Select("FileHaven");
        auto& memo = f.C<QPlainTextEdit>("EB_FileScriptMemo");
        f.ShowTabOf(memo);
        memo.setPlainText("Program: \nAuthor: Acme");
        QTextCursor caret = memo.textCursor();
        caret.setPosition(9); // after "Program: "
        memo.setTextCursor(caret);
        memo.setFocus();
        f.session->siteBuilder.ClearChanged();
        RightClick(memo);
        gui::TVarsForm& vars = *f.Vars();
        QTRY_VERIFY(vars.isVisible());
        auto& list = Child<QTreeWidget>(vars, "VarListBox");
        QTRY_COMPARE(QApplication::focusWidget(), &list);
        for (int i = 0; i < 13; ++i) {
            QTest::keyClick(&list, Qt::Key_Down);
        }
        QCOMPARE(list.currentItem()->text(0), QStringLiteral("%APPNAME%"));

        if (how == "button") {
            QTest::mouseClick(&Child<QPushButton>(vars, "UseBtn"), Qt::LeftButton);
        } else if (how == "double click") {
            DoubleClick(list, *list.currentItem());
        } else {
            QTest::keyClick(&list, Qt::Key_Return);
        }

        QCOMPARE(memo.toPlainText(), QStringLiteral("Program: %APPNAME%\nAuthor: Acme"));
        QCOMPARE(memo.textCursor().position(), 18); // after the inserted name
        QTRY_COMPARE(QApplication::focusWidget(), &memo);
        QVERIFY(vars.isVisible()); // stays open for the next one
        // The edit went into the site like typing would.
        QCOMPARE(f.session->engine.site.script(ScriptKind::FTP_NEW),
                 std::string("Program: %APPNAME%\r\nAuthor: Acme\r\n"));
        QVERIFY(f.session->siteBuilder.changed());
        QVERIFY(f.prompts.log.empty());
    }

    void useSelectedReplacesTheSelectionOfALineEdit() {
        Fixture f;
        f.Select("FileHaven");
        auto& subject = f.C<QLineEdit>("EB_EmailSubjectEdit");
        f.ShowTabOf(subject);
        subject.setText("New: %APPVERSION%");
        // Selects the three letters of "New". The name must replace them and leave the colon and
        // the rest as they are.
        subject.setSelection(0, 3);
        subject.setFocus();
        RightClick(subject);
        gui::TVarsForm& vars = *f.Vars();
        QTRY_VERIFY(vars.isVisible());
        auto& list = Child<QTreeWidget>(vars, "VarListBox");
        list.setCurrentItem(list.topLevelItem(13)); // %APPNAME%
        QTest::mouseClick(&Child<QPushButton>(vars, "UseBtn"), Qt::LeftButton);
        QCOMPARE(subject.text(), QStringLiteral("%APPNAME%: %APPVERSION%"));
        QTRY_COMPARE(QApplication::focusWidget(), &subject);
        // The engine's copy of the site follows the line edit at once, with no save in between.
        QCOMPARE(f.session->engine.site.EMAIL_SUBJECT, std::string("%APPNAME%: %APPVERSION%"));

        // A second use types at the caret the first one left.
        list.setCurrentItem(list.topLevelItem(0));
        // The caret was left at position 9, behind %APPNAME%, with nothing selected. The name is
        // therefore inserted there, in front of the colon, and does not replace the first one.
        QTest::mouseClick(&Child<QPushButton>(vars, "UseBtn"), Qt::LeftButton);
        QCOMPARE(subject.text(), QStringLiteral("%APPNAME%%COMPNAME%: %APPVERSION%"));
    }

    void useSelectedTypesNothingIntoACheckBox() {
        Fixture f;
        f.Select("FileHaven");
        auto& memo = f.C<QPlainTextEdit>("EB_FileScriptMemo");
        f.ShowTabOf(memo);
        memo.setFocus();
        RightClick(memo);
        gui::TVarsForm& vars = *f.Vars();
        QTRY_VERIFY(vars.isVisible());

        // The user goes back to the main window and leaves the focus on a check box.
        auto& check = f.C<QCheckBox>("EB_UseZipFileChk");
        f.window->activateWindow();
        check.setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), &check);
        vars.ShowVariables();
        QTRY_VERIFY(QApplication::focusWidget() != &check);
        QCOMPARE(f.window->focusWidget(), &check);

        QString const before = memo.toPlainText();
        bool const checked = check.isChecked();
        QString const text = check.text();
        f.session->siteBuilder.ClearChanged();
        QTest::mouseClick(&Child<QPushButton>(vars, "UseBtn"), Qt::LeftButton);
        QCOMPARE(memo.toPlainText(), before);
        QCOMPARE(check.isChecked(), checked);
        QCOMPARE(check.text(), text);
        QVERIFY(!f.session->siteBuilder.changed());
        QVERIFY(vars.isVisible());
        QVERIFY(f.prompts.log.empty());
    }

    // ---- The Engine Checker ----

    void theCheckerLooksAsDesignedBeforeAnyCheck() {
        Fixture f;
        Checker c(f);
        QCOMPARE(c.dialog.windowTitle(), QStringLiteral("Engine Checker"));
        Qt::WindowFlags const flags = c.dialog.windowFlags();
        QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
        QVERIFY(IsFixedSize(c.dialog));
        QCOMPARE(c.List().columnCount(), 3);
        QVERIFY(!c.List().isEnabled());
        QVERIFY(!c.C<QLabel>("LoadPanel").isVisible());
        QCOMPARE(c.C<QLabel>("LoadPanel").text(), QStringLiteral("Checking All Engines. Please Wait..."));
        QVERIFY(c.C<QLineEdit>("FileNameEdit").isReadOnly());
        auto& memo = c.C<QPlainTextEdit>("EditMemo");
        QCOMPARE(memo.lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        for (auto [name, text] :
             {std::pair{"BeginCheckBtn", "Begin Checking"},
              std::pair{"LoadScriptBtn", "Load Selected Script"}, std::pair{"SaveScriptBtn", "Save Script"},
              std::pair{"MassChangeBtn", "Mass Change"}, std::pair{"ExitBtn", "Exit"}}) {
            QCOMPARE(postrix::test::Shown(c.C<QPushButton>(name).text()), QString::fromLatin1(text));
        }
        ExpectNothingClipped(c.dialog);

        // Only "Exit" closes it: not Escape, not the window manager.
        QTest::keyClick(&c.dialog, Qt::Key_Escape);
        QVERIFY(c.dialog.isVisible());
        c.dialog.close();
        QVERIFY(c.dialog.isVisible());
        // Saving with no script loaded writes nothing.
        auto const files = SiteFiles(f.root.path());
        c.Click("SaveScriptBtn");
        QCOMPARE(SiteFiles(f.root.path()), files);
        c.Click("ExitBtn");
        QVERIFY(!c.dialog.isVisible());
        QVERIFY(f.prompts.log.empty());
    }

    void beginCheckingListsTheFailingScripts_data() {
        // The three rows differ in whether the shown site has scripts and category lines, while
        // the expected rows are the same for all of them.
        QTest::addColumn<QString>("shown_site");
        // The site the Site Builder shows makes no difference, whatever its category lines.
        QTest::newRow("site with categories shown") << "FileHaven";
        QTest::newRow("site without script files shown") << "Beta Site";
        QTest::newRow("site without categories shown") << "Gamma";
    }

    void beginCheckingListsTheFailingScripts() {
        QFETCH(QString, shown_site);
        Fixture f;
        f.Select(shown_site);
        // A copy by value. The checker works on the same engine as the window and judges other
        // sites with it, so the final comparison proves that the shown site is back, or was never
        // touched.
        SiteDefinition const shown = f.session->engine.site;
        Checker c(f);
        auto const files = SiteFiles(f.root.path());
        c.Click("BeginCheckBtn");

        QCOMPARE(Rows(c.List()), FaultRows(f.root.path()));
        // The item stores its three columns in one string, with a separator encoded as the two
        // bytes C2 B1. The literal is split before "Error!" because a hex escape takes in all hex
        // digits that follow, and the E would become part of it.
        QCOMPARE(c.List().topLevelItem(0)->data(0, Qt::UserRole).toString(),
                 QString::fromUtf8("Alpha Site\xC2\xB1"
                                   "Error! -> [BOGUS]\xC2\xB1") +
                     Q(ScriptPath(f.root.path(), "Alpha Site", "FTP_NEW")));
        // The first failing script is selected and loaded.
        QCOMPARE(c.List().currentItem(), c.List().topLevelItem(0));
        QCOMPARE(c.C<QLineEdit>("FileNameEdit").text(),
                 Q(ScriptPath(f.root.path(), "Alpha Site", "FTP_NEW")));
        QCOMPARE(c.C<QPlainTextEdit>("EditMemo").toPlainText(),
                 QStringLiteral("Program: %APPNAME%\nBy: %BOGUS%"));
        for (auto const* name : {"ErrorList", "BeginCheckBtn", "LoadScriptBtn", "ExitBtn"}) {
            QVERIFY2(c.C<QWidget>(name).isEnabled(), name);
        }
        QVERIFY(!c.C<QLabel>("LoadPanel").isVisible());
        QVERIFY(f.prompts.log.empty());
        // Loading the first failing script into the editor must not write it back either; the
        // snapshot was taken before the check began.
        QCOMPARE(SiteFiles(f.root.path()), files); // checking writes nothing
        QVERIFY(f.session->engine.site == shown);
    }

    void aSecondEntryLoadsWithTheButtonOrADoubleClick() {
        Fixture f;
        f.Select("Beta Site");
        Checker c(f);
        c.Click("BeginCheckBtn");
        QCOMPARE(c.List().topLevelItemCount(), 3);

        // Selecting a row alone is not enough for this test: it selects row 1 and then presses the
        // button. The double click further down does both for row 2.
        c.List().setCurrentItem(c.List().topLevelItem(1));
        c.Click("LoadScriptBtn");
        QCOMPARE(c.C<QLineEdit>("FileNameEdit").text(),
                 Q(ScriptPath(f.root.path(), "Alpha Site", "EMAIL_NEW")));
        QCOMPARE(c.C<QPlainTextEdit>("EditMemo").toPlainText(), QStringLiteral("Version %APPVERSION"));

        DoubleClick(c.List(), *c.List().topLevelItem(2));
        QCOMPARE(c.C<QLineEdit>("FileNameEdit").text(), Q(ScriptPath(f.root.path(), "Gamma", "HTTP_UPDATE")));
        QCOMPARE(c.C<QPlainTextEdit>("EditMemo").toPlainText(), QStringLiteral("cat=%SITECAT1%"));
        QVERIFY(f.prompts.log.empty());
    }

    void saveScriptWritesTheEditedLinesAndTheNextCheckPassesThem() {
        Fixture f;
        f.Select("FileHaven");
        // A no-break space (byte A0) in the script is kept by the save.
        WriteFileAtomically(ScriptPath(f.root.path(), "Alpha Site", "FTP_NEW"),
                            "Program:\xA0%APPNAME%\r\nBy: %BOGUS%\r\n");
        Checker c(f);
        c.Click("BeginCheckBtn");
        auto& memo = c.C<QPlainTextEdit>("EditMemo");
        QCOMPARE(c.C<QLineEdit>("FileNameEdit").text(),
                 Q(ScriptPath(f.root.path(), "Alpha Site", "FTP_NEW")));
        // The user replaces the bad name by typing and adds a line.
        QTextCursor bad = memo.document()->find("%BOGUS%");
        // find() returns a cursor with the match selected, or a null one. Once it is set on the
        // memo, the first key typed replaces %BOGUS%.
        QVERIFY(!bad.isNull());
        memo.setTextCursor(bad);
        memo.setFocus();
        QTest::keyClicks(&memo, "%COMPNAME%");
        memo.moveCursor(QTextCursor::End);
        // Return opens a third line, and "Thanks" is typed with no break after it. The saved file
        // must still end that line with CRLF, as it does the others.
        QTest::keyClick(&memo, Qt::Key_Return);
        QTest::keyClicks(&memo, "Thanks");
        c.Click("SaveScriptBtn");
        QCOMPARE(ReadFileBytes(ScriptPath(f.root.path(), "Alpha Site", "FTP_NEW")),
                 std::optional<std::string>("Program:\xA0%APPNAME%\r\nBy: %COMPNAME%\r\nThanks\r\n"));

        c.Click("BeginCheckBtn");
        // The mended script was the first row, so the expected list is FaultRows without it; the
        // other two faults remain, in the same order.
        QCOMPARE(Rows(c.List()), FaultRows(f.root.path()).mid(1));
        QVERIFY(f.prompts.log.empty());
    }

    void aCleanLibrarySaysNoErrorsWhileTheCheckStillShows() {
        Fixture f(false);
        f.Select("FileHaven");
        Checker c(f);
        // At the message the check's state is still on screen: panel shown, controls greyed.
        bool panel = false, begin = true, exit = true, list = true, load = true;
        // The hook runs during the click on "Begin Checking", when the message is given. The flags
        // start at the opposite of the expected values, so a hook that never ran would fail the
        // checks below.
        f.prompts.on_message = [&] {
            panel = c.C<QLabel>("LoadPanel").isVisible();
            begin = c.C<QPushButton>("BeginCheckBtn").isEnabled();
            exit = c.C<QPushButton>("ExitBtn").isEnabled();
            list = c.List().isEnabled();
            load = c.C<QPushButton>("LoadScriptBtn").isEnabled();
        };
        c.Click("BeginCheckBtn");
        QCOMPARE(f.prompts.log, std::vector<std::string>{"message:No Errors found! :)"});
        QVERIFY(panel);
        // Nothing can be started or left while the check is in progress; the list and "Load
        // Selected Script" are greyed with the other two buttons.
        QVERIFY(!begin && !exit && !list && !load);

        QCOMPARE(c.List().topLevelItemCount(), 0);
        QVERIFY(c.C<QPlainTextEdit>("EditMemo").toPlainText().isEmpty());
        QVERIFY(c.C<QLineEdit>("FileNameEdit").text().isEmpty());
        QVERIFY(!c.C<QLabel>("LoadPanel").isVisible());
        QVERIFY(c.List().isEnabled());
        QVERIFY(c.C<QPushButton>("BeginCheckBtn").isEnabled());
        QVERIFY(c.C<QPushButton>("ExitBtn").isEnabled());
        // With an empty list there is nothing to load, so this button stays greyed while the list
        // and the other two come back.
        QVERIFY(!c.C<QPushButton>("LoadScriptBtn").isEnabled());
    }

    void aCheckAfterFindingErrorsStartsAfresh() {
        Fixture f;
        f.Select("FileHaven");
        Checker c(f);
        c.Click("BeginCheckBtn");
        QCOMPARE(c.List().topLevelItemCount(), 3);
        // The broken scripts are mended outside the checker, Gamma gets its category lines; a new check
        // empties the list and the editor.
        WriteFileAtomically(ScriptPath(f.root.path(), "Alpha Site", "FTP_NEW"), "ok\r\n");
        // A script that doesn't exist counts as no error, as with Beta Site, so deleting the file
        // mends the fault as well as correcting it would.
        fs::remove(ScriptPath(f.root.path(), "Alpha Site", "EMAIL_NEW"));
        // Gamma's script itself stays as it was; only its category file is new. The test reloads
        // nothing, so the second check has to find the file on its own.
        WriteFileAtomically(f.root.path() / "cat" / "Gamma Cat1.cat", "7\">Tools\r\n");
        c.Click("BeginCheckBtn");
        // A single entry in the log: the first check, which found three errors, must have said
        // nothing.
        QCOMPARE(f.prompts.log, std::vector<std::string>{"message:No Errors found! :)"});
        QCOMPARE(c.List().topLevelItemCount(), 0);
        QVERIFY(c.C<QPlainTextEdit>("EditMemo").toPlainText().isEmpty());
        QVERIFY(!c.C<QPushButton>("LoadScriptBtn").isEnabled());
    }

    // ---- Mass Change ----

    void massChangeReplacesInEveryScriptInOnePass() {
        Fixture f;
        f.Select("FileHaven");
        Checker c(f);
        fs::path const root = f.root.path();
        std::string const untouched = *ReadFileBytes(ScriptPath(root, "Gamma", "EMAIL_UPDATE"));

        QString title, from_label, to_label;
        QStringList from_items, to_items;
        bool from_editable = false, to_editable = true;
        WhenModalShown<gui::TMassChangeFrm>([&](gui::TMassChangeFrm& form) {
            title = form.windowTitle();
            QVERIFY(IsFixedSize(form));
            ExpectNothingClipped(form);
            for (QLabel const* label : form.findChildren<QLabel*>()) {
                if (label->buddy() == &Child<QComboBox>(form, "ComboFrom")) {
                    from_label = label->text();
                } else if (label->buddy() == &Child<QComboBox>(form, "ComboTo")) {
                    to_label = label->text();
                }
            }
            auto& from = Child<QComboBox>(form, "ComboFrom");
            auto& to = Child<QComboBox>(form, "ComboTo");
            for (int i = 0; i < from.count(); ++i) {
                from_items << from.itemText(i);
            }
            for (int i = 0; i < to.count(); ++i) {
                to_items << to.itemText(i);
            }
            from_editable = from.isEditable();
            to_editable = to.isEditable();
            QCOMPARE(from.currentText(), QStringLiteral("%COMPNAME%"));
            QCOMPARE(to.currentText(), QStringLiteral("%COMPNAME%"));
            // Typing in To picks among the names at most; it never makes a text of its own.
            to.setFocus();
            QTest::keyClicks(&to, "zz");
            QVERIFY(to_items.contains(to.currentText()));
            to.setCurrentIndex(0);
            from.lineEdit()->selectAll();
            QTest::keyClicks(from.lineEdit(), "COMP");
            QCOMPARE(from.currentText(), QStringLiteral("COMP"));
            QTest::mouseClick(&Child<QPushButton>(form, "ReplaceBtn"), Qt::LeftButton);
        });
        c.Click("MassChangeBtn");

        QCOMPARE(title, QStringLiteral("Mass Change In All Scripts"));
        QCOMPARE(Shown(from_label), QStringLiteral("Change Any Vars Found of:"));
        QCOMPARE(Shown(to_label), QStringLiteral("To:"));
        QVERIFY(from_editable);
        QVERIFY(!to_editable);
        QCOMPARE(from_items.size(), 64);
        QCOMPARE(to_items, from_items);
        QCOMPARE(from_items.front(), QStringLiteral("%COMPNAME%"));
        QCOMPARE(from_items.back(), QStringLiteral("%TAGS%"));

        // Every former COMP is now one %COMPNAME%, even though the name holds the text searched for.
        QCOMPARE(ReadFileBytes(ScriptPath(root, "Alpha Site", "HTTP_NEW")),
                 std::optional<std::string>("name=%APPNAME%&by=%COMPNAME%&also=%COMPNAME%\r\n"));
        QCOMPARE(ReadFileBytes(ScriptPath(root, "Gamma", "FTP_NEW")),
                 std::optional<std::string>("Made by %COMPNAME%\r\n%COMPNAME% rocks\r\n"));
        // A file without the text is not rewritten: its LF line ends stay.
        QCOMPARE(ReadFileBytes(ScriptPath(root, "Gamma", "EMAIL_UPDATE")),
                 std::optional<std::string>(untouched));
        QVERIFY(!fs::exists(ScriptPath(root, "Beta Site", "HTTP_NEW")));

        // "Mass Change Done!", then a new check lists what is still wrong.
        QCOMPARE(f.prompts.log, std::vector<std::string>{"message:Mass Change Done!"});
        QCOMPARE(Rows(c.List()), FaultRows(root));
        QVERIFY(c.List().isEnabled());
        QVERIFY(!c.C<QLabel>("LoadPanel").isVisible());
    }

    void massChangeThatWouldChangeNothingDoesNothing_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("button");
        QTest::newRow("From empty") << "" << 0 << "ReplaceBtn";
        QTest::newRow("Cancel") << "COMP" << 0 << "CancelBtn";
    }

    void massChangeThatWouldChangeNothingDoesNothing() {
        QFETCH(QString, from);
        QFETCH(int, to);
        QFETCH(QString, button);
        Fixture f;
        Checker c(f);
        auto const files = SiteFiles(f.root.path());
        bool replace_enabled = true, cancel_enabled = true, closed = false;
        WhenModalShown<gui::TMassChangeFrm>([&](gui::TMassChangeFrm& form) {
            auto& combo_from = Child<QComboBox>(form, "ComboFrom");
            combo_from.lineEdit()->selectAll();
            // Typing an empty string sends no keys and would leave the old text selected in place,
            // so the empty case needs the Delete key.
            if (from.isEmpty()) {
                QTest::keyClick(combo_from.lineEdit(), Qt::Key_Delete);
            } else {
                QTest::keyClicks(combo_from.lineEdit(), from);
            }
            Child<QComboBox>(form, "ComboTo").setCurrentIndex(to);
            QTest::mouseClick(&Child<QPushButton>(form, button), Qt::LeftButton);
            // Window and button states are read inside the handler, while `form` is still valid;
            // the reference should not be used once the click below has returned.
            closed = !form.isVisible();
            replace_enabled = Child<QPushButton>(form, "ReplaceBtn").isEnabled();
            cancel_enabled = Child<QPushButton>(form, "CancelBtn").isEnabled();
        });
        c.Click("MassChangeBtn");
        QVERIFY(closed);
        // Both buttons are expected greyed only after "Replace", which greys them even when it
        // finds nothing to do. The Cancel row makes no claim about them.
        if (button == "ReplaceBtn") {
            QVERIFY(!replace_enabled && !cancel_enabled);
        }
        QCOMPARE(SiteFiles(f.root.path()), files);
        QVERIFY(f.prompts.log.empty());
        // A list that is still greyed shows that the form ended without the check that follows a
        // real change; the empty log above shows that "Mass Change Done!" was not said either.
        QVERIFY(!c.List().isEnabled()); // no check ran
    }

    void massChangeShowsWhatItWillChangeBeforeChangingIt() {
        Fixture f;
        Checker c(f);
        fs::path const root = f.root.path();
        auto const before = SiteFiles(root);
        QString summary, summary_nothing;
        QList<QStringList> listed;
        std::map<fs::path, std::string> while_shown;
        WhenModalShown<gui::TMassChangeFrm>([&](gui::TMassChangeFrm& form) {
            auto& from = Child<QComboBox>(form, "ComboFrom");
            from.lineEdit()->selectAll();
            QTest::keyClicks(from.lineEdit(), "NOWHERE");
            summary_nothing = Child<QLabel>(form, "PreviewLbl").text();
            from.lineEdit()->selectAll();
            QTest::keyClicks(from.lineEdit(), "COMP");
            summary = Child<QLabel>(form, "PreviewLbl").text();
            listed = Rows(Child<QTreeWidget>(form, "PreviewList"));
            while_shown = SiteFiles(root);
            test::SavePicture(form, "mass-change-preview");
            QTest::mouseClick(&Child<QPushButton>(form, "CancelBtn"), Qt::LeftButton);
        });
        c.Click("MassChangeBtn");

        QCOMPARE(summary_nothing,
                 QStringLiteral("No script holds \"NOWHERE\": Mass Change will change nothing."));
        QCOMPARE(summary, QStringLiteral("Mass Change will change 2 scripts in 2 sites:"));
        QCOMPARE(listed, (QList<QStringList>{{"Alpha Site", "Alpha Site HTTP_NEW.scp", "2"},
                                             {"Gamma", "Gamma FTP_NEW.scp", "2"}}));
        QCOMPARE(while_shown, before); // shown, not done
        QCOMPARE(SiteFiles(root), before);
        QVERIFY(f.prompts.log.empty());
    }

    void massChangeRefusesTheSameTextOnBothSides_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("From equal to To") << "%APPNAME%" << 13;
        QTest::newRow("typed equal to To") << "%COMPNAME%" << 0;
    }

    void massChangeRefusesTheSameTextOnBothSides() {
        QFETCH(QString, from);
        QFETCH(int, to);
        Fixture f;
        Checker c(f);
        auto const files = SiteFiles(f.root.path());
        QString preview;
        bool open_after_refusal = false, replace_enabled = false;
        WhenModalShown<gui::TMassChangeFrm>([&](gui::TMassChangeFrm& form) {
            auto& combo_from = Child<QComboBox>(form, "ComboFrom");
            combo_from.lineEdit()->selectAll();
            QTest::keyClicks(combo_from.lineEdit(), from);
            Child<QComboBox>(form, "ComboTo").setCurrentIndex(to);
            preview = Child<QLabel>(form, "PreviewLbl").text();
            QTest::mouseClick(&Child<QPushButton>(form, "ReplaceBtn"), Qt::LeftButton);
            open_after_refusal = form.isVisible();
            replace_enabled = Child<QPushButton>(form, "ReplaceBtn").isEnabled();
            QTest::mouseClick(&Child<QPushButton>(form, "CancelBtn"), Qt::LeftButton);
        });
        c.Click("MassChangeBtn");
        QString const refusal =
            QString::fromUtf8(msg::kMassChangeSameText.data(), qsizetype(msg::kMassChangeSameText.size()));
        QCOMPARE(preview, refusal);
        QCOMPARE(f.prompts.log, std::vector<std::string>{"message:" + refusal.toStdString()});
        QVERIFY(open_after_refusal);
        QVERIFY(replace_enabled);
        QCOMPARE(SiteFiles(f.root.path()), files);
        QVERIFY(!c.List().isEnabled()); // no check ran
    }

    void undoLastMassChangePutsTheScriptsBack() {
        Fixture f;
        Checker c(f);
        fs::path const root = f.root.path();
        auto const before = SiteFiles(root);
        auto mass_change = [&c](std::function<void(gui::TMassChangeFrm&)> act) {
            WhenModalShown<gui::TMassChangeFrm>(std::move(act));
            c.Click("MassChangeBtn");
        };
        bool undo_enabled_first = true;
        mass_change([&](gui::TMassChangeFrm& form) {
            undo_enabled_first = Child<QPushButton>(form, "UndoBtn").isEnabled();
            auto& from = Child<QComboBox>(form, "ComboFrom");
            from.lineEdit()->selectAll();
            QTest::keyClicks(from.lineEdit(), "COMP");
            QTest::mouseClick(&Child<QPushButton>(form, "ReplaceBtn"), Qt::LeftButton);
        });
        QVERIFY(!undo_enabled_first);
        QVERIFY(SiteFiles(root) != before);
        f.prompts.log.clear();

        mass_change([](gui::TMassChangeFrm& form) {
            QVERIFY(Child<QPushButton>(form, "UndoBtn").isEnabled());
            QTest::mouseClick(&Child<QPushButton>(form, "UndoBtn"), Qt::LeftButton);
        });
        QCOMPARE(SiteFiles(root), before);
        QCOMPARE(f.prompts.log, (std::vector<std::string>{"message:The last Mass Change was undone."}));
        // The check runs again over the scripts as they were.
        QCOMPARE(Rows(c.List()), FaultRows(root));
    }

    // ---- The way in ----

    void theAboutBoxDButtonOpensTheCheckerOnceTheBoxHasGone() {
        Fixture f;
        bool box_gone = false;
        QString seen;
        // Both handlers are registered before the menu action, because trigger() returns only
        // after the About box and then the checker have closed.
        WhenModalShown<gui::TAboutBox>(
            [](gui::TAboutBox& box) { QTest::mouseClick(&Child<QPushButton>(box, "DBtn"), Qt::LeftButton); });
        WhenModalShown<gui::TEngineCheckFrm>([&](gui::TEngineCheckFrm& checker) {
            seen = checker.windowTitle();
            box_gone = true;
            // topLevelWidgets() lists hidden windows too, so an About box counts only if it is
            // visible. The flag starts true and a visible box turns it false.
            for (QWidget const* w : QApplication::topLevelWidgets()) {
                if (qobject_cast<const gui::TAboutBox*>(w) != nullptr && w->isVisible()) {
                    box_gone = false;
                }
            }
            QTest::mouseClick(&Child<QPushButton>(checker, "BeginCheckBtn"), Qt::LeftButton);
            // The checker ignores a plain close request, so "Exit" is what ends its loop and lets
            // trigger() return.
            QTest::mouseClick(&Child<QPushButton>(checker, "ExitBtn"), Qt::LeftButton);
        });
        Child<QAction>(*f.window, "About2").trigger();
        QCOMPARE(seen, QStringLiteral("Engine Checker"));
        QVERIFY(box_gone);
        QVERIFY(f.prompts.log.empty()); // the check found errors and said nothing
        // The checker must be gone from the window's children, not merely hidden, so that opening
        // it again doesn't pile up dialogs.
        QVERIFY(f.window->findChild<gui::TEngineCheckFrm*>() == nullptr);
    }

    void cancellingTheAboutBoxOpensNoChecker() {
        Fixture f;
        bool checker = false;
        WhenModalShown<gui::TAboutBox>([](gui::TAboutBox& box) {
            QTest::mouseClick(&Child<QPushButton>(box, "CancelBtn"), Qt::LeftButton);
        });
        // Watches for a window that should not come. If it does come, accept() ends its modal
        // loop, so the test fails on the flag instead of hanging.
        WhenModalShown<gui::TEngineCheckFrm>(
            [&checker](gui::TEngineCheckFrm& dialog) {
                checker = true;
                dialog.accept();
            },
            300);
        Child<QAction>(*f.window, "About2").trigger();
        // Keeps the event loop running after the action has returned, so a checker opened with a
        // delay would still be caught. The 400 is chosen longer than the 300 given to the watcher.
        QTest::qWait(400);
        QVERIFY(!checker);
    }
};

// Supplies main() with a QApplication and runs the private slots in the order declared, calling a
// slot once per row where a matching _data slot exists. The moc file is included after it because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestScriptTools)
#include "test_script_tools.moc"
