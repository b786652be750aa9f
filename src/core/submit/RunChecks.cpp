#include "core/submit/RunChecks.h"

#include "core/ports/Messages.h"

#include <filesystem>
#include <system_error>

namespace postrix {
namespace {

// The error code overload keeps a failed lookup from throwing: an unreadable or missing path
// simply counts as no file. A folder is refused too.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

} // namespace

std::optional<std::string> CheckApplicationForRun(const AppRecord& app, std::string_view app_name,
                                                  std::string_view company_name) {
    struct Required {
        bool missing;
        std::string_view message;
    };
    // An attachment's path may be left empty; one that is given must name a file.
    auto given_but_absent = [](const std::string& path) { return !path.empty() && !IsFile(path); };
    // The order of this list decides which message the user sees when several things are missing.
    // All the conditions, file lookups included, are worked out before the loop begins.
    for (auto const& [missing, message] : {
             Required{app_name.empty(), msg::kRunNoApp},
             Required{company_name.empty(), msg::kRunNoCompany},
             Required{app.char8name.empty(), msg::kRunNoChar8Name},
             Required{app.platforms.empty(), msg::kRunNoPlatform},
             Required{app.diststatus.empty(), msg::kRunNoDistribution},
             Required{app.status.empty(), msg::kRunNoStatus},
             Required{!IsFile(app.localpath), msg::kRunBadLocalPath},
             Required{given_but_absent(app.IcoFileEdit), msg::kRunBadIcoPath},
             Required{given_but_absent(app.GifFileEdit), msg::kRunBadGifPath},
             Required{given_but_absent(app.ScreenShotEdit), msg::kRunBadScreenShotPath},
             Required{given_but_absent(app.OtherFileEdit), msg::kRunBadOtherPath},
         }) {
        if (missing) {
            return std::string(message);
        }
    }
    return std::nullopt;
}

std::string RowsCheck::message() const {
    switch (verdict) {
    case Verdict::CategoryNotSet:
        return std::string(msg::kRunCategoryNotSet);
    case Verdict::NothingToPost:
        return std::string(msg::kRunNothingToPost);
    case Verdict::Ready:
        break;
    }
    return {};
}

RowsCheck CheckRowsForRun(const std::vector<SiteSelection>& rows, std::string_view platform,
                          std::string_view status) {
    bool any = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SiteSelection const& row = rows[i];
        if (!IsMarked(row.Post) || !IsRowCompatible(row, platform, status)) {
            continue;
        }
        if (row.Category1 == kNotSet || row.Category2 == kNotSet) {
            return {RowsCheck::Verdict::CategoryNotSet, i};
        }
        any = true;
    }
    if (!any) {
        return {RowsCheck::Verdict::NothingToPost, 0};
    }
    return {};
}

bool IsSiteCompatible(const SiteDefinition& site, std::string_view platform, std::string_view status) {
    // System 1 turns away Windows 3.1, system 2 takes nothing else, and 3 skips the test. So
    // "Windows NT" passes with 1 and 3 but fails with 2.
    if (site.SITE_SYSTEM != 3) {
        bool const win31 = platform == "Windows 3.1";
        if ((win31 && site.SITE_SYSTEM == 1) || (!win31 && site.SITE_SYSTEM == 2)) {
            return false;
        }
    }
    if (site.SITE_TYPE == 1 && status != "Freeware" && status != "Public Domain") {
        return false;
    }
    return !(site.name == "Simtel" && platform == "Windows NT");
}

} // namespace postrix
