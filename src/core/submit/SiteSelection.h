// One application's choice of sites: a row per site of the library, the file that keeps the choices,
// the rule that says whether the application may go to a site, and the totals to post.
#pragma once

#include "core/sites/SiteLibrary.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

// The texts a row's cells hold, as the stored file and the grid spell them.
namespace cell {
inline constexpr std::string_view kYes = "Y";
inline constexpr std::string_view kNo = "N";
inline constexpr std::string_view kNew = "New";
inline constexpr std::string_view kUpdate = "Update";
inline constexpr std::string_view kUnknown = "Unknown"; // a last post date never set
} // namespace cell

// A flag cell (H, F, Z, E or Post) that says yes. The totals, the checks before a run and the editors take
// a row as marked to post only then.
inline bool IsMarked(std::string_view flag) {
    return flag == cell::kYes;
}
// A Post cell that says no. A run passes over only such a row, so a stored text that is neither is posted
// by a run although the totals do not count it.
inline bool IsPassedOver(std::string_view post) {
    return post == cell::kNo;
}
// A Submit cell of a new submission; any other text is an update.
inline bool IsNewSubmission(std::string_view submit) {
    return submit == cell::kNew;
}
inline std::string_view FlagCell(bool yes) {
    return yes ? cell::kYes : cell::kNo;
}

struct SiteSelection {
    std::string Site;
    std::string Type;               // "Free"/"All" + " 32"/" 16"/" 16-32"
    std::string Submit{cell::kNew}; // "New" or "Update" (any other stored text counts as an update)
    std::string Category1;          // a label, "NOT SET!" or "N/A"
    std::string Category2;
    std::string H, F, Z, E; // "Y"/"N": HTTP post, FTP upload, zipped upload, e-mail
    std::string LastPost{cell::kUnknown};
    std::string Post{cell::kYes}; // "Y": submit to this site in the next run
    // Not stored and not shown: whether a run posts to the site by HTTP (its script URL for the kind is
    // set) and mails it (a recipient for the kind resolves), for a New and for an Update row. The totals
    // count what a run sends.
    bool http_new = false, http_update = false;
    bool mail_new = false, mail_update = false;

    bool operator==(const SiteSelection&) const = default;
};

inline constexpr std::string_view kNotSet = "NOT SET!";
inline constexpr std::string_view kNotUsed = "N/A";

struct PostCounts {
    int total = 0;
    int new_submissions = 0;
    int updates = 0;
    int http = 0;
    int ftp = 0;
    int ftp_zipped = 0;
    int email = 0;

    bool operator==(const PostCounts&) const = default;
};

// The row a site definition starts with (its Type, channels and category defaults).
SiteSelection InitialRow(const SiteDefinition& site);

// One row per listed site whose settings file exists, in the library's order, with initial values.
std::vector<SiteSelection> BuildSiteRows(const SiteLibrary& library);
// The row BuildSiteRows makes for one site, reading that site's settings file alone; nothing when it makes
// none (no settings file, or a name that cannot be one).
std::optional<SiteSelection> BuildSiteRow(const SiteLibrary& library, const std::string& name);

// The application's choices file: "<name>_SITES.dat" in the data folder; nothing for an unusable name.
std::optional<std::filesystem::path> SiteSelectionFile(const TGWide& gwide, std::string_view app_name);

// Applies a stored file's choices to the rows (lines of sites without a row are ignored). Throws ReadError
// when the file exists but cannot be read.
void MergeSiteSelectionFile(std::vector<SiteSelection>& rows, const std::filesystem::path& file);

// A row's line of the file: its six stored fields, separated by the byte 0xB1 (in UTF-8 until written).
std::string SiteSelectionLine(const SiteSelection& row);

// Writes every row's six stored fields, separated by the byte 0xB1, one line per row. Throws WriteError.
void WriteSiteSelectionFile(const std::filesystem::path& file, const std::vector<SiteSelection>& rows);

// Whether an application with this platform and status may be posted to the row's site.
bool IsRowCompatible(const SiteSelection& row, std::string_view platform, std::string_view status);

// The totals of the rows marked to post that are compatible. A channel counts only where a run sends it:
// HTTP where the site posts and has a script URL for the row's kind, EMAIL where it mails and a recipient
// for the kind resolves, FTP (and FTP w/Zips, of those zipped) wherever the site uploads.
PostCounts CountPosts(const std::vector<SiteSelection>& rows, std::string_view platform,
                      std::string_view status);
// CountPosts with the rows of the sites `left_out` picks taken as unmarked: what a run that leaves them out
// posts, the rows themselves keeping their marks.
PostCounts CountPostsLeavingOut(const std::vector<SiteSelection>& rows, std::string_view platform,
                                std::string_view status,
                                const std::function<bool(const std::string&)>& left_out);

} // namespace postrix
