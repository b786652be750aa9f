#include "core/reports/ReportFolders.h"

#include "core/app/Publisher.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace postrix {
namespace fs = std::filesystem;

namespace {

// symlink_status looks at the entry itself, so a link to a folder has the type of a link and is
// refused. With plain status it would pass as a folder and deletion could follow it.
bool IsRealFolder(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.symlink_status(ec).type() == fs::file_type::directory && !ec;
}

bool IsRealFolder(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::directory && !ec;
}

// The real folders directly inside `folder`, in the order the file system gives them.
std::vector<std::string> SubFolders(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // An error ends the loop with the names found so far; a folder that cannot be opened gives an
    // empty list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (IsRealFolder(*it) && IsReportFolderName(name)) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// A run folder's start time as its numeric parts with leading zeros dropped, or nothing for a name
// that is not digits joined by "-".
std::optional<std::vector<std::string>> StampParts(std::string_view name) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t const dash = name.find('-', start);
        std::string_view part = name.substr(start, dash == std::string_view::npos ? name.npos : dash - start);
        // An empty part rules out "", "-5", "5-" and "1--2" as well as names with other
        // characters.
        if (part.empty() ||
            !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); })) {
            return std::nullopt;
        }
        // "007" becomes "7". For "000" the search finds nothing, and min limits the cut to the
        // part's length, so zero becomes an empty string, which is shorter than any other number
        // and sorts lowest.
        part.remove_prefix(std::min(part.find_first_not_of('0'), part.size()));
        parts.emplace_back(part);
        if (dash == std::string_view::npos) {
            return parts;
        }
        start = dash + 1;
    }
}

// Numbers of any length compared by value: without leading zeros the longer one is larger.
bool NumberLess(const std::string& a, const std::string& b) {
    // Of equal length, digit strings sort as text just as they do by value; otherwise "9" comes
    // before "10" for being shorter.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

bool NewerRunFirst(const std::string& a, const std::string& b) {
    auto const stamp_a = StampParts(a);
    auto const stamp_b = StampParts(b);
    if (stamp_a && stamp_b) {
        if (*stamp_a != *stamp_b) {
            // The arguments are swapped to put the larger stamp first: of two runs that differ
            // only in a last part of 50 and 120, the one with 120 leads.
            return std::lexicographical_compare(stamp_b->begin(), stamp_b->end(), stamp_a->begin(),
                                                stamp_a->end(), NumberLess);
        }
        // Stamps equal in value but spelt differently, such as "1-02" and "1-2", still need a
        // fixed order.
        return a < b;
    }
    if (stamp_a.has_value() != stamp_b.has_value()) {
        return stamp_a.has_value();
    }
    return a < b;
}

// Deletes every entry of `folder` that is not a real folder (a link is deleted, never followed).
void DeleteFilesIn(const fs::path& folder) {
    std::error_code ec;
    // The paths are gathered first, because removing entries during the iteration leaves open what
    // the iterator would still report.
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsRealFolder(*it)) {
            files.push_back(it->path());
        }
    }
    for (const auto& file : files) {
        fs::remove(file, ec);
    }
}

bool RemoveEmptyFolder(const fs::path& folder) {
    std::error_code ec;
    fs::remove(folder, ec); // fails, and is passed over, while anything is left inside
    // The answer comes from looking at the disk again, not from the result of remove, so a folder
    // that was already gone counts as removed.
    return !fs::exists(fs::symlink_status(folder, ec));
}

} // namespace

bool IsReportFolderName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::vector<std::string> ReportFolders::Applications() const {
    auto names = SubFolders(reports_dir_);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        auto const la = Lower(a);
        auto const lb = Lower(b);
        // Names that differ only in case, such as "abc" and "ABC", fall back to the exact text, so
        // their order does not depend on the file system.
        return la != lb ? la < lb : a < b;
    });
    return names;
}

std::vector<std::string> ReportFolders::Runs(std::string_view application) const {
    if (!IsReportFolderName(application) || !IsRealFolder(reports_dir_ / application)) {
        return {};
    }
    auto names = SubFolders(reports_dir_ / application);
    std::sort(names.begin(), names.end(), NewerRunFirst);
    return names;
}

bool ReportFolders::DeleteRun(std::string_view application, std::string_view run) const {
    // Both levels are tested, since a link in place of the application folder would lead the
    // deletion somewhere else.
    if (!IsReportFolderName(application) || !IsReportFolderName(run) ||
        !IsRealFolder(reports_dir_ / application) || !IsRealFolder(reports_dir_ / application / run)) {
        return false;
    }
    fs::path const folder = reports_dir_ / application / run;
    DeleteFilesIn(folder);
    return RemoveEmptyFolder(folder);
}

bool ReportFolders::DeleteApplication(std::string_view application) const {
    if (!IsReportFolderName(application) || !IsRealFolder(reports_dir_ / application)) {
        return false;
    }
    fs::path const folder = reports_dir_ / application;
    auto const runs = SubFolders(folder);
    for (const auto& run : runs) {
        // Files lying directly in the application folder are not touched; one of them, or a
        // sub-folder inside a run, keeps the folder in place and the result false.
        DeleteFilesIn(folder / run);
    }
    for (const auto& run : runs) {
        RemoveEmptyFolder(folder / run);
    }
    return RemoveEmptyFolder(folder);
}

// Only the names are checked; the page itself need not exist.
fs::path ReportFolders::MainReportPath(std::string_view application, std::string_view run) const {
    if (!IsReportFolderName(application) || !IsReportFolderName(run)) {
        throw std::invalid_argument("not a report folder name");
    }
    return reports_dir_ / application / run / kMainReportName;
}

std::string ReportFolders::MainReportUrl(std::string_view application, std::string_view run) const {
    return FileUrl(MainReportPath(application, run));
}

} // namespace postrix
