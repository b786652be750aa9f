#include "core/catalogue/PadCatalogue.h"

#include "core/catalogue/RecordFiles.h"
#include "core/workspace/FileNames.h"
#include "core/workspace/NameCompare.h"

#include <algorithm>

namespace postrix {
namespace {

// The list's entry for the name, compared without case as the catalogue matches companies.
const std::string* FindNoCase(const std::vector<std::string>& list, std::string_view name) {
    // The result points into the list, so it holds only until the list is changed.
    auto const it = std::find_if(list.begin(), list.end(),
                                 [&](const std::string& entry) { return SameNameNoCase(entry, name); });
    return it == list.end() ? nullptr : &*it;
}

// Exact match: applications that differ only in case are separate entries, unlike companies.
bool Listed(const std::vector<std::string>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

PadPlanResult PlanPadImport(const TGWide& gwide, std::string_view bytes, std::string_view app_name,
                            const std::vector<std::string>& app_list,
                            const std::vector<std::string>& company_list) {
    PadPlanResult out;
    PadReadResult read = ReadPad(bytes);
    if (!read.document) {
        out.error = read.error;
        return out;
    }

    // A first pass finds the names, so the second maps over the records stored under them.
    PadImport const named = PadToRecords(*read.document);
    // A name given by the caller wins; the file's program name serves only when that is empty.
    std::string const name = app_name.empty() ? named.records.appName : std::string(app_name);
    if (name.empty()) {
        out.error = "The PAD file names no program (Program_Info/Program_Name); give the application's name.";
        out.needsName = true;
        return out;
    }
    if (!IsValidRecordName(name)) {
        out.error = "\"" + name + "\" cannot be the name of an application; give another name.";
        out.needsName = true;
        return out;
    }
    std::string company_name = named.records.companyName;
    // An empty company name is no error here: the application's stored company is tried further
    // down.
    if (!company_name.empty() && !IsValidRecordName(company_name)) {
        out.error = "\"" + company_name + "\" cannot be the name of a company.";
        return out;
    }

    PadImportPlan plan;
    PadRecords base;
    plan.appExists = Listed(app_list, name);
    // Old platform names are brought up to date before the mapping, so a file that names no
    // platform still leaves a current list value in the record.
    if (plan.appExists) {
        base.app = ReadAppRecord(gwide, name);
        UpgradePlatformName(base.app.platforms);
    }
    if (company_name.empty()) {
        // A file without a company leaves the application's company as it is.
        company_name = base.app.company;
    }
    if (const std::string* listed = company_name.empty() ? nullptr : FindNoCase(company_list, company_name)) {
        plan.companyExists = true;
        company_name = *listed;
        // A listed company whose record cannot be read still counts as existing; its fields then
        // start empty.
        if (auto stored = ReadCompanyRecord(gwide, *listed)) {
            base.company = stored->record;
        }
    }
    base.appName = name;
    base.companyName = company_name;

    // This pass copies the file's own names over those in the base, so the chosen names have to be
    // set again afterwards, in the record's company field too.
    plan.import = PadToRecords(*read.document, base);
    PadRecords& records = plan.import.records;
    records.appName = name;
    records.companyName = company_name;
    records.app.company = company_name;
    for (PadImportLine& line : plan.import.summary) {
        // The name the user gave wins over the file's.
        if (line.recordField == "AppName" && line.result != name) {
            line.note = PadNote::Mapped;
            line.result = name;
        }
    }
    plan.repairs = std::move(read.repairs);
    plan.version = read.document->version;
    plan.unknownSections = read.document->unknownSections;
    out.plan = std::move(plan);
    return out;
}

void ApplyPadImport(const TGWide& gwide, const PadImportPlan& plan, std::vector<std::string>& app_list,
                    std::vector<std::string>& company_list) {
    PadRecords const& records = plan.import.records;
    // The company goes first and each record is written before its name is listed, so a write that
    // throws leaves no new name in the list without a record.
    if (!records.companyName.empty()) {
        WriteCompanyRecord(gwide, records.companyName, records.company);
        if (!FindNoCase(company_list, records.companyName)) {
            InsertSorted(company_list, records.companyName);
            SaveCompanyList(gwide, company_list);
        }
    }
    WriteAppRecord(gwide, records.appName, records.app);
    if (!Listed(app_list, records.appName)) {
        app_list.push_back(records.appName);
        gwide.SaveAppList(app_list);
    }
}

std::optional<PadRecords> StoredPadRecords(const TGWide& gwide, std::string_view app_name) {
    std::vector<std::string> apps;
    gwide.LoadAppList(apps);
    if (!Listed(apps, app_name)) {
        return std::nullopt;
    }
    PadRecords records;
    records.appName = std::string(app_name);
    records.app = ReadAppRecord(gwide, app_name);
    UpgradePlatformName(records.app.platforms);
    std::vector<std::string> const companies = LoadCompanyList(gwide);
    // A company the application names but the list lacks keeps its name for the export, with empty
    // contact fields.
    if (const std::string* listed =
            records.app.company.empty() ? nullptr : FindNoCase(companies, records.app.company)) {
        records.companyName = *listed;
        if (auto stored = ReadCompanyRecord(gwide, *listed)) {
            records.company = stored->record;
        }
    } else {
        records.companyName = records.app.company;
    }
    return records;
}

std::vector<std::string> DescribePadImport(const PadImportPlan& plan) {
    std::vector<std::string> lines;
    for (const std::string& repair : plan.repairs) {
        lines.push_back("Repaired: " + repair);
    }
    for (const PadImportLine& line : plan.import.summary) {
        lines.push_back(DescribePadLine(line));
    }
    for (const std::string& section : plan.unknownSections) {
        lines.push_back(section + ": a section the PAD format does not define, not imported");
    }
    return lines;
}

std::string DescribePadViolation(const PadViolation& violation) {
    return violation.field + ": " + violation.rule + " (value: \"" + violation.value + "\")";
}

} // namespace postrix
