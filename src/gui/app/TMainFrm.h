// TMainFrm: the main window holding the four pages, the menus, the shared dialogs and the session.
#pragma once

#include "core/app/Session.h"
#include "core/ports/Prompts.h"
#include "core/ports/Shell.h"

#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace Ui {
class TMainFrm;
}

namespace postrix::gui {

class AppInfoPage;
class SiteBuilderPage;
class RunController;
class SitesPage;
class SubmitPage;
class TVarsForm;

class TMainFrm : public QMainWindow {
    Q_OBJECT

public:
    // The window uses the given prompts, secret store and shell for as long as it lives; when the shell
    // cannot open an address, the window tells the user which one to open.
    TMainFrm(Session::Options options, Prompts& prompts, SecretStore& secrets, Shell& shell,
             QWidget* parent = nullptr);
    ~TMainFrm() override;

    Session& session() { return *session_; }
    RunController& runController() { return *run_; }

    // The start-up's workspace steps; false when start-up has failed.
    bool LoadWorkspace();

    // Shared helpers the pages use.
    void ShowErrorForm(const QString& title, const QString& message, const QString& instruction = {});
    std::optional<QString> PromptForName(const QString& caption);
    void AddLogLine(const QString& text);
    void AddFtpLine(const QString& text);

    // A second copy asked for this one: restore it when minimised, else bring it to the front.
    void WakeUp();

    // Opens the help page at a context (0: its top).
    void ShowHelp(int context);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PageControl1Changing(int index);
    // The checks when the user brings a page to the front: App Info and Sites need a company, Sites an
    // application too; the Site Builder shows a site.
    void CheckPageBroughtToFront(QWidget* page);
    void AskForCompany();
    void BringToFront(QWidget* page);
    void Mnu_SettingsClick();
    // File, Update Data Files and Undo Last Data Update: both end with the program closing for a restart.
    void Mnu_UpdateDataFilesClick();
    void Mnu_UndoDataUpdateClick();
    void ShowUndoDataUpdateState();
    void Mnu_ExportCataloguesClick();
    void RestartAfterDataUpdate();
    // The File menu's default script editors: 0 FTP, 1 e-mail New, 2 e-mail Update.
    void Mnu_DefaultScriptClick(int kind);
    void Help1Click();
    void About2Click();
    // The variables window, beside this one; it types into this window's active control.
    void ShowVariables();
    // "View in Site Builder" of the Sites page: the Site Builder in front, showing that site.
    void ViewInSiteBuilder(const QString& site);
    void HelpForFocus();
    void SetUpWindowShape();
    // The size and place the user left the window in (kept inside the screen), else a first place sized to
    // the screen and centred on it.
    void PlaceWindow();
    void SaveWindowPlace() const;
    // The menus while a run works: File and Help greyed, and usable again after it.
    void SetRunning(bool running);
    // The status bar: a save's message for a few seconds, and the workspace in use at its right end.
    void ShowStatus(const QString& text);
    void SetUpStatusBar();
    // The title's unsaved mark follows the session's change marks. The marks change in reaction to the
    // user's keys and clicks, here and in dialogs, so the window looks again once each has been handled.
    void ShowUnsavedMark();
    void ShowUnsavedMarkSoon();

    const std::unique_ptr<Ui::TMainFrm> ui_;
    std::unique_ptr<Session> session_;
    AppInfoPage* page_ = nullptr;          // owned by its sheet
    SiteBuilderPage* site_page_ = nullptr; // owned by its sheet
    SitesPage* sites_page_ = nullptr;      // owned by its sheet
    SubmitPage* submit_page_ = nullptr;    // owned by its sheet
    RunController* run_ = nullptr;         // owned by the Submit page
    TVarsForm* vars_ = nullptr;            // owned by this window, kept while the program runs
    Prompts& prompts_;
    SecretStore& secrets_;
    TellingShell shell_; // every page and dialog opens addresses through it
    std::optional<std::filesystem::path> shipped_data_;
    std::filesystem::path user_config_dir_;     // the window's place is kept there
    std::unique_ptr<QTemporaryDir> help_pages_; // the pages that lead the browser to a help section
    QTimer unsaved_mark_timer_;
    int current_page_ = 0;
    bool first_show_done_ = false;
    bool first_activation_done_ = false;
};

} // namespace postrix::gui
