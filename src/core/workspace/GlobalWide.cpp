#include "core/workspace/GlobalWide.h"

#include "core/workspace/FileNames.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/NameCompare.h"

#include <algorithm>

namespace postrix {

TGWide::TGWide(std::filesystem::path root_dir) : root_(std::move(root_dir)) {}

void TGWide::CreateDirectories() const {
    // create_directory makes one level only, so sites has to precede sites/updates; a folder
    // already there is no error.
    for (auto const& dir : {DataDir(), CompaniesDir(), CatDir(), SitesDir(), UpdatesDir(), FilesDir(),
                            ReportsDir(), ImagesDir()}) {
        std::error_code ec;
        std::filesystem::create_directory(dir, ec);
    }
}

void TGWide::LoadAppList(std::vector<std::string>& list) const {
    std::error_code ec;
    // Without this test LoadLineList would throw ReadError in a workspace that has no list yet.
    if (std::filesystem::exists(AppListFile(), ec)) {
        list = LoadLineList(AppListFile());
    }
}

void TGWide::SaveAppList(const std::vector<std::string>& list) const {
    SaveLineList(AppListFile(), list);
}

void TGWide::ConvertAppLists(const std::vector<std::string>& companies) const {
    std::vector<std::string> merged;
    for (auto const& company : companies) {
        // A line of "companies.dat" names a file here; one that would reach outside the folder is skipped.
        if (!IsValidRecordName(company)) {
            continue;
        }
        auto const old_list = DataDir() / (company + " Apps.dat");
        std::error_code ec;
        if (!std::filesystem::exists(old_list, ec)) {
            continue;
        }
        for (auto& name : LoadLineList(old_list)) {
            // The first spelling wins: "Mail" from one company keeps out "MAIL" from the next.
            bool const taken = std::any_of(merged.begin(), merged.end(),
                                           [&](std::string const& m) { return SameNameNoCase(m, name); });
            if (!taken) {
                merged.push_back(std::move(name));
            }
        }
        std::filesystem::remove(old_list, ec);
    }
    // Without this test, a run that finds no old names would replace the application list with an
    // empty file.
    if (!merged.empty()) {
        SaveAppList(merged);
    }
}

} // namespace postrix
