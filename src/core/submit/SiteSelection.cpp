#include "core/submit/SiteSelection.h"

#include "core/workspace/FileErrors.h"
#include "core/workspace/FileNames.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/ProfileReader.h"
#include "core/workspace/TextHelpers.h"

#include <unordered_map>

namespace postrix {
namespace {

// The separator: the byte 0xB1 of Windows-1252 ("±"), which the program holds as UTF-8.
constexpr std::string_view kSeparator = "\xC2\xB1";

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

// Only the keys a row shows and the totals need: the whole definition of every site in a large library, read
// on every change of application, would cost several times what the file system does.
SiteDefinition ReadRowSettings(const std::string& name, const ProfileReader& ini) {
    constexpr std::string_view kSection = "SETTINGS";
    SiteDefinition site;
    site.name = name;
    site.SITE_TYPE = ini.ReadNumber(kSection, "SITE_TYPE", 2);
    site.SITE_SYSTEM = ini.ReadNumber(kSection, "SITE_SYSTEM", 3);
    site.USE_CAT1 = ini.ReadFlag(kSection, "USE_CAT1", false);
    site.USE_CAT2 = ini.ReadFlag(kSection, "USE_CAT2", false);
    site.USE_HTTP_POST = ini.ReadFlag(kSection, "USE_HTTP_POST", false);
    site.USE_FTP_UPLOAD = ini.ReadFlag(kSection, "USE_FTP_UPLOAD", false);
    site.USE_ZIP_FILE = ini.ReadFlag(kSection, "USE_ZIP_FILE", false);
    site.USE_EMAIL = ini.ReadFlag(kSection, "USE_EMAIL", false);
    site.HTTP_NEW_SCRIPT_URL = ini.ReadText(kSection, "HTTP_NEW_SCRIPT_URL", "");
    site.HTTP_UPDATE_SCRIPT_URL = ini.ReadText(kSection, "HTTP_UPDATE_SCRIPT_URL", "");
    site.EMAIL_TONAME = ini.ReadText(kSection, "EMAIL_TONAME", "");
    site.EMAIL_TONAME_UPDATE = ini.ReadText(kSection, "EMAIL_TONAME_UPDATE", "");
    return site;
}

SiteSelection MakeRow(const SiteDefinition& s) {
    SiteSelection row;
    row.Site = s.name;
    row.Type = s.SITE_TYPE == 1 ? "Free" : "All";
    row.Type += s.SITE_SYSTEM == 1 ? " 32" : s.SITE_SYSTEM == 2 ? " 16" : " 16-32";
    row.Category1 = std::string(s.USE_CAT1 ? kNotSet : kNotUsed);
    row.Category2 = std::string(s.USE_CAT2 ? kNotSet : kNotUsed);
    row.H = FlagCell(s.USE_HTTP_POST);
    row.F = FlagCell(s.USE_FTP_UPLOAD);
    row.Z = FlagCell(s.USE_ZIP_FILE);
    row.E = FlagCell(s.USE_EMAIL);
    row.http_new = PostsHttp(s, true);
    row.http_update = PostsHttp(s, false);
    row.mail_new = MailsTo(s, true);
    row.mail_update = MailsTo(s, false);
    return row;
}

} // namespace

SiteSelection InitialRow(const SiteDefinition& site) {
    return MakeRow(site);
}

std::optional<SiteSelection> BuildSiteRow(const SiteLibrary& library, const std::string& name) {
    // The settings are read without touching the current definition.
    auto const file = library.SettingsFile(name);
    if (!file) {
        return std::nullopt;
    }
    ProfileReader const ini(*file);
    if (ini.exists()) {
        return MakeRow(ReadRowSettings(name, ini));
    }
    std::error_code ec;
    if (std::filesystem::exists(*file, ec)) {
        // There but unreadable (or a folder): the row shows what such a site loads as.
        SiteDefinition unread;
        unread.name = name;
        return MakeRow(unread);
    }
    return std::nullopt;
}

std::vector<SiteSelection> BuildSiteRows(const SiteLibrary& library) {
    std::vector<SiteSelection> rows;
    rows.reserve(library.SiteList().size());
    for (auto const& name : library.SiteList()) {
        if (auto row = BuildSiteRow(library, name)) {
            rows.push_back(std::move(*row));
        }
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
    auto const lines = LoadLineList(file);
    // Names are unique; should one repeat, the first row keeps it, as a search from the top finds it.
    std::unordered_map<std::string_view, SiteSelection*> by_name;
    by_name.reserve(rows.size());
    for (auto& row : rows) {
        by_name.emplace(row.Site, &row);
    }
    for (auto const& line : lines) {
        // Only a line of a site with a row is split into its fields: one site's row reads a file of all.
        auto const found = by_name.find(std::string_view(line).substr(0, line.find(kSeparator)));
        if (found == by_name.end()) {
            continue;
        }
        auto const f = Fields(line);
        SiteSelection& row = *found->second;
        row.Submit = f[1];
        if (row.Category1 != kNotUsed && f[2] != kNotUsed) {
            row.Category1 = f[2];
        }
        if (row.Category2 != kNotUsed && f[3] != kNotUsed) {
            row.Category2 = f[3];
        }
        row.LastPost = f[4];
        row.Post = f[5];
    }
}

std::string SiteSelectionLine(const SiteSelection& row) {
    std::string line = row.Site;
    for (auto const* field : {&row.Submit, &row.Category1, &row.Category2, &row.LastPost, &row.Post}) {
        line += kSeparator;
        line += *field;
    }
    return line;
}

void WriteSiteSelectionFile(const std::filesystem::path& file, const std::vector<SiteSelection>& rows) {
    std::vector<std::string> lines;
    lines.reserve(rows.size());
    for (auto const& row : rows) {
        lines.push_back(SiteSelectionLine(row));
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
        if (!IsMarked(row.Post) || !IsRowCompatible(row, platform, status)) {
            continue;
        }
        bool const is_new = IsNewSubmission(row.Submit);
        ++counts.total;
        ++(is_new ? counts.new_submissions : counts.updates);
        counts.http += is_new ? row.http_new : row.http_update;
        if (IsMarked(row.F)) {
            ++counts.ftp;
            counts.ftp_zipped += IsMarked(row.Z);
        }
        counts.email += is_new ? row.mail_new : row.mail_update;
    }
    return counts;
}

PostCounts CountPostsLeavingOut(const std::vector<SiteSelection>& rows, std::string_view platform,
                                std::string_view status,
                                const std::function<bool(const std::string&)>& left_out) {
    std::vector<SiteSelection> counted = rows;
    for (SiteSelection& row : counted) {
        if (left_out(row.Site)) {
            row.Post = cell::kNo;
        }
    }
    return CountPosts(counted, platform, status);
}

} // namespace postrix
