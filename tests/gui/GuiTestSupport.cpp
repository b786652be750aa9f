#include "GuiTestSupport.h"

#include "core/FileBytes.h"
#include "core/sites/EngineBuilder.h"
#include "core/workspace/AtomicFile.h"
#include "core/workspace/GlobalWide.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace postrix::test {

// ---- Controls, modal dialogs and the shell (dialog tests) ----

void MissingChild(const QObject& parent, const char* type_name, const QString& name) {
    qFatal("%s '%s' has no %s named '%s'", parent.metaObject()->className(), qPrintable(parent.objectName()),
           type_name, qPrintable(name));
}

// Sends one press and release for each QChar, with the character as the event's text and no real
// key code. A character outside the basic plane therefore arrives as two events, one for each
// surrogate.
void TypeText(QWidget& widget, const QString& text) {
    for (QChar const c : text) {
        QTest::sendKeyEvent(QTest::Click, &widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Call this before the action that opens the dialog: exec() blocks, and the timer then fires
// inside the dialog's own event loop. The callback has to close the dialog, or exec() never
// returns. Subclasses of the type match too.
void WhenModalShown(const QMetaObject& type, std::function<void(QWidget&)> act, int timeout_ms) {
    // Outlives this call, which returns at once; the timer deletes itself after a match or the
    // timeout.
    auto* poll = new QTimer(qApp);
    auto const started = std::make_shared<QElapsedTimer>();
    started->start();
    poll->setInterval(10);
    // The meta object is captured by reference and must outlive the timer, as a class's
    // staticMetaObject does.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, started, &type, act = std::move(act), timeout_ms] {
        QWidget* const modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible() && modal->metaObject()->inherits(&type)) {
            poll->deleteLater();
            // Stopped before the callback runs, because that may open another dialog whose event
            // loop would fire the timer again. The deferred deletion waits until control is back
            // in the present loop, so the callback stays alive while it runs.
            poll->stop();
            act(*modal);
        } else if (started->elapsed() > timeout_ms) {
            // After the timeout the callback is not called and this message is the only sign, so a
            // test should check that its callback ran.
            std::fprintf(stderr, "no modal %s appeared within %d ms\n", type.className(), timeout_ms);
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}

// ---- Finding and driving controls ----

QString Shown(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
            ++i;
        }
        shown += caption[i];
    }
    return shown;
}

QStringList Items(const QComboBox& combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i) {
        items << combo.itemText(i);
    }
    return items;
}

// Finds the label through its buddy link, not its position or text; null if no label has this
// control as buddy.
QLabel* LabelOf(const QWidget& window, const QWidget& control) {
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->buddy() == &control) {
            return label;
        }
    }
    return nullptr;
}

// Goes through the popup as a user would, so the combo box emits activated, which setCurrentIndex
// on the combo box would not do.
void PickFromList(QComboBox& combo, const QString& text) {
    int const index = combo.findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo.showPopup();
    QAbstractItemView* view = combo.view();
    view->setCurrentIndex(view->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
}

std::string Destination(const std::string& url) {
    QUrl const address(QString::fromStdString(url));
    if (!address.isLocalFile()) {
        return url;
    }
    std::string const html = ReadFileBytes(address.toLocalFile().toStdString()).value_or("");
    std::string const refresh = "<meta http-equiv=\"refresh\" content=\"0; url=";
    std::size_t const at = html.find(refresh);
    if (at == std::string::npos) {
        return url;
    }
    std::size_t const from = at + refresh.size();
    return html.substr(from, html.find('"', from) - from);
}

// The control may sit at any depth in a page. If no page holds it, the current tab stays.
void ShowTabOf(QTabWidget& tabs, const QWidget& control) {
    for (int i = 0; i < tabs.count(); ++i) {
        if (tabs.widget(i)->isAncestorOf(&control)) {
            tabs.setCurrentIndex(i);
        }
    }
}

void ClickTab(QTabWidget& tabs, int index) {
    QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(index).center());
}

// Item views take mouse events on their viewport, so the point is in viewport coordinates. The
// last release ends the second press.
void DoubleClickAt(QWidget& viewport, QPoint at) {
    QTest::mouseClick(&viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(&viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&viewport, Qt::LeftButton, {}, at);
}

// Returns the texts of the context menu and triggers its last action; the list is empty if no menu
// came. Shortcut and mnemonic are removed, so "&Copy\tCtrl+C" is returned as "Copy".
QStringList RightClick(QWidget& control) {
    QWidget* target = &control;
    // A scroll area gets its context-menu events through the viewport, so the event is sent there.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(&control)) {
        target = area->viewport();
    }
    QStringList seen;
    // Dies with this call, so a menu that never came cannot fire it later.
    QTimer answer;
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, [&seen] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions()) {
                seen << action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
            }
            if (!menu->actions().isEmpty()) {
                menu->setActiveAction(menu->actions().back());
            }
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    // Has to start before the event is sent: a menu opened with exec() blocks sendEvent until the
    // timer's Return key closes it.
    answer.start(50);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), target->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(target, &event);
    // A text editor's menu pops up without blocking: wait for the look at it.
    (void)QTest::qWaitFor([&answer] { return !answer.isActive(); }, 1000);
    return seen;
}

