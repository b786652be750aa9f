// Fuzz target: an application's site choices file ("<name>_SITES.dat") as it may be found on disk, merged
// into the rows of a library, written back and read again.
//
// Invariants: merging reads only the lines of sites with a row and never changes a row's site; a row
// without a line in the file keeps its initial values; a category a site does not use stays "N/A"; no
// stored field holds a line break or the separator; what the program writes reads back as the same rows;
// the totals never count more than the rows marked to post.
#include "FuzzCheck.h"
#include "ScratchFolder.h"

#include "core/submit/SiteSelection.h"
#include "core/workspace/CodePage.h"
#include "core/workspace/LineFile.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using postrix::SiteSelection;
using postrix::fuzz::Check;

constexpr std::string_view kSeparator = "\xC2\xB1";
constexpr std::size_t kMostRows = 12;

// A library whose sites are the ones the file names (its lines' first fields) and two it does not, each
// with its own mix of categories, kinds and channels.
std::vector<SiteSelection> Library(const std::string& text) {
    std::vector<std::string> names{"Simtel", "Acme Downloads"};
    for (const auto& line : postrix::SplitLines(text)) {
        std::string name = line.substr(0, line.find(kSeparator));
        if (names.size() < kMostRows && !name.empty() &&
            std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(std::move(name));
        }
    }
    std::vector<SiteSelection> rows;
    for (std::size_t i = 0; i < names.size(); ++i) {
        postrix::SiteDefinition site;
        site.name = names[i];
        site.USE_CAT1 = i % 2 == 0;
        site.USE_CAT2 = i % 3 == 0;
        site.SITE_TYPE = 1 + static_cast<int>(i % 2);
        site.SITE_SYSTEM = 1 + static_cast<int>(i % 3);
        site.USE_HTTP_POST = i % 4 != 1;
        site.USE_FTP_UPLOAD = i % 3 != 2;
        site.USE_ZIP_FILE = i % 2 == 1;
        site.USE_EMAIL = i % 5 != 0;
        site.HTTP_NEW_SCRIPT_URL = i % 2 == 0 ? "http://example.com/new" : "";
        site.HTTP_UPDATE_SCRIPT_URL = "http://example.com/update";
        site.EMAIL_TONAME = "submit@example.com";
        rows.push_back(postrix::InitialRow(site));
    }
    return rows;
}

bool OneField(std::string_view field) {
    return field.find_first_of("\r\n") == std::string_view::npos &&
           field.find(kSeparator) == std::string_view::npos;
}

void CheckMerged(const std::vector<SiteSelection>& initial, const std::vector<SiteSelection>& rows,
                 const std::string& text) {
    Check(rows.size() == initial.size(), "merging keeps the rows");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SiteSelection& row = rows[i];
        Check(row.Site == initial[i].Site, "merging never changes a row's site");
        Check(row.Type == initial[i].Type && row.H == initial[i].H && row.F == initial[i].F &&
                  row.Z == initial[i].Z && row.E == initial[i].E,
              "the file stores no site settings");
        for (postrix::SiteColumn const column :
             {postrix::SiteColumn::Submit, postrix::SiteColumn::Category1, postrix::SiteColumn::Category2,
              postrix::SiteColumn::LastPost, postrix::SiteColumn::Post}) {
            Check(OneField(postrix::CellText(row, column)), "a stored field is one field of one line");
        }
        if (initial[i].Category1 == postrix::kNotUsed) {
            Check(row.Category1 == postrix::kNotUsed, "an unused first category stays unused");
        }
        if (initial[i].Category2 == postrix::kNotUsed) {
            Check(row.Category2 == postrix::kNotUsed, "an unused second category stays unused");
        }
        if (text.find(row.Site) == std::string::npos) {
            Check(row == initial[i], "a row without a line keeps its initial values");
        }
        std::string const line = postrix::SiteSelectionLine(row);
        Check(line.find_first_of("\r\n") == std::string::npos, "a row's line is one line");
    }
}

void CheckCounts(const std::vector<SiteSelection>& rows) {
    auto const marked = static_cast<int>(std::count_if(
        rows.begin(), rows.end(), [](const SiteSelection& row) { return postrix::IsMarked(row.Post); }));
    for (std::string_view platform : {"Windows 3.1", "Windows 95"}) {
        for (std::string_view status : {"Freeware", "Shareware"}) {
            auto const c = postrix::CountPosts(rows, platform, status);
            Check(c.total <= marked, "only rows marked to post count");
            Check(c.new_submissions + c.updates == c.total, "each counted row is new or an update");
            Check(c.http <= c.total && c.email <= c.total && c.ftp <= c.total && c.ftp_zipped <= c.ftp,
                  "a channel counts each row once at most");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static postrix::fuzz::ScratchFolder const scratch;
    std::string_view const bytes(reinterpret_cast<const char*>(data), size);
    std::string const text = postrix::DecodeFileText(bytes);

    auto const file = scratch.path() / "Shareware App_SITES.dat";
    postrix::fuzz::ScratchFolder::Write(file, bytes);
    std::vector<SiteSelection> const initial = Library(text);
    std::vector<SiteSelection> rows = initial;
    postrix::MergeSiteSelectionFile(rows, file);
    CheckMerged(initial, rows, text);
    CheckCounts(rows);

    postrix::WriteSiteSelectionFile(file, rows);
    std::vector<SiteSelection> again = initial;
    postrix::MergeSiteSelectionFile(again, file);
    Check(again == rows, "the written file reads back as the same rows");
    Check(postrix::LoadLineList(file).size() == rows.size(), "one line a row");
    return 0;
}
