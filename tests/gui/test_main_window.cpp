// The main window: its shape, pages, menus, page-switch guard, help, close questions and wake-up.
#include "GuiTestSupport.h"

#include "core/app/Publisher.h"
#include "core/workspace/AtomicFile.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/ProfileFile.h"
#include "core/workspace/WindowPlace.h"
#include "gui/app/Hints.h"
#include "gui/app/TAboutBox.h"
#include "gui/app/TMainFrm.h"
#include "gui/app/TSplashForm.h"
#include "gui/catalogue/TCatalogueExportFrm.h"
#include "gui/sites/TDefaultScriptFrm.h"
#include "gui/workspace/TSettingsForm.h"
#include "support/ImmutableFolder.h"
#include "support/ScriptedPrompts.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <functional>
#include <map>
#include <tuple>

using namespace postrix;

namespace {

// Records the addresses the window asks the desktop to open.
class UrlRecorder : public Shell {
public:
    std::vector<std::string> urls;
    bool OpenUrl(std::string_view url) override {
        urls.emplace_back(url);
        return true;
    }
};

// A desktop where no browser starts: every address is refused.
class NoBrowser : public UrlRecorder {
public:
    bool OpenUrl(std::string_view url) override {
        UrlRecorder::OpenUrl(url);
        return false;
    }
};

// A main window over a fresh workspace in a temporary folder.
struct Fixture : test::MainWindowFixture<test::ScriptedPrompts, UrlRecorder> {
    Fixture() { window = OpenWindow(true); }
    // Lists the application and shows its record (no site rows are built), as picking it would.
    void ShowApp(const std::string& name) const {
        Session& session = window->session();
        SaveLineList(session.gwide().AppListFile(), {name});
        session.catalogue.LoadAppList();
        session.LoadAppRecord(name);
    }
    template <typename T> T* find(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
};

QStringList MenuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions()) {
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    return texts;
}

// Brings every page and every inner tab to the front in turn, without the checks a user's click runs,
// and calls look with the window laid out for it.
void ForEveryPage(gui::TMainFrm& window, const std::function<void()>& look) {
    auto& pages = test::Child<QTabWidget>(window, "PageControl1");
    QSignalBlocker const quiet(pages);
    for (int page = 0; page < pages.count(); ++page) {
        pages.setCurrentIndex(page);
        QList<QTabWidget*> const inner = pages.widget(page)->findChildren<QTabWidget*>();
        QTabWidget* tabs = inner.isEmpty() ? nullptr : inner.front();
        for (int tab = 0; tab < (tabs ? tabs->count() : 1); ++tab) {
            if (tabs) {
                QSignalBlocker const quiet_inner(tabs);
                tabs->setCurrentIndex(tab);
            }
            QApplication::processEvents();
            look();
        }
    }
}

// The sizes of the named controls, each taken while its page is in front.
std::map<QString, QSize> SizesOf(gui::TMainFrm& window, const QStringList& names) {
    std::map<QString, QSize> sizes;
    ForEveryPage(window, [&] {
        for (QString const& name : names) {
            if (auto* w = window.findChild<QWidget*>(name); w && w->isVisibleTo(&window)) {
                sizes[name] = w->size();
            }
        }
    });
    return sizes;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void captionShapeAndPages() {
        Fixture f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        // The title as the window system shows it: no unsaved mark on a fresh workspace.
        QCOMPARE(f.window->windowHandle()->title(), QStringLiteral("Postrix 2.24"));
        QVERIFY(!f.window->isWindowModified());
        // The smallest the window gets is the classic client size, or what the pages need to show every
        // control whole when that is more. The window may grow and be maximised.
        auto* client = f.find<QWidget>("ClientArea");
        QCOMPARE(client->minimumSize(), client->minimumSizeHint().expandedTo(QSize(596, 407)));
        QVERIFY(f.window->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(f.window->windowFlags() & Qt::WindowMaximizeButtonHint);
        QCOMPARE(f.window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        // The first start opens roomy for the screen, four fifths of it up to 1280x860, inside it and
        // centred; never below the smallest size.
        QRect const available = f.window->screen()->availableGeometry();
        QSize const size = f.window->size();
        QSize const least = f.window->minimumSize();
        QVERIFY2(available.contains(f.window->frameGeometry()), qPrintable(QString("%1x%2 on %3x%4")
                                                                               .arg(size.width())
                                                                               .arg(size.height())
                                                                               .arg(available.width())
                                                                               .arg(available.height())));
        QVERIFY(size.width() >= least.width() && size.height() >= least.height());
        QVERIFY(size.width() <= 1280 && size.height() <= 860);
        QVERIFY(size.width() >= std::min(1280, available.width() * 4 / 5));
        QVERIFY(size.height() >= std::min(860, available.height() * 4 / 5));
        // Where the screen has room for more than the smallest size, the window takes it.
        QCOMPARE(size.width() > least.width(), available.width() * 4 / 5 > least.width());
        QCOMPARE(size.height() > least.height(), available.height() * 4 / 5 > least.height());
        // Centred before the window system adds its frame, so off by the frame's width at most.
        QPoint const off = f.window->frameGeometry().center() - available.center();
        QVERIFY(qAbs(off.x()) <= 4 && qAbs(off.y()) <= 4);

        auto* pages = f.find<QTabWidget>("PageControl1");
        QVERIFY(pages);
        QStringList tabs;
        QStringList names;
        for (int i = 0; i < pages->count(); ++i) {
            tabs << postrix::test::Shown(pages->tabText(i));
            names << pages->widget(i)->objectName();
        }
        QCOMPARE(tabs, (QStringList{"App Info", "Sites", "Submit", "Site Builder"}));
        QCOMPARE(names, (QStringList{"AppInfoSheet", "SitesSheet", "SubmitSheet", "SiteBuilderSheet"}));

        // The first showing brings App Info to the front with its Company Information tab.
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("AppInfoSheet"));
        auto* inner = f.find<QTabWidget>("AppInfoPages");
        QStringList inner_tabs;
        for (int i = 0; i < inner->count(); ++i) {
            inner_tabs << postrix::test::Shown(inner->tabText(i));
        }
        QCOMPARE(inner_tabs,
                 (QStringList{"General", "Locations", "Description", "Company Information", "Catalogues"}));
        QCOMPARE(inner->currentWidget()->objectName(), QStringLiteral("CompanySheet"));

        // A fresh workspace: the folders exist and the shipped help page was copied in.
        for (auto const* dir :
             {"data", "companies", "cat", "sites", "sites/updates", "files", "reports", "images"}) {
            QVERIFY2(std::filesystem::is_directory(f.root.path() / dir), dir);
        }
        QVERIFY(std::filesystem::exists(f.root.path() / "help" / "index.html"));
        QVERIFY(std::filesystem::exists(f.root.path() / "images" / "pxsr.jpg"));
    }

    void everyPageGrowsWithTheWindowAndNothingIsCut() {
        Fixture f;
        f.ShowWindow();
        QStringList const growing{"SiteGrid",          "log",
                                  "ftplist",           "longdesc",
                                  "NotesToReviewer",   "EB_NewSubmissionMemo",
                                  "EB_FileScriptMemo", "EB_Email_NewSubmissionScriptMemo"};
        QStringList const fixed{"versionLbl", "month", "SiteGridCountLbl", "submitBtn"};
        auto check = [&f] { test::ExpectNothingClipped(*f.window); };
        // Also run at QT_SCALE_FACTOR=2 (see CMakeLists.txt): make sure the factor took hold.
        qreal const scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                : 1.0;
        QCOMPARE(f.window->devicePixelRatioF(), scale);

        f.window->resize(f.window->minimumSize());
        QTRY_COMPARE(f.window->size(), f.window->minimumSize());
        ForEveryPage(*f.window, check);
        auto const small = SizesOf(*f.window, growing + fixed);
        f.window->resize(1280, 800);
        QTRY_COMPARE(f.window->size(), QSize(1280, 800));
        ForEveryPage(*f.window, check);
        auto const large = SizesOf(*f.window, growing + fixed);

        for (QString const& name : growing) {
            QVERIFY2(small.count(name) && large.count(name), qPrintable(name));
            QVERIFY2(large.at(name).width() > small.at(name).width() + 200, qPrintable(name));
            QVERIFY2(large.at(name).height() > small.at(name).height() + 100, qPrintable(name));
        }
        for (QString const& name : fixed) {
            QVERIFY2(small.count(name) && large.count(name), qPrintable(name));
            QCOMPARE(large.at(name).height(), small.at(name).height());
        }
        QCOMPARE(large.at("month").width(), small.at("month").width());
        QCOMPARE(large.at("versionLbl").width(), small.at("versionLbl").width());
    }

    void thePicturesAreSharpOnADenseScreen() {
        // On a screen of device pixel ratio 2 the splash and About pictures come from their 2x files: the
        // same size on screen, twice the pixels.
        gui::TSplashForm splash;
        test::RecordingShell shell;
        gui::TAboutBox about(shell);
        qreal const ratio = splash.devicePixelRatioF();
        for (auto [window, name, size] :
             {std::tuple<QWidget*, const char*, QSize>{&splash, "SplashImage", {250, 164}},
              {&about, "ProgramIcon", {96, 96}}}) {
            auto* label = window->findChild<QLabel*>(name);
            QVERIFY2(label, name);
            QPixmap const picture = label->pixmap();
            QCOMPARE(picture.deviceIndependentSize().toSize(), size);
            QCOMPARE(picture.devicePixelRatio(), ratio > 1.0 ? 2.0 : 1.0);
            QCOMPARE(picture.size(), ratio > 1.0 ? size * 2 : size);
        }
    }

    void theWindowOpensWhereTheUserLeftIt() {
        Fixture f;
        f.ShowWindow();
        QRect const available = f.window->screen()->availableGeometry();
        // A size just above the smallest the pages allow (which grows as the pages gain controls), so that
        // it fits the offscreen screen at this place.
        QRect const place(available.x() + 30, available.y() + 40,
                          std::max(700, f.window->minimumWidth() + 10),
                          std::max(500, f.window->minimumHeight() + 10));
        // The stored place, not the first start's, is what the next start shows.
        QVERIFY(f.window->geometry() != place);
        f.window->setGeometry(place);
        QTRY_COMPARE(f.window->geometry(), place);
        QVERIFY(f.window->close());
        QCOMPARE(ReadWindowPlace(f.config.path()),
                 std::optional(WindowPlace{place.x(), place.y(), place.width(), place.height(), false}));
        // Nothing of it goes into the workspace's settings.
        QCOMPARE(ProfileFile(f.root.path() / "settings.dat").ReadNumber("MainWindow", "Width", 0), 0);

        f.window = f.OpenWindow(true);
        QCOMPARE(f.window->geometry(), place);
        f.ShowWindow();
        QCOMPARE(f.window->size(), place.size());

        // Maximised: the next start is maximised and returns to the same place when restored.
        f.window->showMaximized();
        QTRY_VERIFY(f.window->isMaximized());
        QVERIFY(f.window->close());
        QCOMPARE(ReadWindowPlace(f.config.path()),
                 std::optional(WindowPlace{place.x(), place.y(), place.width(), place.height(), true}));
        f.window = f.OpenWindow(true);
        f.ShowWindow();
        QVERIFY(f.window->isMaximized());
    }

    void aPlaceOutsideTheScreenIsBroughtBackIntoIt() {
        Fixture f;
        QRect const available = QGuiApplication::primaryScreen()->availableGeometry();
        struct Case {
            const char* what;
            WindowPlace stored;
        };
        std::vector<Case> const cases{
            {"far right and below", {available.right() + 3000, available.bottom() + 2000, 640, 480, false}},
            {"left of and above", {-5000, -4000, 640, 480, false}},
            {"larger than the screen", {0, 0, available.width() + 900, available.height() + 700, false}},
            {"smaller than the minimum", {available.x() + 10, available.y() + 10, 100, 80, false}},
        };
        for (auto const& c : cases) {
            WriteWindowPlace(f.config.path(), c.stored);
            auto window = f.OpenWindow(true);
            QRect const shown = window->geometry();
            QVERIFY2(available.contains(shown), c.what);
            QVERIFY2(shown.width() >= window->minimumSizeHint().width(), c.what);
            QVERIFY2(shown.height() >= window->minimumSizeHint().height(), c.what);
        }
    }

    void longHintsAreShownWrapped() {
        Fixture f;
        f.ShowWindow();
        f.ClickPage(2);
        auto* skip = f.find<QPushButton>("skip");
        QString const hint = skip->toolTip();
        QVERIFY(hint.size() > 100);
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), skip->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(skip, &event);
        QTRY_VERIFY(QToolTip::isVisible());
        QStringList const lines = QToolTip::text().split('\n');
        QVERIFY(lines.size() > 1);
        for (QString const& line : lines) {
            QVERIFY2(line.size() <= gui::kHintLineLength, qPrintable(line));
        }
        QCOMPARE(lines.join(' '), hint.simplified());
        QToolTip::hideText();
    }

    void hintTextsWrapBetweenWordsAndRichTextStaysAsItIs() {
        QString const long_word = QString(70, 'x');
        struct Case {
            QString hint;
            QString shown;
        };
        std::vector<Case> const cases{
            {"Short hint.", "Short hint."},
            {QString(60, 'a'), QString(60, 'a')},
            {QString(30, 'a') + " " + QString(30, 'b'), QString(30, 'a') + "\n" + QString(30, 'b')},
            {"one\n" + QString(40, 'a') + " " + QString(40, 'b'),
             "one\n" + QString(40, 'a') + "\n" + QString(40, 'b')},
            {"go " + long_word + " on", "go\n" + long_word + "\non"},
            {"<b>" + QString(40, 'a') + " " + QString(40, 'b') + "</b>",
             "<b>" + QString(40, 'a') + " " + QString(40, 'b') + "</b>"},
        };
        for (auto const& c : cases) {
            QCOMPARE(gui::WrapHint(c.hint), c.shown);
        }
    }

    void menusHaveTheirItemsInOrder() {
        Fixture f;
        auto* file = f.find<QMenu>("FileMenu");
        auto* help = f.find<QMenu>("HelpMenu");
        QVERIFY(file && help);
        QCOMPARE(file->title(), QStringLiteral("&File"));
        QCOMPARE(help->title(), QStringLiteral("&Help"));
        QCOMPARE(MenuTexts(file),
                 (QStringList{"&Settings", "&View Reports", "-", "&Import PAD File...", "&Export PAD File...",
                              "Export for &Catalogues...", "-", "&Update Data Files", "Undo Last Data Update",
                              "-", "Default FTP Script", "Default Email Scripts", "-", "E&xit"}));
        QCOMPARE(MenuTexts(f.find<QMenu>("Mnu_DefaultEMAILScript")), (QStringList{"New", "Update"}));
        QCOMPARE(MenuTexts(help),
                 (QStringList{"&Help", "Postrix Home Page", "Quillmark Home Page", "&About"}));
        for (auto const* name :
             {"Mnu_Settings", "Mnu_Reports", "Mnu_UpdateDataFiles", "Mnu_DefaultFTPScript",
              "Mnu_DefaultEMAILScript_NEW", "Mnu_DefaultEMAILScript_Update", "exitpd", "Help1", "About2"}) {
            QVERIFY2(f.find<QAction>(name), name);
        }
        QCOMPARE(f.find<QAction>("About2")->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
    }

    // Ctrl+A selects all in a text field, as everywhere on the desktop; from any other control it opens
    // the About box.
    void ctrlASelectsAllInATextFieldAndOpensTheAboutBoxElsewhere() {
        Fixture f;
        // Kinds of text field the window may gain: an editable combo and a read-only rich text box.
        auto* combo = new QComboBox(f.find<QWidget>("GeneralSheet"));
        combo->setEditable(true);
        combo->setEditText(QStringLiteral("typed into a combo"));
        auto* rich = new QTextEdit(f.find<QWidget>("GeneralSheet"));
        rich->setPlainText(QStringLiteral("read-only rich text"));
        rich->setReadOnly(true);
        f.ShowWindow();
        f.window->activateWindow();
        f.ClickPage(3); // the Site Builder shows the library's first site, a form post with its scripts
        f.find<QLineEdit>("version")->setText(QStringLiteral("2.5.1"));
        f.find<QPlainTextEdit>("longdesc")->setPlainText(QStringLiteral("A long description"));

        auto selected_all = [](QWidget* w) {
            if (auto* line = qobject_cast<QLineEdit*>(w)) {
                return !line->text().isEmpty() && line->selectedText() == line->text();
            }
            if (auto* box = qobject_cast<QComboBox*>(w)) {
                return box->lineEdit() != nullptr && box->lineEdit()->selectedText() == box->currentText();
            }
            if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
                return !plain->toPlainText().isEmpty() &&
                       plain->textCursor().selection().toPlainText() == plain->toPlainText();
            }
            if (auto* text = qobject_cast<QTextEdit*>(w)) {
                return text->textCursor().selection().toPlainText() == text->toPlainText();
            }
            return false;
        };
        struct Case {
            const char* what;
            QWidget* control;
            bool text_field;
        };
        std::vector<Case> const cases{
            {"line edit", f.find<QLineEdit>("version"), true},
            {"plain text memo", f.find<QPlainTextEdit>("longdesc"), true},
            {"script editor", f.find<QPlainTextEdit>("EB_NewSubmissionMemo"), true},
            {"editable combo", combo, true},
            {"read-only rich text", rich, true},
            {"choice list", f.find<QComboBox>("platforms"), false},
            {"run log", f.find<QListWidget>("log"), false},
        };
        auto& pages = *f.find<QTabWidget>("PageControl1");
        for (auto const& c : cases) {
            QVERIFY2(c.control != nullptr, c.what);
            QSignalBlocker const quiet(pages);
            test::ShowTabOf(pages, *c.control);
            test::ShowTabOf(*f.find<QTabWidget>("AppInfoPages"), *c.control);
            QVERIFY2(c.control->isEnabled(), c.what);
            f.window->activateWindow(); // again after an About box
            c.control->setFocus();
            QTRY_VERIFY2(c.control->hasFocus(), c.what);

            QString about;
            QTimer::singleShot(0, [&about] {
                if (auto* box = qobject_cast<gui::TAboutBox*>(QApplication::activeModalWidget())) {
                    about = box->windowTitle();
                    box->reject();
                }
            });
            QTest::keyClick(c.control, Qt::Key_A, Qt::ControlModifier);
            QTest::qWait(20); // the check above runs once even when no box came
            QCOMPARE(about, c.text_field ? QString() : QStringLiteral("About Postrix"));
            QVERIFY2(selected_all(c.control) == c.text_field, c.what);
            if (c.control == f.find<QLineEdit>("version")) {
                test::SavePicture(*f.window, QStringLiteral("ctrl-a-selects-all"));
            }
            if (c.text_field) {
                // The next key goes where the user typed: into the field, replacing its selected text.
                if (auto* line = qobject_cast<QLineEdit*>(c.control)) {
                    QTest::keyClicks(line, QStringLiteral("3"));
                    QCOMPARE(line->text(), QStringLiteral("3"));
                }
            }
        }
    }

    void tabSwitchIsRefusedWhilePosting() {
        Fixture f;
        f.window->show();
        auto* pages = f.find<QTabWidget>("PageControl1");
        pages->setCurrentWidget(f.find<QWidget>("SubmitSheet"));
        f.window->session().Posting = true;

        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(1).center());
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("SubmitSheet"));
        QCOMPARE(f.prompts.log,
                 (std::vector<std::string>{"beep", "message:Tab switching not allowed while posting."}));

