#include "submit/SiteSelection.h"

#include "workspace/FileErrors.h"
#include "workspace/FileNames.h"
#include "workspace/LineFile.h"

namespace postrix {
namespace {

// The separator: the byte 0xB1 of Windows-1252 ("±"), which the program holds as UTF-8.
constexpr std::string_view kSeparator = "\xC2\xB1";

std::string YesNo(bool flag) {
    return flag ? "Y" : "N";
}

// Field n (from 0) of a stored line; a missing field is empty.
std::vector<std::string> Fields(std::string_view line) {
    std::vector<std::string> fields;
    while (true) {
        auto const at = line.find(kSeparator);
        if (at == std::string_view::npos) {
            fields.emplace_back(line);
            break;
        }
        fields.emplace_back(line.substr(0, at));
        line.remove_prefix(at + kSeparator.size());
    }
    fields.resize(std::max<std::size_t>(fields.size(), 6));
    return fields;
}

} // namespace

SiteSelection InitialRow(const SiteDefinition& site) {
    SiteSelection row;
    row.Site = site.name;
    row.Type = site.SITE_TYPE == 1 ? "Free" : "All";
    row.Type += site.SITE_SYSTEM == 1 ? " 32" : site.SITE_SYSTEM == 2 ? " 16" : " 16-32";
    row.Category1 = std::string(site.USE_CAT1 ? kNotSet : kNotUsed);
    row.Category2 = std::string(site.USE_CAT2 ? kNotSet : kNotUsed);
    row.H = YesNo(site.USE_HTTP_POST);
    row.F = YesNo(site.USE_FTP_UPLOAD);
    row.Z = YesNo(site.USE_ZIP_FILE);
    row.E = YesNo(site.USE_EMAIL);
    return row;
}

std::vector<SiteSelection> BuildSiteRows(const TEngBuild& engine) {
    std::vector<SiteSelection> rows;
    rows.reserve(engine.lists.SiteList.size());
    // Each site's settings are read without touching the current definition.
    for (auto const& name : engine.lists.SiteList) {
        auto const file = engine.SettingsFile(name);
        std::error_code ec;
        if (!file || !std::filesystem::exists(*file, ec)) {
            continue;
        }
        rows.push_back(InitialRow(engine.ReadSiteSettings(name)));
    }
    return rows;
}

std::optional<std::filesystem::path> SiteSelectionFile(const TGWide& gwide, std::string_view app_name) {
    if (!IsValidRecordName(app_name)) {
        return std::nullopt;
    }
    return gwide.DataDir() / (std::string(app_name) + "_SITES.dat");
}

void MergeSiteSelectionFile(std::vector<SiteSelection>& rows, const std::filesystem::path& file) {
    for (auto const& line : LoadLineList(file)) {
        auto const f = Fields(line);
        for (auto& row : rows) {
            if (row.Site != f[0]) {
                continue;
            }
            row.Submit = f[1];
            if (row.Category1 != kNotUsed && f[2] != kNotUsed) {
                row.Category1 = f[2];
            }
            if (row.Category2 != kNotUsed && f[3] != kNotUsed) {
                row.Category2 = f[3];
            }
            row.LastPost = f[4];
            row.Post = f[5];
            break;
        }
    }
}

void WriteSiteSelectionFile(const std::filesystem::path& file, const std::vector<SiteSelection>& rows) {
    std::vector<std::string> lines;
    lines.reserve(rows.size());
    for (auto const& row : rows) {
        std::string line = row.Site;
        for (auto const* field : {&row.Submit, &row.Category1, &row.Category2, &row.LastPost, &row.Post}) {
            line += kSeparator;
            line += *field;
        }
        lines.push_back(std::move(line));
    }
    SaveLineList(file, lines);
}

bool IsRowCompatible(const SiteSelection& row, std::string_view platform, std::string_view status) {
    std::string_view const type = row.Type;
    auto const space = type.find(' ');
    std::string_view const kind = type.substr(0, space);
    std::string_view const system =
        space == std::string_view::npos ? std::string_view() : type.substr(space + 1, 10);
    if (system != "16-32") {
        if (platform == "Windows 3.1" && system == "32") {
            return false;
        }
        if (platform != "Windows 3.1" && system == "16") {
            return false;
        }
    }
    if (kind == "Free" && status != "Freeware" && status != "Public Domain") {
        return false;
    }
    return true;
}

PostCounts CountPosts(const std::vector<SiteSelection>& rows, std::string_view platform,
                      std::string_view status) {
    PostCounts counts;
    for (auto const& row : rows) {
        if (row.Post != "Y" || !IsRowCompatible(row, platform, status)) {
            continue;
        }
        ++counts.total;
        ++(row.Submit == "New" ? counts.new_submissions : counts.updates);
        counts.http += row.H == "Y";
        if (row.F == "Y") {
            ++counts.ftp;
            counts.ftp_zipped += row.Z == "Y";
        }
        counts.email += row.E == "Y";
    }
    return counts;
}

} // namespace postrix
