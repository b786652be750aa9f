#include "core/catalogue/RecordFiles.h"

#include "core/workspace/FileErrors.h"
#include "core/workspace/FileNames.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/NameCompare.h"
#include "core/workspace/ProfileFile.h"
#include "core/workspace/ProfileReader.h"

#include <algorithm>

namespace postrix {
namespace {

// Turns a refused name into an exception, so that a write cannot quietly do nothing. The folder
// and name serve only to tell which file the error is about.
std::filesystem::path Required(std::optional<std::filesystem::path> file, const std::filesystem::path& folder,
                               std::string_view name) {
    if (!file) {
        // Never reached through the pages, which refuse such names; a list edited by hand could.
        throw WriteError(folder / std::string(name));
    }
    return *file;
}

} // namespace

std::optional<std::filesystem::path> AppFile(const TGWide& gwide, std::string_view name,
                                             std::string_view ending) {
    if (!IsValidRecordName(name)) {
        return std::nullopt;
    }
    // The ending is appended as text instead of set as an extension, so a dot within the name is
    // kept: "Tool 1.5" gives "Tool 1.5.dat".
    return gwide.DataDir() / (std::string(name) + std::string(ending));
}

std::optional<std::filesystem::path> CompanyFile(const TGWide& gwide, std::string_view name) {
    if (!IsValidRecordName(name)) {
        return std::nullopt;
    }
    return gwide.CompaniesDir() / (std::string(name) + ".dat");
}

AppRecord ReadAppRecord(const TGWide& gwide, std::string_view name) {
    AppRecord record;
    auto const file = AppFile(gwide, name, ".dat");
    if (!file) {
        return record;
    }
    ProfileReader const ini(*file);
    record.company = ini.ReadText(kAppCompanySection, "CONAME", "");
    for (auto const& [key, field, missing] : kAppInfoKeys) {
        // The key without a member holds the name, which the caller already has.
        if (field) {
            record.*field = ini.ReadText(kAppInfoSection, key, missing);
        }
    }
    // Dereferenced without a test because the same name has already passed the check for the
    // ".dat" file.
    record.longdesc = LoadLineListIfPresent(*AppFile(gwide, name, ".lds"));
    record.NotesToReviewer = LoadLineListIfPresent(*AppFile(gwide, name, ".nts"));
    return record;
}

void WriteAppRecord(const TGWide& gwide, std::string_view name, const AppRecord& record) {
    // Comes before any write, so a refused name leaves nothing behind, and the two dereferences
    // below rely on it.
    auto const file = Required(AppFile(gwide, name, ".dat"), gwide.DataDir(), name);
    std::vector<ProfileEntry> entries;
    entries.push_back({kAppCompanySection, "CONAME", record.company});
    for (auto const& [key, field, missing] : kAppInfoKeys) {
        // The key without a member gets the name the file is stored under.
        entries.push_back({kAppInfoSection, key, field ? std::string_view(record.*field) : name});
    }
    ProfileFile(file).WriteValues(entries);
    SaveLineList(*AppFile(gwide, name, ".lds"), record.longdesc);
    SaveLineList(*AppFile(gwide, name, ".nts"), record.NotesToReviewer);
}

std::optional<StoredCompany> ReadCompanyRecord(const TGWide& gwide, std::string_view name) {
    auto const file = CompanyFile(gwide, name);
    std::error_code ec;
    // With the error code, a failed lookup counts as a missing file instead of throwing.
    if (!file || !std::filesystem::exists(*file, ec)) {
        return std::nullopt;
    }
    ProfileReader const ini(*file);
    StoredCompany stored;
    for (auto const& [key, field] : kCompanyKeys) {
        std::string value = ini.ReadText(kCompanySection, key, "");
        if (field) {
            stored.record.*field = std::move(value);
        } else {
            // The name written inside the file is returned separately, since it need not be
            // spelled like the one asked for.
            stored.name = std::move(value);
        }
    }
    return stored;
}

void WriteCompanyRecord(const TGWide& gwide, std::string_view name, const CompanyRecord& record) {
    auto const file = Required(CompanyFile(gwide, name), gwide.CompaniesDir(), name);
    std::vector<ProfileEntry> entries;
    for (auto const& [key, field] : kCompanyKeys) {
        entries.push_back({kCompanySection, key, field ? std::string_view(record.*field) : name});
    }
    ProfileFile(file).WriteValues(entries);
}

// The list must already be in LessNoCase order, as LoadCompanyList leaves it. A name equal to one
// present goes in after it and is not dropped: "beta" lands behind "Beta".
void InsertSorted(std::vector<std::string>& list, const std::string& name) {
    auto const at =
        std::upper_bound(list.begin(), list.end(), name,
                         [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
    list.insert(at, name);
}

std::vector<std::string> LoadCompanyList(const TGWide& gwide) {
    std::vector<std::string> list = LoadLineListIfPresent(gwide.CompanyListFile());
    // A list written by hand or by an older version may be in any order; the pick list is always sorted.
    std::stable_sort(list.begin(), list.end(),
                     [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
    return list;
}

// Writes the list in the order given; sorting is left to loading and InsertSorted.
void SaveCompanyList(const TGWide& gwide, const std::vector<std::string>& list) {
    SaveLineList(gwide.CompanyListFile(), list);
}

} // namespace postrix