        // With a company and an application shown, the Sites page asks for nothing either.
        f.window->session().Posting = false;
        f.ShowApp("Widget Pro");
        SaveLineList(f.window->session().gwide().CompaniesDir() / "companies.dat", {"Acme"});
        f.window->session().catalogue.LoadCompanies();
        pages->setCurrentIndex(1);
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("SitesSheet"));
        QCOMPARE(f.prompts.log.size(), std::size_t{2});
    }

    // Every save says so in the status bar for a few seconds, and the title's "*" follows the marks: an edit
    // sets it, the save that leaves nothing unsaved clears it.
    void savesAreConfirmedAndTheTitleMarksUnsavedEdits() {
        Fixture f;
        test::WriteToolWorkspace(f.root.path(), "");
        test::WriteSiteLibrary(f.root.path(), {"One"}, {},
                               {test::HttpSite("One", "http://127.0.0.1:1/post")});
        f.window = f.OpenWindow();
        f.ShowWindow();
        QWindow* shown = f.window->windowHandle();
        QCOMPARE(shown->title(), QStringLiteral("Postrix 2.24"));
        auto& pages = test::Child<QTabWidget>(*f.window, "PageControl1");
        struct Case {
            const char* page;
            std::function<void()> edit;
            std::function<void()> save;
            QString said;
        };
        auto const type_into = [&](const char* field, const char* text) {
            return [&f, field, text] {
                auto* edit = f.find<QLineEdit>(field);
                edit->setFocus();
                test::TypeText(*edit, QString::fromLatin1(text));
            };
        };
        auto const click = [&](const char* button) {
            return [&f, button] { QTest::mouseClick(f.find<QPushButton>(button), Qt::LeftButton); };
        };
        std::vector<Case> const cases{
            {"AppInfoSheet", type_into("version", "1"), click("SaveAppBtn2"), QStringLiteral("Saved Tool")},
            {"AppInfoSheet", type_into("conname", "Ann"), click("SaveCompanyBtn"),
             QStringLiteral("Saved Acme")},
            {"SiteBuilderSheet", type_into("EB_SitesWebUrlEdit", "x"), click("EB_UpdateSiteBtn"),
             QStringLiteral("Saved site One")},
            {"SitesSheet",
             [&] {
                 f.prompts.answers = {Answer::Yes};
                 click("AllToPostBtn")();
             },
             click("AppSiteChangeBtn"), QStringLiteral("Saved the site choices of Tool")},
        };
        for (auto const& c : cases) {
            f.ClickPage(pages.indexOf(f.find<QWidget>(c.page)));
            f.window->statusBar()->clearMessage();
            c.edit();
            QTRY_VERIFY2(f.window->isWindowModified(), c.page);
            QCOMPARE(shown->title(), QStringLiteral("Postrix 2.24*"));
            test::SavePicture(*f.window, QStringLiteral("unsaved-") + QLatin1String(c.page));
            c.save();
            QCOMPARE(f.window->statusBar()->currentMessage(), c.said);
            QVERIFY2(!f.window->isWindowModified(), c.page);
            QCOMPARE(shown->title(), QStringLiteral("Postrix 2.24"));
            test::SavePicture(*f.window, QStringLiteral("saved-") + QLatin1String(c.page));
        }
        QCOMPARE(f.prompts.log, std::vector<std::string>{"ask:Sure you want to change all to \"Post\"?"});

        // The default scripts of the File menu are saved in their editor, which closes then.
        test::WhenModalShown<gui::TDefaultScriptFrm>([](gui::TDefaultScriptFrm& editor) {
            QTest::mouseClick(&test::Child<QPushButton>(editor, "SaveBtn"), Qt::LeftButton);
        });
        f.find<QAction>("Mnu_DefaultFTPScript")->trigger();
        QCOMPARE(f.window->statusBar()->currentMessage(), QStringLiteral("Saved the default FTP script"));

        // A save that cannot write says so, and the status bar claims nothing.
        f.window->statusBar()->clearMessage();
        f.ClickPage(0);
        type_into("version", "2")();
        {
            test::ImmutableFolder const locked(f.root.path() / "data");
            if (!locked.Made()) {
                QSKIP("needs root and a file system with the immutable flag");
            }
            f.prompts.log.clear();
            click("SaveAppBtn1")();
        }
        QCOMPARE(f.prompts.log.size(), std::size_t{1});
        QVERIFY(f.prompts.log.front().starts_with("message:Unable to write to "));
        QCOMPARE(f.window->statusBar()->currentMessage(), QString());
        QTRY_VERIFY(f.window->isWindowModified());
    }

    // The status bar names the workspace in use when the mouse rests on it.
    void theStatusBarNamesTheWorkspace() {
        Fixture f;
        f.ShowWindow();
        auto* label = f.find<QLabel>("WorkspaceLbl");
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), QStringLiteral("Workspace (portable)"));
        QString const expected =
            QStringLiteral("Workspace: ") + QString::fromStdString(f.root.path().string()) + " (portable)";
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(label, &event);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), expected);
        QToolTip::hideText();
    }

    void closingWithCancelKeepsTheWindowAndWritesNothing() {
        Fixture f;
        f.window->show();
        f.ShowApp("Widget Pro");
        f.window->session().catalogue.ClearChangeMarks();
        f.window->session().catalogue.CompanyInfoChanged();
        f.prompts.answers = {Answer::Cancel};

        QVERIFY(!f.window->close());
        QVERIFY(f.window->isVisible());
        QVERIFY(!std::filesystem::exists(f.root.path() / "settings.dat"));
        QCOMPARE(f.prompts.log,
                 (std::vector<std::string>{"ask:Would you like to save Changed Company Info?"}));

        f.prompts.answers = {Answer::No};
        QVERIFY(f.window->close());
        QCOMPARE(ProfileFile(f.root.path() / "settings.dat").ReadText("SETTINGS", "LastAppLoaded", ""),
                 std::string("Widget Pro"));
    }

    // A field that checks its text when it loses the focus is told so while the window goes away; by then
    // nothing the check reads may be gone. The sanitizer build turns a read of freed memory into a failure.
    void theWindowGoesCleanlyWhileACheckedFieldHasTheFocus() {
        for (auto const* field : {"day", "month", "year", "char8name"}) {
            for (bool const closed_first : {true, false}) {
                Fixture f;
                f.ShowWindow();
                f.window->activateWindow();
                auto* edit = f.find<QLineEdit>(field);
                QVERIFY2(edit != nullptr, field);
                test::ShowTabOf(*f.find<QTabWidget>("AppInfoPages"), *edit);
                edit->setFocus();
                QTRY_VERIFY2(edit->hasFocus(), field);
                if (closed_first) {
                    QVERIFY2(f.window->close(), field);
                }
                f.window.reset();
                QVERIFY(f.prompts.log.empty());
            }
        }
    }

    void exitButtonAndMenuCloseTheWindow() {
        for (auto const* via : {"exitb", "exitpd"}) {
            Fixture f;
            f.window->show();
            QVERIFY(f.window->isVisible());
            if (auto* button = f.find<QPushButton>(via)) {
                button->click();
            } else {
                f.find<QAction>(via)->trigger();
            }
            QVERIFY2(!f.window->isVisible(), via);
        }
    }

    // F1 opens the help at the section of the control with the focus, through an address the desktop's
    // opener keeps whole; the Help menu opens its top.
    void helpOpensAtTheSectionOfTheFocusedControl() {
        Fixture f;
        f.ShowWindow();
        std::string const page = "file://" + (f.root.path() / "help" / "index.html").string();
        auto& pages = *f.find<QTabWidget>("PageControl1");
        auto& inner = *f.find<QTabWidget>("AppInfoPages");
        auto press_f1_in = [&](const char* name) {
            return [&, name] {
                auto* control = f.find<QWidget>(name);
                QVERIFY2(control != nullptr, name);
                QSignalBlocker const quiet(pages);
                test::ShowTabOf(pages, *control);
                test::ShowTabOf(inner, *control);
                f.window->activateWindow();
                control->setFocus();
                QTRY_VERIFY2(control->hasFocus(), name);
                QTest::keyClick(control, Qt::Key_F1);
            };
        };
        struct Case {
            const char* what;
            std::function<void()> act;
            int context; // 0: the top
        };
        std::vector<Case> const cases{
            {"Help menu", [&f] { f.find<QAction>("Help1")->trigger(); }, 0},
            {"Company Information", press_f1_in("conname"), kHelpCompanyInfo},
            {"General", press_f1_in("version"), kHelpGeneral},
            {"Locations", press_f1_in("dl1_32"), kHelpLocations},
            {"Description", press_f1_in("longdesc"), kHelpDescription},
            {"Catalogues", press_f1_in("license"), kHelpCatalogues},
            {"Sites", press_f1_in("SiteGrid"), kHelpSites},
            {"run log", press_f1_in("log"), kHelpSubmitLog},
            {"FTP list", press_f1_in("ftplist"), kHelpSubmitLog},
            {"Site Builder", press_f1_in("EB_SiteNameCombo"), kHelpSiteBuilder},
            {"nothing focused, Locations in front",
             [&] {
                 QSignalBlocker const quiet(pages);
                 pages.setCurrentWidget(f.find<QWidget>("AppInfoSheet"));
                 inner.setCurrentWidget(f.find<QWidget>("LocationsSheet"));
                 f.window->setFocus();
                 QTest::keyClick(f.window.get(), Qt::Key_F1);
             },
             kHelpLocations},
            {"Settings dialog",
             [&f] {
                 test::WhenModalShown<QDialog>([](QDialog& dialog) {
                     auto& field = test::Child<QLineEdit>(dialog, "HTTPproxyServerEdit");
                     field.setFocus();
                     QTest::keyClick(&field, Qt::Key_F1);
                     dialog.reject();
                 });
                 f.find<QAction>("Mnu_Settings")->trigger();
             },
             kHelpSites},
        };
        std::string const index = ReadFileBytes(f.root.path() / "help" / "index.html").value_or("");
        for (auto const& c : cases) {
            f.shell.urls.clear();
            c.act();
            QVERIFY2(f.shell.urls.size() == 1, c.what);
            std::string const opened = f.shell.urls.front();
            QVERIFY2(opened.find('#') == std::string::npos, c.what);
            std::string const section = "help-" + std::to_string(c.context);
            QCOMPARE(test::Destination(opened), c.context == 0 ? page : page + "#" + section);
            QVERIFY2(c.context == 0 || index.find("id=\"" + section + "\"") != std::string::npos, c.what);
        }

        f.shell.urls.clear();
        f.find<QAction>("Mnu_PostrixHomePage")->trigger();
        f.find<QAction>("Mnu_QuillmarkHomePage")->trigger();
        QCOMPARE(f.shell.urls,
                 (std::vector<std::string>{std::string(kProductHomePage), std::string(kPublisherHomePage)}));
    }

    // The help section of each page explains every field the page shows, by the caption the user sees.
    void theHelpOfEachPageNamesEveryFieldOnIt() {
        Fixture f;
        gui::TSettingsForm settings(f.window->session().settingsStore(), f.window->session().settings,
                                    f.window.get());
        gui::TCatalogueExportFrm catalogue_export(f.window->session(), f.secrets, f.window.get());
        std::string const index = ReadFileBytes(f.root.path() / "help" / "index.html").value_or("");
        auto section_text = [&index](int context) {
            std::string const start = "<h2 id=\"help-" + std::to_string(context) + "\">";
            std::size_t const from = index.find(start);
            std::size_t const to = index.find("<h2", from + start.size());
            if (from == std::string::npos) {
                return QString();
            }
            QString const html = QString::fromStdString(index.substr(from, to - from));
            return QTextDocumentFragment::fromHtml(html).toPlainText().replace(QChar(0x2019),
                                                                               QLatin1Char('\''));
        };
        // A caption as the help writes it: without its mnemonic mark and its colon.
        auto caption = [](QString text) {
            text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
            text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
            text = text.simplified();
            while (text.endsWith(QLatin1Char(':'))) {
                text.chop(1);
            }
            return text;
        };
        struct Page {
            QWidget* sheet;
            int context;
        };
        std::vector<Page> const pages{
            {f.find<QWidget>("CompanySheet"), kHelpCompanyInfo},
            {f.find<QWidget>("GeneralSheet"), kHelpGeneral},
            {f.find<QWidget>("LocationsSheet"), kHelpLocations},
            {f.find<QWidget>("DescriptionSheet"), kHelpDescription},
            {f.find<QWidget>("CatalogueSheet"), kHelpCatalogues},
            {&catalogue_export, kHelpCatalogues},
            {f.find<QWidget>("SitesSheet"), kHelpSites},
            {&settings, kHelpSites},
            {f.find<QWidget>("SubmitSheet"), kHelpSubmitLog},
            {f.find<QWidget>("SiteBuilderSheet"), kHelpSiteBuilder},
        };
        QStringList missing;
        for (auto const& page : pages) {
            QVERIFY(page.sheet != nullptr);
            QString const help = section_text(page.context);
            QVERIFY2(!help.isEmpty(), qPrintable(page.sheet->objectName()));
            QStringList captions;
            for (auto* label : page.sheet->findChildren<QLabel*>()) {
                if (label->buddy() != nullptr) {
                    // A label spaced out into two captions (a unit and the next field's name) names both.
                    for (QString const& part : label->text().split(
                             QRegularExpression(QStringLiteral("\\s{2,}")), Qt::SkipEmptyParts)) {
                        captions << caption(part);
                    }
                }
            }
            for (auto* choice : page.sheet->findChildren<QAbstractButton*>()) {
                if (qobject_cast<QCheckBox*>(choice) != nullptr ||
                    qobject_cast<QRadioButton*>(choice) != nullptr) {
                    captions << caption(choice->text());
                }
            }
            for (auto* group : page.sheet->findChildren<QGroupBox*>()) {
                if (!group->title().isEmpty()) {
                    captions << caption(group->title());
                }
            }
            QVERIFY2(!captions.isEmpty(), qPrintable(page.sheet->objectName()));
            for (QString const& text : captions) {
                if (!help.contains(text, Qt::CaseInsensitive)) {
                    missing << page.sheet->objectName() + QStringLiteral(": ") + text;
                }
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("; "))));
    }

    void everyAddressThatCannotBeOpenedIsShownToTheUser() {
        test::MainWindowFixture<test::ScriptedPrompts, NoBrowser> f;
        f.window = f.OpenWindow(true);
        f.ShowWindow();
        auto action = [&f](const char* name) {
            return [&f, name] { test::Child<QAction>(*f.window, name).trigger(); };
        };
        std::string const page = "file://" + (f.root.path() / "help" / "index.html").string();
        struct Case {
            const char* what;
            std::function<void()> act;
            std::string url;
        };
        std::vector<Case> const cases{
            {"Help menu", action("Help1"), page},
            {"F1", [&f] { QTest::keyClick(f.window.get(), Qt::Key_F1); }, page + "#help-1000"},
            {"product home page", action("Mnu_PostrixHomePage"), std::string(kProductHomePage)},
            {"publisher home page", action("Mnu_QuillmarkHomePage"), std::string(kPublisherHomePage)},
            {"About box web button",
             [&f] {
                 test::WhenModalShown<gui::TAboutBox>([](gui::TAboutBox& box) {
                     QTest::mouseClick(&test::Child<QPushButton>(box, "QuillmarkWebBtn"), Qt::LeftButton);
                     box.reject();
                 });
                 test::Child<QAction>(*f.window, "About2").trigger();
             },
             std::string(kPublisherHomePage)},
        };
        for (auto const& c : cases) {
            f.prompts.log.clear();
            c.act();
            QVERIFY2(!f.shell.urls.empty() && test::Destination(f.shell.urls.back()) == c.url, c.what);
            QCOMPARE(f.prompts.log, (std::vector<std::string>{
                                        "message:Postrix could not start a web browser. Please open this "
                                        "address yourself:\n" +
                                        f.shell.urls.back()}));
        }
    }

    void addLogLineAppendsAndShowsTheLastLine() {
        Fixture f;
        f.window->show();
        for (int i = 0; i < 200; ++i) {
            f.window->AddLogLine(QStringLiteral("line %1").arg(i));
        }
        auto* log = f.find<QListWidget>("log");
        QCOMPARE(log->count(), 200);
        QCOMPARE(log->item(199)->text(), QStringLiteral("line 199"));
        f.find<QTabWidget>("PageControl1")->setCurrentWidget(f.find<QWidget>("SubmitSheet"));
        QTRY_VERIFY(log->visualItemRect(log->item(199)).bottom() <= log->viewport()->height());
        QVERIFY(log->visualItemRect(log->item(199)).top() >= 0);
    }

    void wakeRestoresAMinimisedWindow() {
        Fixture f;
        f.window->show();
        f.window->showMinimized();
        QTRY_VERIFY(f.window->isMinimized());
        f.window->WakeUp();
        QTRY_VERIFY(!f.window->isMinimized());
        QVERIFY(f.window->isVisible());
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
