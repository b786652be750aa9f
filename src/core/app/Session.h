// The session: what the main window owns while the program runs (the workspace, the settings, the pick
// lists, the current records, the change marks and the run flags), and the start-up and close sequences.
#pragma once

#include "core/catalogue/AppRecord.h"
#include "core/catalogue/CompanyRecord.h"
#include "core/ports/Prompts.h"
#include "core/scripts/Expansion.h"
#include "core/sites/SiteBuilder.h"
#include "core/sites/SiteLibrary.h"
#include "core/submit/SiteSelection.h"
#include "core/submit/SiteSelectionList.h"
#include "core/workspace/GlobalWide.h"
#include "core/workspace/Settings.h"
#include "core/workspace/UserMarks.h"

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
    };

    Session(Options options, Prompts& prompts, SecretStore& secrets);

    TGWide& gwide() { return gwide_; }
    const TGWide& gwide() const { return gwide_; }
    const SettingsStore& settingsStore() const { return settings_store_; }
    const UserMarks& userMarks() const { return marks_; }
    SessionHooks& hooks() { return selection.hooks(); }
    Prompts& prompts() { return prompts_; }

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

    // The catalogue (defined in catalogue/Catalogue.cpp). Each works on the current application and
    // company as the App Info page shows them; the page shows the session's state again afterwards.
    // Failed writes throw WriteError ("Unable to write to <path>").

    // Makes the application current and fills `app` from its files (a missing file gives empty fields),
    // selects its company, and builds its site rows.
    void LoadApp(const std::string& name);
    // LoadApp without the site rows, which read every site of the library: for a front end that looks at
    // one site only.
    void LoadAppRecord(const std::string& name);
    // The user picked another application: unsaved edits of the current one are offered for saving first
    // ("Would you like to save <name>?"). False when the user cancelled: the current application stays.
    bool SwitchApp(const std::string& name);
    // Whether the App Info fields hold edits that the record files do not.
    bool HasUnsavedAppEdits() const;
    // Writes the record file, ".lds" and ".nts" of the current application; clears AppChanged.
    void SaveAppRecord();
    // SaveAppRecord, SaveCompany, and the site rows when the Sites page has none.
    void SaveApp();
    // Asks for a name (again after a duplicate or an unusable name), adds it, empties the fields, saves.
    void NewApp();
    // Asks, removes the current application from the list with its site choices, loads the first left.
    void DeleteApp();

    // Makes the company current and fills `company` from its file (a missing file gives empty fields).
    void LoadCompany(const std::string& name);
    // Writes the current company's record file; clears CompanyChanged.
    void SaveCompany();
    void NewCompany();
    void DeleteCompany();
    // Empties every company field but the name.
    void ClearCompanyFields();

    // An App Info field of the first three tabs changed: sets AppChanged, upgrades old platform names.
    void AppInfoChanged();
    // A company field changed.
    void CompanyInfoChanged();

    AppRecord app;
    CompanyRecord company;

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

    std::vector<std::string> companyList; // sorted without regard to case
    std::vector<std::string> appList;     // in creation order
    std::string currentCompany;           // the company pick list's text; empty when none is shown
    std::string currentApp;               // the application pick list's text; empty when none is current

    bool AppChanged = false;
    bool CompanyChanged = false;
    bool Posting = false;
    bool RestartPending = false;
    std::string SimtelPassword;

private:
    void Run(const std::function<void()>& step) const;

    TGWide gwide_;
    UserMarks marks_;
    SettingsStore settings_store_;
    std::optional<std::filesystem::path> shipped_data_;
    bool read_only_ = false;
    Prompts& prompts_;
    // The window's thread (the thread that made the session): the only one that may use it. A run works on
    // a snapshot of what it needs (RunInput) and hands its results back through the window's event queue.
    std::thread::id owner_ = std::this_thread::get_id();
};

} // namespace postrix
