// Reading and writing the catalogue's record files: an application's ".dat", ".lds" and ".nts" in the
// data folder, a company's ".dat" in the companies folder, and the company list.
#pragma once

#include "core/catalogue/AppRecord.h"
#include "core/catalogue/CompanyRecord.h"
#include "core/workspace/GlobalWide.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace postrix {

// A record's file: the name unchanged plus the ending, or nothing when the name cannot be a file name
// inside the folder (see IsValidRecordName).
std::optional<std::filesystem::path> AppFile(const TGWide& gwide, std::string_view name,
                                             std::string_view ending);
std::optional<std::filesystem::path> CompanyFile(const TGWide& gwide, std::string_view name);

// The application's record as stored; a missing file gives empty fields (and no descriptions).
AppRecord ReadAppRecord(const TGWide& gwide, std::string_view name);
// Writes the record file (every key, in order, in one replacement), ".lds" and ".nts". Throws WriteError.
void WriteAppRecord(const TGWide& gwide, std::string_view name, const AppRecord& record);

// The company's stored "CONAME" and fields, or nothing when its file does not exist.
struct StoredCompany {
    std::string name;
    CompanyRecord record;
};
std::optional<StoredCompany> ReadCompanyRecord(const TGWide& gwide, std::string_view name);
// Writes every key, in order, in one replacement. Throws WriteError.
void WriteCompanyRecord(const TGWide& gwide, std::string_view name, const CompanyRecord& record);

// The company list, kept sorted without regard to case: sorted as it is read (a missing file is an empty
// list), each new name inserted in its place.
std::vector<std::string> LoadCompanyList(const TGWide& gwide);
void InsertSorted(std::vector<std::string>& list, const std::string& name);
void SaveCompanyList(const TGWide& gwide, const std::vector<std::string>& list);

} // namespace postrix
