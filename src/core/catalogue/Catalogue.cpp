// The catalogue's operations on the session: applications and companies created, loaded, saved and
// deleted as the App Info page asks.
#include "core/app/Session.h"
#include "core/catalogue/RecordFiles.h"
#include "core/ports/Messages.h"
#include "core/workspace/FileNames.h"
#include "core/workspace/NameCompare.h"
#include "core/workspace/TextHelpers.h"

#include <algorithm>

namespace postrix {
namespace {

bool Listed(const std::vector<std::string>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// The name prompt of "New Application" and "New Company": asks again after a name that is listed already
// or cannot be a file name; nothing for Cancel, an empty line or blanks only.
std::optional<std::string> AskNewName(Prompts& prompts, const std::vector<std::string>& list,
                                      std::string_view caption, std::string_view duplicate_title,
                                      std::string_view duplicate) {
    while (true) {
        auto typed = prompts.promptForName(caption);
        if (!typed || typed->empty()) {
            return std::nullopt;
        }
        if (Listed(list, *typed)) {
            prompts.showErrorForm(duplicate_title, duplicate);
            continue;
        }
        std::string name = TrimLeadingSpaces(*typed);
        if (name.empty()) {
            return std::nullopt;
        }
        // Without its leading blanks the name may be one the list holds already.
        if (Listed(list, name)) {
            prompts.showErrorForm(duplicate_title, duplicate);
            continue;
        }
        if (!IsValidRecordName(name)) {
            prompts.showErrorForm(msg::kBadNameTitle, msg::kBadName);
            continue;
        }
        return name;
    }
}

} // namespace

void Session::LoadApp(const std::string& name) {
    LoadAppRecord(name);
    LoadSiteSelection();
}

void Session::LoadAppRecord(const std::string& name) {
    currentApp = name;
    app = ReadAppRecord(gwide_, name);
    AppInfoChanged();

    auto const entry = std::find_if(companyList.begin(), companyList.end(),
                                    [&](const std::string& c) { return SameNameNoCase(c, app.company); });
    if (app.company.empty() || entry == companyList.end()) {
        currentCompany.clear();
        ClearCompanyFields();
    } else {
        LoadCompany(*entry);
    }
}

bool Session::HasUnsavedAppEdits() const {
    if (!AppChanged || currentApp.empty()) {
        return false;
    }
    // A load marks the record changed too; only what differs from the stored record would be lost.
    AppRecord stored = ReadAppRecord(gwide_, currentApp);
    UpgradePlatformName(stored.platforms);
    stored.company = app.company;
    return stored != app;
}

bool Session::SwitchApp(const std::string& name) {
    if (name == currentApp) {
        return true;
    }
    if (HasUnsavedAppEdits()) {
        switch (prompts_.ask(msg::WouldYouLikeToSave(currentApp), Buttons::YesNoCancel)) {
        case Answer::Cancel:
            return false;
        case Answer::Yes:
            SaveAppRecord();
            break;
        default:
            break;
        }
    }
    LoadApp(name);
    return true;
}

void Session::SaveAppRecord() {
    if (currentApp.empty()) {
        return;
    }
    app.company = currentCompany;
    WriteAppRecord(gwide_, currentApp, app);
    AppChanged = false;
}

void Session::SaveApp() {
    SaveAppRecord();
    SaveCompany();
    if (selection.empty() && !currentApp.empty()) {
        LoadSiteSelection();
    }
}

void Session::NewApp() {
    auto name =
        AskNewName(prompts_, appList, msg::kNewAppCaption, msg::kAppDuplicateTitle, msg::kAppDuplicate);
    if (!name) {
        return;
    }
    appList.push_back(*name);
    currentApp = *name;
    gwide_.SaveAppList(appList);
    app = AppRecord{};
    app.specreq.clear();
    AppChanged = true;
    // A new application starts from the library's rows: none are carried over from the application shown
    // before, nor from choices left on disk by an earlier application of the same name.
    if (auto const sites = AppFile(gwide_, currentApp, "_SITES.dat")) {
        std::error_code ec;
        std::filesystem::remove(*sites, ec);
    }
    selection.Discard();
    SaveApp();
}

void Session::DeleteApp() {
    if (currentApp.empty() || prompts_.askDefaultNo(msg::DeleteAppQuestion(currentApp)) != Answer::Yes) {
        return;
    }
    if (auto const sites = AppFile(gwide_, currentApp, "_SITES.dat")) {
        std::error_code ec;
        std::filesystem::remove(*sites, ec);
    }
    // The record file and the descriptions stay on disk.
    appList.erase(std::remove(appList.begin(), appList.end(), currentApp), appList.end());
    gwide_.SaveAppList(appList);
    if (appList.empty()) {
        // No name stays shown, so no later save can write a record under the deleted one, and no rows
        // stay to be saved under the next application's name.
        currentApp.clear();
        app = AppRecord{};
        app.specreq.clear();
        AppChanged = false;
        selection.Discard();
        return;
    }
    LoadApp(appList.front());
}

void Session::LoadCompany(const std::string& name) {
    if (name.empty()) {
        return;
    }
    currentCompany = name;
    // The list's spelling names the file: following a stored name that differs in case would write a
    // second file on a file system that tells case apart.
    auto stored = ReadCompanyRecord(gwide_, name);
    company = stored ? stored->record : CompanyRecord{};
    CompanyChanged = true;
}

void Session::SaveCompany() {
    if (currentCompany.empty()) {
        return;
    }
    WriteCompanyRecord(gwide_, currentCompany, company);
    CompanyChanged = false;
}

void Session::NewCompany() {
    auto name = AskNewName(prompts_, companyList, msg::kNewCompanyCaption, msg::kCompanyDuplicateTitle,
                           msg::kCompanyDuplicate);
    if (!name) {
        return;
    }
    InsertSorted(companyList, *name);
    SaveCompanyList(gwide_, companyList);
    CompanyChanged = true;
    currentCompany = *name;
    ClearCompanyFields();
    SaveCompany();
}

void Session::DeleteCompany() {
    if (currentCompany.empty() ||
        prompts_.askDefaultNo(msg::DeleteCompanyQuestion(currentCompany)) != Answer::Yes) {
        return;
    }
    // The record file stays, and applications that name the company keep the name.
    companyList.erase(std::remove(companyList.begin(), companyList.end(), currentCompany), companyList.end());
    SaveCompanyList(gwide_, companyList);
    if (companyList.empty()) {
        currentCompany.clear();
        company = CompanyRecord{};
        CompanyChanged = false;
        return;
    }
    LoadCompany(companyList.front());
}

void Session::ClearCompanyFields() {
    company = CompanyRecord{};
    CompanyChanged = true;
}

void Session::AppInfoChanged() {
    AppChanged = true;
    UpgradePlatformName(app.platforms);
    // The rows are judged by what the page shows, unsaved edits included.
    selection.JudgeBy(app.platforms, app.status);
}

void Session::CompanyInfoChanged() {
    CompanyChanged = true;
}

} // namespace postrix