void SavePicture(QWidget& window, const QString& name) {
    QString const folder = qEnvironmentVariable("POSTRIX_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        window.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
}

void ExpectNothingClipped(const QWidget& window) {
    for (QWidget const* w : window.findChildren<QWidget*>()) {
        // isVisibleTo also works while the window itself is hidden, and it leaves out pages of
        // tabs not shown. Windows are skipped because their geometry is in screen coordinates, not
        // the parent's.
        if (!w->isVisibleTo(&window) || w->parentWidget() == nullptr || w->isWindow()) {
            continue;
        }
        QString const where =
            window.objectName() + ": " + w->objectName() + " in " + w->parentWidget()->objectName();
        // Geometry is relative to the parent: a child at x = 90 with width 20 sticks out of a
        // parent 100 wide.
        QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), qPrintable(where));
        if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w)) {
            // Text needs its full preferred width, but for the height the minimum hint is enough.
            QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(where));
            QVERIFY2(w->height() >= w->minimumSizeHint().height(), qPrintable(where));
        }
    }
}

// ---- A main window over a workspace in a temporary folder ----

void WriteSiteLibrary(const std::filesystem::path& root, const std::vector<std::string>& maker,
                      const std::vector<std::string>& user, const std::vector<SiteDefinition>& sites) {
    TGWide const gwide(root);
    gwide.CreateDirectories();
    ScriptedPrompts quiet;
    TEngBuild engine(gwide, quiet);
    engine.lists.MakerSiteList = maker;
    engine.lists.UserSiteList = user;
    engine.SaveSiteLists();
    // SaveSite writes whichever site the engine currently holds, so each one is put there first.
    // The names are not added to the lists here; the caller passes them in maker or user.
    for (auto const& site : sites) {
        engine.site = site;
        engine.SaveSite();
    }
}

std::unique_ptr<gui::TMainFrm> OpenMainWindow(const std::filesystem::path& root,
                                              const std::filesystem::path& config, Prompts& prompts,
                                              SecretStore& secrets, Shell& shell, bool shipped_data) {
    Session::Options options;
    options.root_dir = root;
    options.user_config_dir = config;
    if (shipped_data) {
        options.shipped_data = std::filesystem::path(POSTRIX_SOURCE_DATA_DIR);
    }
    auto window = std::make_unique<gui::TMainFrm>(options, prompts, secrets, shell);
    // Throws because QVERIFY contains a plain return, which does not compile in a function that
    // returns a value.
    if (!window->LoadWorkspace()) {
        throw std::runtime_error("workspace did not load");
    }
    return window;
}

void ShowAndWait(QWidget& window) {
    window.show();
    // show() only asks for the window; waiting for exposure keeps a test from sending input before
    // it is on screen.
    if (!QTest::qWaitForWindowExposed(&window)) {
        throw std::runtime_error("the window was never shown");
    }
}

SiteDefinition HttpSite(std::string name, const std::string& url, const std::string& script) {
    SiteDefinition site;
    site.name = std::move(name);
    site.SITE_TYPE = 2;
    site.SITE_SYSTEM = 3;
    site.USE_HTTP_POST = true;
    site.HTTP_NEW_SCRIPT_URL = url;
    site.HTTP_UPDATE_SCRIPT_URL = url;
    site.script(ScriptKind::HTTP_NEW) = script;
    site.script(ScriptKind::HTTP_UPDATE) = script;
    return site;
}

// Writes the files as raw text. Names tie them together: "Tool" in Applications.dat belongs to
// Tool.dat, and "Acme" in companies.dat to Acme.dat and the CONAME lines.
void WriteToolWorkspace(const std::filesystem::path& root, std::string_view settings) {
    for (auto const* dir : {"data", "companies", "files"}) {
        std::filesystem::create_directories(root / dir);
    }
    WriteBytes(root / "files" / "tool.zip", "PK");
    WriteBytes(root / "data" / "Applications.dat", "Tool\r\n");
    WriteBytes(root / "data" / "Tool.dat",
               "[COMPANY]\r\nCONAME=Acme\r\n[APPINFO]\r\nVERSION=1.5\r\n8CHAR=tool\r\nPLATFORM=Windows 95\r\n"
               "DSTATUS=Full\r\nSTATUS=Shareware\r\nPATH=" +
                   (root / "files" / "tool.zip").string() + "\r\n");
    WriteBytes(root / "companies" / "companies.dat", "Acme\r\n");
    WriteBytes(root / "companies" / "Acme.dat", "[COMPANY]\r\nCONAME=Acme\r\n");
    // The caller's text is appended directly after the [SETTINGS] lines, so its keys fall into
    // that section unless it opens another.
    WriteBytes(root / "settings.dat",
               "[SETTINGS]\r\nSMTP=127.0.0.1:1\r\nEMAIL=me@example.com\r\nNAME=Me\r\n" +
                   std::string(settings));
}

} // namespace postrix::test
