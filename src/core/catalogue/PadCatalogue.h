// PAD files and the catalogue: importing one over the stored application and company it names, and
// gathering a stored application with its company for export. Both front ends use these.
#pragma once

#include "core/catalogue/PadFile.h"
#include "core/workspace/GlobalWide.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

// What an import would do, worked out before anything is written.
struct PadImportPlan {
    PadImport import;                         // the records to write and the summary
    std::vector<std::string> repairs;         // what the reader mended in the file
    std::vector<std::string> unknownSections; // sections the format does not define: not imported
    std::string version;                      // the file's MASTER_PAD_VERSION
    bool appExists = false;                   // the application is listed: its record is updated
    bool companyExists = false;               // the company is listed (under `import.records.companyName`)

    // True when writing the plan changes a record the user has already.
    bool updatesExisting() const { return appExists || companyExists; }
};

struct PadPlanResult {
    std::optional<PadImportPlan> plan;
    std::string error;      // why nothing can be imported, as the user reads it
    bool needsName = false; // the file is PAD but names no usable application: another name would do
};

// Reads the PAD file's bytes and maps them over the stored records of the application (`app_name`, or
// the file's program name when that is empty) and of the company the file names, so fields the file does
// not fill keep their stored values. A company already listed keeps the list's spelling. Nothing is
// written. The error says why not, for a file that is not PAD or names no usable application or company.
PadPlanResult PlanPadImport(const TGWide& gwide, std::string_view bytes, std::string_view app_name,
                            const std::vector<std::string>& app_list,
                            const std::vector<std::string>& company_list);

// Writes the plan's application and company records and adds new names to the two lists (saved).
// Throws WriteError.
void ApplyPadImport(const TGWide& gwide, const PadImportPlan& plan, std::vector<std::string>& app_list,
                    std::vector<std::string>& company_list);

// A listed application and its company as stored, ready for RecordsToPad; nothing when the application
// is not listed. The company is the record the application names (empty fields when it has none).
std::optional<PadRecords> StoredPadRecords(const TGWide& gwide, std::string_view app_name);

// The user-facing summary of a plan: the repairs first, then one line per field, then one per section
// that was left out.
std::vector<std::string> DescribePadImport(const PadImportPlan& plan);

// A violation as one line: "<field>: <rule> (value: "<value>")".
std::string DescribePadViolation(const PadViolation& violation);

} // namespace postrix
