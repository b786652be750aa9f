// The session: what the main window owns while the program runs (the workspace, the settings, the
// catalogue, the site library and rows, and the run flags), and the sequences that cross them.
#pragma once

#include "core/catalogue/CatalogueState.h"
#include "core/ports/Prompts.h"
#include "core/scripts/Expansion.h"
#include "core/sites/SiteBuilder.h"
#include "core/sites/SiteLibrary.h"
#include "core/submit/SiteSelection.h"
#include "core/submit/SiteSelectionList.h"
#include "core/workspace/GlobalWide.h"
#include "core/workspace/Settings.h"
#include "core/workspace/UserMarks.h"
#include "core/workspace/WorkspaceLocation.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace postrix {

// What the window hears from the session: the site rows were rebuilt, or the totals to post changed.
using SessionHooks = SelectionHooks;

class Session {
public:
    struct Options {
        std::filesystem::path root_dir;                    // the folder of the program file
        std::filesystem::path user_config_dir;             // per-user folder (conversion mark)
        std::optional<std::filesystem::path> shipped_data; // copied into a new workspace
        bool read_only = false; // a front end that only looks: rebuilt site rows are not written back
        // The listed application start-up and the first showing open, instead of the last one used: a front
        // end told which application to work on builds (and writes back) no other application's rows.
        std::optional<std::string> first_app = std::nullopt;
        WorkspaceMode workspace_mode = WorkspaceMode::Portable; // how the front end found root_dir
        // Passwords that take the place of the stored ones for this session.
        PasswordOverrides passwords = {};
    };

    Session(Options options, Prompts& prompts, SecretStore& secrets);

    TGWide& gwide() { return gwide_; }
    const TGWide& gwide() const { return gwide_; }
    const SettingsStore& settingsStore() const { return settings_store_; }
    const UserMarks& userMarks() const { return marks_; }
    SessionHooks& hooks() { return selection.hooks(); }
    Prompts& prompts() { return prompts_; }
    // The workspace in use and how it was found, as the window names it.
    WorkspaceLocation workspace() const { return {gwide_.RootDir(), workspace_mode_, shipped_data_}; }

    // Start-up: creates the folders (and fills a new workspace with the shipped data), opens the
    // per-user marks, loads the company list and its first company, converts old application lists
    // once, loads the site library, the application list and the application the first showing opens
    // (the last one used, else the first listed).
    // False when a step failed; the caller then says "Unable to initialize Postrix!".
    bool LoadWorkspace();

    // The first showing of the main window: the settings, the last application, clean change marks,
    // the site counts and the Simtel password. The window itself applies hints and grid lines.
    void FirstShow();

    // The close sequence with its save questions. True when the window may close.
    bool RequestClose();
    // Whether the close would ask anything: an unsaved edit of the application, the company, the site
    // rows or the site being built.
    bool HasUnsavedChanges() const;

    // The current application and company, their pick lists and change marks.
    CatalogueState catalogue;

    // The catalogue's operations that reach the site rows as well. Failed writes throw WriteError
    // ("Unable to write to <path>"); the App Info page shows the state again afterwards.

    // Makes the application current with its company (see CatalogueState::LoadAppRecord), and builds its
    // site rows.
    void LoadApp(const std::string& name);
    // LoadApp without the site rows, which read every site of the library: for a front end that looks at
    // one site only.
    void LoadAppRecord(const std::string& name);
    // The user picked another application: unsaved edits of the current one, then of the company, are
    // offered for saving first ("Would you like to save <name>?", "... Changed Company Info?"). False when
    // the user cancelled: the current application stays.
    bool SwitchApp(const std::string& name);
    // Saves the application record and the company, and the site rows when the Sites page has none.
    void SaveApp();
    // Asks for a name, adds it with empty fields and the library's rows (none carried over), saves.
    void NewApp();
    // Asks, removes the current application from the list with its site choices, loads the first left.
    void DeleteApp();
    // An App Info field of the first three tabs changed (see CatalogueState::AppInfoChanged); the rows are
    // judged again.
    void AppInfoChanged();

    // The site library.
    SiteLibrary library;
    // The Site Builder, which owns the site being edited; a site added, saved or deleted rebuilds the
    // current application's site rows.
    SiteBuilder siteBuilder;
    // What an expansion reads now: the records the pages show, unsaved edits included, the site the Site
    // Builder shows, and `row`'s categories.
    ExpansionInputs Expansion(std::optional<RowCategories> row = std::nullopt) const;

    // The site choices of the current application, judged by its platform and status.

    // Builds the rows for the current application from the library and its stored choices.
    void LoadSiteSelection();
    // Gives the list the application's platform and status, then counts the rows to post.
    void CountSitesToPost();

    SiteSelectionList selection;

    // The settings in memory.
    Settings settings;

    bool Posting = false;
    bool RestartPending = false;
    std::string SimtelPassword;

private:
    void Run(const std::function<void()>& step) const;
    // The rows are judged by the application's platform and status as the page shows them, unsaved edits
    // included.
    void JudgeSelection();
    // Removes the current application's stored site choices.
    void DropSiteChoices() const;

    TGWide gwide_;
    UserMarks marks_;
    SettingsStore settings_store_;
    std::optional<std::filesystem::path> shipped_data_;
    bool read_only_ = false;
    std::optional<std::string> first_app_;
    WorkspaceMode workspace_mode_;
    Prompts& prompts_;
    // The window's thread (the thread that made the session): the only one that may use it. A run works on
    // a snapshot of what it needs (RunInput) and hands its results back through the window's event queue.
    std::thread::id owner_ = std::this_thread::get_id();
};

} // namespace postrix
