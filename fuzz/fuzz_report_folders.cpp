// Fuzz target: report folder names read back from disk and handed back by the report browser.
//
// Input: up to eight names, each a length byte followed by that many bytes.
//
// Invariants: a name is taken exactly when it is one step below its parent; the path made of taken names
// stays inside the reports folder and its address decodes back to it, while any other name is refused
// with std::invalid_argument alone; the runs listed are the run folders there are, the dated ones first,
// newest first, the others by name; deleting by any name never reaches a file outside the application's
// folder, and a refused name deletes nothing.
#include "FuzzCheck.h"
#include "ScratchFolder.h"

#include "core/reports/ReportFolders.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using postrix::fuzz::Check;

constexpr std::size_t kMostNames = 8;

bool ExpectedName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// A dated run folder's parts (digits joined by "-") as numbers without leading zeros; nothing for any
// other name.
std::optional<std::vector<std::string>> Stamp(std::string_view name) {
    std::vector<std::string> parts;
    std::size_t digits = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '-') {
            if (digits == 0) {
                return std::nullopt;
            }
            std::string_view const part = name.substr(i - digits, digits);
            parts.emplace_back(part.substr(std::min(part.find_first_not_of('0'), part.size())));
            digits = 0;
        } else if (name[i] >= '0' && name[i] <= '9') {
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    return parts;
}

// Whether run `a` is listed before run `b`: the order spelled out as it is documented.
bool ListedBefore(const std::string& a, const std::string& b) {
    auto const sa = Stamp(a);
    auto const sb = Stamp(b);
    if (sa.has_value() != sb.has_value()) {
        return sa.has_value();
    }
    if (sa && *sa != *sb) {
        for (std::size_t i = 0; i < std::min(sa->size(), sb->size()); ++i) {
            const std::string& x = (*sa)[i];
            const std::string& y = (*sb)[i];
            if (x != y) {
                return x.size() != y.size() ? x.size() > y.size() : x > y;
            }
        }
        return sa->size() > sb->size();
    }
    return a < b;
}

std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

void CheckPaths(const postrix::ReportFolders& folders, const std::string& app, const std::string& run) {
    bool const taken = ExpectedName(app) && ExpectedName(run);
    Check(postrix::IsReportFolderName(app) == ExpectedName(app),
          "a folder name is one step below its parent");
    try {
        fs::path const page = folders.MainReportPath(app, run);
        Check(taken, "a refused name makes no path");
        Check(page.lexically_normal().parent_path().parent_path().parent_path() == folders.Dir(),
              "a report page lies two folders below the reports folder");
        std::string const url = folders.MainReportUrl(app, run);
        Check(
            url.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/-_.~%:") ==
                std::string::npos,
            "a page's address holds only URL characters");
        Check(url.starts_with("file://") && PercentDecoded(url.substr(7)) == page.generic_string(),
              "a page's address decodes to its path");
    } catch (const std::invalid_argument&) {
        Check(!taken, "only a refused name throws");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static postrix::fuzz::ScratchFolder const scratch;
    scratch.Clear();
    std::vector<std::string> names;
    for (std::size_t pos = 0; pos < size && names.size() < kMostNames;) {
        std::size_t const length = std::min<std::size_t>(data[pos], size - pos - 1);
        names.emplace_back(reinterpret_cast<const char*>(data + pos + 1), length);
        pos += 1 + length;
    }

    fs::path const reports = scratch.path() / "reports";
    fs::path const app = reports / "Shareware App";
    fs::path const outside = scratch.path() / "outside.txt";
    fs::path const other_app_page = reports / "Other App" / "2026-3-5-9-7-2-5" / "MainReport.htm";
    std::error_code ec;
    fs::create_directories(app, ec);
    fs::create_directories(other_app_page.parent_path(), ec);
    postrix::fuzz::ScratchFolder::Write(outside, "not a report");
    postrix::fuzz::ScratchFolder::Write(other_app_page, "<html></html>");
    postrix::ReportFolders const folders(reports);

    std::vector<std::string> made;
    for (const auto& name : names) {
        CheckPaths(folders, name, "2026-3-5-9-7-2-5");
        CheckPaths(folders, "Shareware App", name);
        if (ExpectedName(name) && fs::create_directory(app / name, ec) && !ec) {
            made.push_back(name);
            postrix::fuzz::ScratchFolder::Write(app / name / "MainReport.htm", "<html></html>");
        }
    }

    std::vector<std::string> runs = folders.Runs("Shareware App");
    std::vector<std::string> expected = made;
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> listed = runs;
    std::sort(listed.begin(), listed.end());
    Check(listed == expected, "the runs listed are the run folders");
    for (std::size_t i = 1; i < runs.size(); ++i) {
        Check(!ListedBefore(runs[i], runs[i - 1]), "runs are listed newest first, then by name");
    }

    bool app_deleted = false;
    for (const auto& name : names) {
        auto const there = std::find(made.begin(), made.end(), name);
        bool const gone = folders.DeleteRun("Shareware App", name);
        Check(gone == (!app_deleted && there != made.end()), "exactly the run folders there are are deleted");
        if (there != made.end()) {
            made.erase(there);
        }
        Check(!gone || !fs::exists(app / name), "a deleted run is gone");
        if (name != "Other App") {
            bool const app_gone = folders.DeleteApplication(name);
            Check(app_gone == (name == "Shareware App" && !app_deleted),
                  "only an application folder is deleted");
            app_deleted = app_deleted || app_gone;
        }
        Check(fs::exists(outside) && fs::exists(other_app_page), "deleting stays inside the folder it names");
        Check(app_deleted || fs::exists(app), "deleting a run leaves its application");
    }
    return 0;
}
