// The current application and company as the App Info page shows them: their records, names, the two
// pick lists and the change marks, and the operations that load, save, create, delete and switch them.
#pragma once

#include "core/catalogue/AppRecord.h"
#include "core/catalogue/CompanyRecord.h"
#include "core/ports/Prompts.h"
#include "core/workspace/GlobalWide.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

struct PadImportPlan;

// Failed writes throw WriteError ("Unable to write to <path>"); what was changed in memory before the
// write stays changed.
class CatalogueState {
public:
    CatalogueState(const TGWide& gwide, Prompts& prompts);

    const AppRecord& app() const { return app_; }
    const CompanyRecord& company() const { return company_; }
    const std::string& appName() const { return app_name_; }              // empty when none is current
    const std::string& companyName() const { return company_name_; }      // empty when none is shown
    const std::vector<std::string>& appList() const { return app_list_; } // in creation order
    const std::vector<std::string>& companyList() const { return company_list_; } // sorted, case aside
    // The change marks: set by an edit the files do not hold yet, cleared by a load or a save. The close and
    // a run ask to save what they mark.
    bool appChanged() const { return app_changed_; }
    bool companyChanged() const { return company_changed_; }

    // For the App Info page's editors, bound to the fields for the page's lifetime, and for code standing
    // in for them: each write is followed by AppInfoChanged / CompanyInfoChanged. Everything else
    // changes the records through the operations below.
    AppRecord& editableApp() { return app_; }
    CompanyRecord& editableCompany() { return company_; }

    // Start-up: reads the company list (sorted as it is read) and makes its first company current.
    void LoadCompanies();
    // Start-up: reads the application list.
    void LoadAppList();

    // Makes the application current and fills the record from its files (a missing file gives empty
    // fields), then shows the company it names as the list spells it (case aside), else none with empty
    // fields. Neither is marked changed: what the files hold is nothing to save. Only an old platform name,
    // shown in its current form, marks the application changed.
    void LoadAppRecord(const std::string& name);
    // Whether the record holds edits that its files do not.
    bool HasUnsavedAppEdits() const;
    // Unsaved edits are offered for saving ("Would you like to save <name>?"): Yes writes the record,
    // No drops them. False when the user cancelled.
    bool OfferToSaveApp();
    // Writes the record file, ".lds" and ".nts" under the current company's name; clears the mark.
    void SaveAppRecord();
    // Asks for a name (again after a duplicate or an unusable name), adds it to the list (saved) and makes
    // it current with empty fields, marked changed. False when no name was given.
    bool NewApp();
    // Asks whether to delete the current application; false when none is current or the answer is No.
    bool ConfirmDeleteApp();
    // Takes the current application off the list (saved); its record files stay on disk. When none is
    // left, no name stays current, so no later save can write a record under the deleted one.
    void RemoveApp();

    // Makes the company current and fills the record from its file (a missing file gives empty fields),
    // not marked changed. An empty name changes nothing.
    void LoadCompany(const std::string& name);
    // The user picked the company in the list: LoadCompany, and the current application, when it named
    // another one, is marked changed until it is saved under the new company.
    void ChooseCompany(const std::string& name);
    // Writes the current company's record file; clears the mark.
    void SaveCompany();
    // Unsaved edits of the company are offered for saving ("Would you like to save Changed Company Info?"):
    // Yes writes the record, No drops them. False when the user cancelled.
    bool OfferToSaveCompany();
    // Asks for a name as NewApp does, adds it to the list in its sorted place (saved), and writes the
    // new company with empty fields.
    void NewCompany();
    // Asks, takes the current company off the list (its record file stays, and applications that name it
    // keep the name), and shows the first company left.
    void DeleteCompany();

    // An App Info field of the first three tabs changed: sets the mark, upgrades old platform names.
    void AppInfoChanged();
    // A company field changed.
    void CompanyInfoChanged();
    // The records as shown are what the user starts from: neither counts as changed.
    void ClearChangeMarks();

    // A PAD import: writes the plan's records and adds new names to the two lists (saved).
    void ApplyPadImport(const PadImportPlan& plan);
    // The BHS exchange gave the company this account number; the company counts as changed until saved.
    void SetBhsId(const std::string& number);
    // A run posts the two descriptions word-wrapped to `columns`, and expansion reads them so. The mark
    // stays as it was.
    void WrapDescriptions(std::size_t columns);

private:
    // "Would you like to save <what>?": Yes runs save; false for Cancel.
    bool OfferToSave(std::string_view what, const std::function<void()>& save);

    const TGWide& gwide_;
    Prompts& prompts_;

    AppRecord app_;
    CompanyRecord company_;
    std::string app_name_;
    std::string company_name_;
    std::vector<std::string> app_list_;
    std::vector<std::string> company_list_;
    bool app_changed_ = false;
    bool company_changed_ = false;
};

} // namespace postrix
