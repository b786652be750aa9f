// Small helpers the GUI tests share: finding controls by name, answering modal dialogs, fake ports.
#pragma once

#include "core/ports/Shell.h"
#include "core/sites/SiteDefinition.h"
#include "core/workspace/FileSecretStore.h"
#include "gui/app/TMainFrm.h"
#include "gui/submit/RunController.h"
#include "support/FixedClock.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace postrix::test {

// ---- Controls, modal dialogs and the shell (dialog tests) ----

// The child called name of type T. A missing control makes every later step meaningless, so the
// run stops there and says which control it looked for.
[[noreturn]] void MissingChild(const QObject& parent, const char* type_name, const QString& name);

template <typename T> T& Child(const QObject& parent, const QString& name) {
    T* const found = parent.findChild<T*>(name);
    if (found == nullptr) {
        MissingChild(parent, T::staticMetaObject.className(), name);
    }
    return *found;
}

// Types text into widget key by key, each press carrying its character, so any text can be typed
// (QTest::keyClicks takes ASCII only).
void TypeText(QWidget& widget, const QString& text);

// Calls act once a modal dialog of the given class is the active modal widget, from inside the modal
// loop that shows it. Gives up after timeout_ms; the test then fails on what act did not do.
void WhenModalShown(const QMetaObject& type, std::function<void(QWidget&)> act, int timeout_ms = 5000);

template <typename T> void WhenModalShown(std::function<void(T&)> act, int timeout_ms = 5000) {
    WhenModalShown(
        T::staticMetaObject, [act = std::move(act)](QWidget& widget) { act(static_cast<T&>(widget)); },
        timeout_ms);
}

// A Shell that opens nothing and remembers every address it was asked to open; it reports success
// unless told to act as a desktop where no browser starts.
class RecordingShell : public Shell {
public:
    std::vector<std::string> opened;
    bool opens = true;

    bool OpenUrl(std::string_view url) override {
        opened.emplace_back(url);
        return opens;
    }
};

// Where an address leads a browser: a page that only sends it on (a refresh to another address) leads to
// that address; anything else to itself.
std::string Destination(const std::string& url);

// ---- Finding and driving controls ----

// A caption as the user reads it: without the marks of its Alt+letter key ("&&" shows as "&").
QString Shown(const QString& caption);

// The texts of a combo box's items, in order.
QStringList Items(const QComboBox& combo);

// The label under window that names a control (its buddy), or null.
QLabel* LabelOf(const QWidget& window, const QWidget& control);

// The user's way of picking an entry of a combo box: open the list, move to the entry, press Enter.
void PickFromList(QComboBox& combo, const QString& text);

// Brings to the front the tab of tabs that holds control.
void ShowTabOf(QTabWidget& tabs, const QWidget& control);

// Clicks the tab at index, as the user would.
void ClickTab(QTabWidget& tabs, int index);

// A double click on viewport as the window system delivers it: press, release, double click, release.
void DoubleClickAt(QWidget& viewport, QPoint at);

// Chooses the last item of the right-click menu a control shows (the one the program adds to an edit menu),
// with the keyboard; returns the menu's texts as shown, without accelerator marks and shortcuts (none when
// no menu came).
QStringList RightClick(QWidget& control);

// Every caption under window is whole, and no control reaches out of the one holding it.
void ExpectNothingClipped(const QWidget& window);

// A picture of the window, "<name>.png", for a person to look at: only when POSTRIX_SCREENSHOT_DIR names a
// folder for them; a test run otherwise writes nothing outside its own folder.
void SavePicture(QWidget& window, const QString& name);

// ---- A main window over a workspace in a temporary folder ----

// A site that takes a form post at `url`, new or update, with `script` (the application's name unless told).
SiteDefinition HttpSite(std::string name, const std::string& url,
                        const std::string& script = "name=%APPNAME%");

// A workspace under `root` for a run: the application "Tool" 1.5 (Shareware, its archive files/tool.zip) of
// the company "Acme", and settings.dat with a mail server that refuses, the sender, and `settings` lines
// ("KEY=value\r\n" each).
void WriteToolWorkspace(const std::filesystem::path& root, std::string_view settings);

// Writes a site library the way the program stores it: the publisher's and the user's lists of names,
// then each site's files.
void WriteSiteLibrary(const std::filesystem::path& root, const std::vector<std::string>& maker,
                      const std::vector<std::string>& user, const std::vector<SiteDefinition>& sites);

// A main window over root, its user settings in config, with its workspace loaded (throws when it does
// not load). With shipped_data the shipped files come from the source tree.
std::unique_ptr<gui::TMainFrm> OpenMainWindow(const std::filesystem::path& root,
                                              const std::filesystem::path& config, Prompts& prompts,
                                              SecretStore& secrets, Shell& shell, bool shipped_data);

// Shows a window and waits until it is on screen; throws when it never is.
void ShowAndWait(QWidget& window);

// The temporary folders, the stores and ports a main window uses, and the window itself once opened.
template <typename PromptsT = ScriptedPrompts, typename ShellT = RecordingShell> struct MainWindowFixture {
    TempDir root;
    TempDir config;
    PromptsT prompts;
    FileSecretStore secrets{config.path() / "secrets.dat"};
    ShellT shell;
    std::unique_ptr<gui::TMainFrm> window;

    std::unique_ptr<gui::TMainFrm> OpenWindow(bool shipped_data = false) {
        return OpenMainWindow(root.path(), config.path(), prompts, secrets, shell, shipped_data);
    }
    void ShowWindow() const { ShowAndWait(*window); }
    // Clicks the main window's page tab at index.
    void ClickPage(int index) const { ClickTab(Child<QTabWidget>(*window, "PageControl1"), index); }
};

// A main window over the run workspace a test wrote under root, shown on the Submit page with the run's clock
// fixed, and the window's controls by name.
template <typename PromptsT = ScriptedPrompts> struct SubmitPageFixture : MainWindowFixture<PromptsT> {
    FixedClock clock;

    void OpenOnSubmitPage() {
        auto& window = this->window;
        window = this->OpenWindow();
        window->runController().SetClock(clock);
        this->ShowWindow();
        auto& tabs = Child<QTabWidget>(*window, "PageControl1");
        ClickTab(tabs, tabs.indexOf(&Child<QWidget>(*window, "SubmitSheet")));
    }
    template <typename T> T& find(const char* name) {
        return Child<T>(*this->window, QString::fromLatin1(name));
    }
    // The texts of the list called list_name, in order.
    QStringList Lines(const char* list_name) {
        QStringList lines;
        auto& list = find<QListWidget>(list_name);
        for (int i = 0; i < list.count(); ++i) {
            lines << list.item(i)->text();
        }
        return lines;
    }
};

} // namespace postrix::test
