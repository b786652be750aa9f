#include "core/app/Session.h"

#include "core/catalogue/RecordFiles.h"
#include "core/partners/SimtelPassword.h"
#include "core/ports/Messages.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/NameCompare.h"
#include "core/workspace/ProfileFile.h"
#include "core/workspace/ShippedData.h"

#include <cassert>

namespace postrix {
namespace {

// The application the main window opens with: the one named by "LastAppLoaded" (compared without regard
// to case, the last match winning), else the first listed. The list must not be empty.
const std::string& AppToShow(const std::vector<std::string>& apps, const std::string& last_app) {
    const std::string* pick = &apps.front();
    for (auto const& name : apps) {
        if (!last_app.empty() && SameNameNoCase(name, last_app)) {
            pick = &name;
        }
    }
    return *pick;
}

} // namespace

Session::Session(Options options, Prompts& prompts, SecretStore& secrets)
    : catalogue(gwide_, prompts), library(gwide()),
      siteBuilder(library, prompts, SimtelPassword, [this] { LoadSiteSelection(); }),
      selection(library, gwide_, prompts, options.read_only), gwide_(options.root_dir),
      marks_(options.user_config_dir),
      settings_store_(options.root_dir, secrets, std::move(options.passwords)),
      shipped_data_(std::move(options.shipped_data)), read_only_(options.read_only),
      first_app_(std::move(options.first_app)), workspace_mode_(options.workspace_mode), prompts_(prompts) {}

ExpansionInputs Session::Expansion(std::optional<RowCategories> row) const {
    // Expansion reads the records the page shows, unsaved edits included.
    return {catalogue.app(),
            catalogue.appName(),
            catalogue.company(),
            catalogue.companyName(),
            siteBuilder.site(),
            std::move(row),
            nullptr};
}

void Session::Run(const std::function<void()>& step) const {
    if (step) {
        step();
    }
}

bool Session::LoadWorkspace() {
    assert(std::this_thread::get_id() == owner_);
    try {
        std::error_code ec;
        bool const fresh = !std::filesystem::exists(gwide_.DataDir(), ec);
        gwide_.CreateDirectories();
        if (fresh && shipped_data_) {
            InstallShippedData(*shipped_data_, gwide_.RootDir());
        }

        if (!marks_.Open()) {
            return false;
        }

        catalogue.LoadCompanies();

        if (!marks_.ConvertDone()) {
            gwide_.ConvertAppLists(catalogue.companyList());
            marks_.SetConvertDone();
        }

        // The site library comes before the first application, whose rows are built from it.
        library.LoadSiteLists();
        catalogue.LoadAppList();
        if (!catalogue.appList().empty()) {
            // The application the first showing opens is the one loaded here: a large library's rows are
            // then built and written once at start-up, not for the first application and again for the
            // last one.
            std::string const last_app =
                ProfileFile(settings_store_.file()).ReadText(SettingsStore::kSection, "LastAppLoaded", "");
            LoadApp(AppToShow(catalogue.appList(), first_app_.value_or(last_app)));
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void Session::FirstShow() {
    assert(std::this_thread::get_id() == owner_);
    settings = settings_store_.LoadSettings();
    if (!catalogue.appList().empty()) {
        // Start-up has loaded this application already unless the settings changed in between.
        std::string const pick = AppToShow(catalogue.appList(), first_app_.value_or(settings.LastAppLoaded));
        if (pick != catalogue.appName()) {
            LoadApp(pick);
        }
    }
    catalogue.ClearChangeMarks();
    siteBuilder.ClearChanged();
    CountSitesToPost();
    SimtelPassword = LoadSimtelPassword(gwide_);
}

void Session::LoadSiteSelection() {
    JudgeSelection();
    selection.Load(catalogue.appName());
}

void Session::CountSitesToPost() {
    JudgeSelection();
    selection.Recount();
}

void Session::LoadApp(const std::string& name) {
    LoadAppRecord(name);
    LoadSiteSelection();
}

void Session::LoadAppRecord(const std::string& name) {
    catalogue.LoadAppRecord(name);
    JudgeSelection();
}

bool Session::SwitchApp(const std::string& name) {
    if (name == catalogue.appName()) {
        return true;
    }
    // The other application loads its own company: unsaved edits of the one shown would be lost.
    if (!catalogue.OfferToSaveApp() || !catalogue.OfferToSaveCompany()) {
        return false;
    }
    LoadApp(name);
    return true;
}

void Session::SaveApp() {
    catalogue.SaveAppRecord();
    catalogue.SaveCompany();
    if (selection.empty() && !catalogue.appName().empty()) {
        LoadSiteSelection();
    }
}

void Session::NewApp() {
    if (!catalogue.NewApp()) {
        return;
    }
    // A new application starts from the library's rows: none are carried over from the application shown
    // before, nor from choices left on disk by an earlier application of the same name.
    DropSiteChoices();
    selection.Discard();
    SaveApp();
}

void Session::DeleteApp() {
    if (!catalogue.ConfirmDeleteApp()) {
        return;
    }
    DropSiteChoices();
    catalogue.RemoveApp();
    if (catalogue.appList().empty()) {
        // No rows stay to be saved under the next application's name.
        selection.Discard();
        return;
    }
    LoadApp(catalogue.appList().front());
}

void Session::AppInfoChanged() {
    catalogue.AppInfoChanged();
    JudgeSelection();
}

void Session::JudgeSelection() {
    selection.JudgeBy(catalogue.app().platforms, catalogue.app().status);
}

void Session::DropSiteChoices() const {
    if (auto const sites = AppFile(gwide_, catalogue.appName(), "_SITES.dat")) {
        std::error_code ec;
        std::filesystem::remove(*sites, ec);
    }
}

bool Session::HasUnsavedChanges() const {
    return catalogue.companyChanged() || catalogue.appChanged() || selection.changed() ||
           siteBuilder.changed();
}

bool Session::RequestClose() {
    assert(std::this_thread::get_id() == owner_);
    // A save that fails keeps the window open, so nothing the user asked to keep is lost.
    try {
        if (RestartPending) {
            StoreSimtelPassword(gwide_, SimtelPassword);
            return true;
        }
        // Each mark that is set asks its question; Yes saves, No goes on, Cancel keeps the window.
        auto offer_save = [this](bool changed, std::string_view what, const std::function<void()>& save) {
            if (!changed) {
                return true;
            }
            Answer const answer = prompts_.ask(msg::WouldYouLikeToSave(what), Buttons::YesNoCancel);
            if (answer == Answer::Yes) {
                Run(save);
            }
            return answer != Answer::Cancel;
        };
        if (!offer_save(catalogue.companyChanged(), msg::kChangedCompanyInfo,
                        [this] { catalogue.SaveCompany(); }) ||
            !offer_save(catalogue.appChanged(), catalogue.appName(), [this] { catalogue.SaveAppRecord(); }) ||
            !offer_save(selection.changed(), msg::kSiteEngineInfo,
                        [this] { selection.Save(catalogue.appName()); })) {
            return false;
        }
        // Cancel at the site question keeps the window, but the last application is still recorded.
        bool const may_close =
            offer_save(siteBuilder.changed(), msg::kChangedEngineInfo, [this] { siteBuilder.Save(); });
        settings_store_.SaveLastApp(catalogue.appName());
        settings.LastAppLoaded = catalogue.appName();
        if (!may_close) {
            return false;
        }
        StoreSimtelPassword(gwide_, SimtelPassword);
        return true;
    } catch (const WriteError& e) {
        prompts_.message(e.what());
        return false;
    }
}

} // namespace postrix
