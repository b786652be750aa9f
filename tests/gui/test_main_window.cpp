// The main window: its shape, pages, menus, page-switch guard, help, close questions and wake-up.
#include "GuiTestSupport.h"

#include "app/AboutForm.h"
#include "app/MainFrm.h"
#include "app/Publisher.h"
#include "support/ScriptedPrompts.h"
#include "workspace/ProfileFile.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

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

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void captionShapeAndPages() {
        Fixture f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QCOMPARE(f.window->windowTitle(), QStringLiteral("Postrix 2.24"));
        QCOMPARE(f.find<QWidget>("ClientArea")->size(), QSize(596, 407));
        QVERIFY(f.window->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(f.window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(f.window->minimumSize(), f.window->maximumSize()); // not resizable

        auto* pages = f.find<QTabWidget>("PageControl1");
        QVERIFY(pages);
        QStringList tabs;
        QStringList names;
        for (int i = 0; i < pages->count(); ++i) {
            tabs << pages->tabText(i);
            names << pages->widget(i)->objectName();
        }
        QCOMPARE(tabs, (QStringList{"App Info", "Sites", "Submit", "Site Builder"}));
        QCOMPARE(names, (QStringList{"AppInfoSheet", "SitesSheet", "SubmitSheet", "SiteBuilderSheet"}));

        // The first showing brings App Info to the front with its Company Information tab.
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("AppInfoSheet"));
        auto* inner = f.find<QTabWidget>("AppInfoPages");
        QStringList inner_tabs;
        for (int i = 0; i < inner->count(); ++i) {
            inner_tabs << inner->tabText(i);
        }
        QCOMPARE(inner_tabs, (QStringList{"General", "Locations", "Description", "Company Information"}));
        QCOMPARE(inner->currentWidget()->objectName(), QStringLiteral("CompanySheet"));

        // A fresh workspace: the folders exist and the shipped help page was copied in.
        for (auto const* dir :
             {"data", "companies", "cat", "sites", "sites/updates", "files", "reports", "images"}) {
            QVERIFY2(std::filesystem::is_directory(f.root.path() / dir), dir);
        }
        QVERIFY(std::filesystem::exists(f.root.path() / "help" / "index.html"));
        QVERIFY(std::filesystem::exists(f.root.path() / "images" / "pxsr.jpg"));
    }

    void menusHaveTheirItemsInOrder() {
        Fixture f;
        auto* file = f.find<QMenu>("FileMenu");
        auto* help = f.find<QMenu>("HelpMenu");
        QVERIFY(file && help);
        QCOMPARE(file->title(), QStringLiteral("&File"));
        QCOMPARE(help->title(), QStringLiteral("&Help"));
        QCOMPARE(MenuTexts(file), (QStringList{"&Settings", "&View Reports", "-", "&Update Data Files", "-",
                                               "Default FTP Script", "Default Email Scripts", "-", "E&xit"}));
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

    void ctrlAOpensTheAboutBoxEvenFromALineEdit() {
        Fixture f;
        auto* edit = new QLineEdit(f.find<QWidget>("GeneralSheet"));
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        f.find<QTabWidget>("AppInfoPages")->setCurrentIndex(0);
        f.window->activateWindow();
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());

        QString seen;
        QTimer::singleShot(0, [&seen] {
            if (auto* box = qobject_cast<gui::TAboutBox*>(QApplication::activeModalWidget())) {
                seen = box->windowTitle();
                box->reject();
            }
        });
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(seen, QStringLiteral("About Postrix"));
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
        f.window->session().currentCompany = "Acme";
        f.window->session().currentApp = "Widget Pro";
        pages->setCurrentIndex(1);
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("SitesSheet"));
        QCOMPARE(f.prompts.log.size(), std::size_t{2});
    }

    void closingWithCancelKeepsTheWindowAndWritesNothing() {
        Fixture f;
        f.window->show();
        f.window->session().currentApp = "Widget Pro";
        f.window->session().CompanyChanged = true;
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

    void helpOpensThePageOfTheFocusedContext() {
        Fixture f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        f.find<QAction>("Help1")->trigger();
        auto* pages = f.find<QTabWidget>("PageControl1");
        pages->setCurrentWidget(f.find<QWidget>("SubmitSheet"));
        f.window->activateWindow();
        f.find<QListWidget>("log")->setFocus();
        QTRY_VERIFY(f.find<QListWidget>("log")->hasFocus());
        QTest::keyClick(f.find<QListWidget>("log"), Qt::Key_F1);
        pages->setCurrentWidget(f.find<QWidget>("SiteBuilderSheet"));
        f.window->setFocus();
        QTest::keyClick(f.window.get(), Qt::Key_F1);
        f.find<QAction>("Mnu_PostrixHomePage")->trigger();
        f.find<QAction>("Mnu_QuillmarkHomePage")->trigger();

        std::string const page = "file://" + (f.root.path() / "help" / "index.html").string();
        QCOMPARE(f.shell.urls,
                 (std::vector<std::string>{page, page + "#help-1005", page + "#help-1006",
                                           std::string(kProductHomePage), std::string(kPublisherHomePage)}));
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
            QVERIFY2(!f.shell.urls.empty() && f.shell.urls.back() == c.url, c.what);
            QCOMPARE(f.prompts.log, (std::vector<std::string>{
                                        "message:Postrix could not start a web browser. Please open this "
                                        "address yourself:\n" +
                                        c.url}));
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
