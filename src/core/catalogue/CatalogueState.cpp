#include "core/catalogue/CatalogueState.h"

#include "core/catalogue/PadCatalogue.h"
#include "core/catalogue/RecordFiles.h"
#include "core/ports/Messages.h"
#include "core/workspace/FileNames.h"
#include "core/workspace/LineFile.h"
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

// A new record, or what stays shown once the last one is gone.
AppRecord EmptyAppRecord() {
    AppRecord record;
    record.specreq.clear();
    return record;
}

} // namespace

CatalogueState::CatalogueState(const TGWide& gwide, Prompts& prompts) : gwide_(gwide), prompts_(prompts) {}

void CatalogueState::LoadCompanies() {
    company_list_ = LoadCompanyList(gwide_);
    if (!company_list_.empty()) {
        LoadCompany(company_list_.front());
    }
}

void CatalogueState::LoadAppList() {
    gwide_.LoadAppList(app_list_);
}

void CatalogueState::LoadAppRecord(const std::string& name) {
    app_name_ = name;
    app_ = ReadAppRecord(gwide_, name);
    // The record as its files hold it is nothing to save; only a platform name given its current form is.
    std::string const stored_platform = app_.platforms;
    UpgradePlatformName(app_.platforms);
    app_changed_ = app_.platforms != stored_platform;

    auto const entry = std::find_if(company_list_.begin(), company_list_.end(),
                                    [&](const std::string& c) { return SameNameNoCase(c, app_.company); });
    if (app_.company.empty() || entry == company_list_.end()) {
        // No company is shown, so there is none to save either.
        company_name_.clear();
        company_ = CompanyRecord{};
        company_changed_ = false;
    } else {
        LoadCompany(*entry);
    }
}

bool CatalogueState::HasUnsavedAppEdits() const {
    if (!app_changed_ || app_name_.empty()) {
        return false;
    }
    // A load marks the record changed too; only what differs from the stored record would be lost.
    AppRecord stored = ReadAppRecord(gwide_, app_name_);
    UpgradePlatformName(stored.platforms);
    // The company is named as the list spells it, whatever case the record's files use.
    bool const same_company = SameNameNoCase(stored.company, app_.company);
    stored.company = app_.company;
    return !same_company || stored != app_;
}

bool CatalogueState::OfferToSaveApp() {
    return !HasUnsavedAppEdits() || OfferToSave(app_name_, [this] { SaveAppRecord(); });
}

bool CatalogueState::OfferToSaveCompany() {
    return !company_changed_ || company_name_.empty() ||
           OfferToSave(msg::kChangedCompanyInfo, [this] { SaveCompany(); });
}

bool CatalogueState::OfferToSave(std::string_view what, const std::function<void()>& save) {
    switch (prompts_.ask(msg::WouldYouLikeToSave(what), Buttons::YesNoCancel)) {
    case Answer::Cancel:
        return false;
    case Answer::Yes:
        save();
        break;
    default:
        break;
    }
    return true;
}

void CatalogueState::SaveAppRecord() {
    if (app_name_.empty()) {
        return;
    }
    app_.company = company_name_;
    WriteAppRecord(gwide_, app_name_, app_);
    app_changed_ = false;
}

bool CatalogueState::NewApp() {
    auto name =
        AskNewName(prompts_, app_list_, msg::kNewAppCaption, msg::kAppDuplicateTitle, msg::kAppDuplicate);
    if (!name) {
        return false;
    }
    app_list_.push_back(*name);
    app_name_ = *name;
    gwide_.SaveAppList(app_list_);
    app_ = EmptyAppRecord();
    app_changed_ = true;
    return true;
}

bool CatalogueState::ConfirmDeleteApp() {
    return !app_name_.empty() && prompts_.askDefaultNo(msg::DeleteAppQuestion(app_name_)) == Answer::Yes;
}

void CatalogueState::RemoveApp() {
    app_list_.erase(std::remove(app_list_.begin(), app_list_.end(), app_name_), app_list_.end());
    gwide_.SaveAppList(app_list_);
    if (app_list_.empty()) {
        app_name_.clear();
        app_ = EmptyAppRecord();
        app_changed_ = false;
    }
}

void CatalogueState::LoadCompany(const std::string& name) {
    if (name.empty()) {
        return;
    }
    company_name_ = name;
    // The list's spelling names the file: following a stored name that differs in case would write a
    // second file on a file system that tells case apart.
    auto stored = ReadCompanyRecord(gwide_, name);
    company_ = stored ? stored->record : CompanyRecord{};
    company_changed_ = false;
}

void CatalogueState::ChooseCompany(const std::string& name) {
    LoadCompany(name);
    // The application now names another company: its record no longer says what its files say.
    if (!name.empty() && !app_name_.empty() && !SameNameNoCase(name, app_.company)) {
        app_.company = name;
        app_changed_ = true;
    }
}

void CatalogueState::SaveCompany() {
    if (company_name_.empty()) {
        return;
    }
    WriteCompanyRecord(gwide_, company_name_, company_);
    company_changed_ = false;
}

void CatalogueState::NewCompany() {
    auto name = AskNewName(prompts_, company_list_, msg::kNewCompanyCaption, msg::kCompanyDuplicateTitle,
                           msg::kCompanyDuplicate);
    if (!name) {
        return;
    }
    InsertSorted(company_list_, *name);
    SaveCompanyList(gwide_, company_list_);
    company_name_ = *name;
    company_ = CompanyRecord{};
    // Not on disk until the save below has worked: a failed one leaves the company to be saved.
    company_changed_ = true;
    SaveCompany();
}

void CatalogueState::DeleteCompany() {
    if (company_name_.empty() ||
        prompts_.askDefaultNo(msg::DeleteCompanyQuestion(company_name_)) != Answer::Yes) {
        return;
    }
    company_list_.erase(std::remove(company_list_.begin(), company_list_.end(), company_name_),
                        company_list_.end());
    SaveCompanyList(gwide_, company_list_);
    if (company_list_.empty()) {
        company_name_.clear();
        company_ = CompanyRecord{};
        company_changed_ = false;
        return;
    }
    LoadCompany(company_list_.front());
}

void CatalogueState::AppInfoChanged() {
    app_changed_ = true;
    UpgradePlatformName(app_.platforms);
}

void CatalogueState::CompanyInfoChanged() {
    company_changed_ = true;
}

void CatalogueState::ClearChangeMarks() {
    app_changed_ = false;
    company_changed_ = false;
}

void CatalogueState::ApplyPadImport(const PadImportPlan& plan) {
    postrix::ApplyPadImport(gwide_, plan, app_list_, company_list_);
}

void CatalogueState::SetBhsId(const std::string& number) {
    company_.BHSID = number;
    company_changed_ = true;
}

void CatalogueState::WrapDescriptions(std::size_t columns) {
    for (auto* lines : {&app_.longdesc, &app_.NotesToReviewer}) {
        *lines = SplitLines(WrapText(JoinLines(*lines), columns));
    }
}

} // namespace postrix
