#include "core/submit/SiteSelection.h"

#include "core/workspace/FileErrors.h"
#include "core/workspace/FileNames.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/ProfileReader.h"
#include "core/workspace/TextHelpers.h"

#include <array>
#include <unordered_map>

namespace postrix {
namespace {

constexpr std::string_view kUnknown = "Unknown"; // a last post date never set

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
    // Pads to six so that callers can index f[0] to f[5] unchecked; a line holding just a name and
    // "Update" gives those two and four empty fields. Extra fields are kept, not cut off.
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
    row.H = s.USE_HTTP_POST;
    row.F = s.USE_FTP_UPLOAD;
    row.Z = s.USE_ZIP_FILE;
    row.E = s.USE_EMAIL;
    row.http_new = PostsHttp(s, true);
    row.http_update = PostsHttp(s, false);
    row.mail_new = MailsTo(s, true);
    row.mail_update = MailsTo(s, false);
    return row;
}

// The values a Submit or Post cell may hold, in no particular order.
template <class Value> constexpr std::array<Value, 2> kValues{};
template <> constexpr std::array<Submission, 2> kValues<Submission>{Submission::New, Submission::Update};
template <> constexpr std::array<PostMark, 2> kValues<PostMark>{PostMark::Marked, PostMark::PassedOver};

} // namespace

template <class Value> KeptCell<Value> KeptCell<Value>::Read(std::string_view text) {
    for (Value const value : kValues<Value>) {
        if (text == CellText(value)) {
            return value;
        }
    }
    return KeptCell(std::string(text));
}

template <class Value> std::string KeptCell<Value>::Text() const {
    auto const* held = std::get_if<Value>(&cell_);
    return held ? std::string(CellText(*held)) : std::get<std::string>(cell_);
}

template class KeptCell<Submission>;
template class KeptCell<PostMark>;

std::string_view CellText(bool flag) {
    return flag ? "Y" : "N";
}

std::string_view CellText(Submission kind) {
    return kind == Submission::New ? "New" : "Update";
}

std::string_view CellText(PostMark mark) {
    return CellText(mark == PostMark::Marked);
}

PostDate PostDateToday(const Clock& clock) {
    return PostDate{clock.ShortDateText(clock.Now())};
}

std::optional<PostDate> ReadLastPost(std::string_view text) {
    if (text == kUnknown) {
        return std::nullopt;
    }
    return PostDate{std::string(text)};
}

std::string_view ColumnCaption(SiteColumn column) {
    switch (column) {
    case SiteColumn::Site:
        return "Site";
    case SiteColumn::Type:
        return "Type";
    case SiteColumn::Submit:
        return "Submit";
    case SiteColumn::Category1:
        return "Category1";
    case SiteColumn::Category2:
        return "Category2";
    case SiteColumn::H:
        return "H";
    case SiteColumn::F:
        return "F";
    case SiteColumn::Z:
        return "Z";
    case SiteColumn::E:
        return "E";
    case SiteColumn::LastPost:
        return "Last Post";
    case SiteColumn::Post:
        return "P";
    }
    return {};
}

std::string_view ColumnTip(SiteColumn column) {
    switch (column) {
    case SiteColumn::H:
        return "H: the site takes a web form post (HTTP)";
    case SiteColumn::F:
        return "F: the program is uploaded to the site by FTP";
    case SiteColumn::Z:
        return "Z: the FTP upload is the program zipped";
    case SiteColumn::E:
        return "E: the site takes its submission by e-mail";
    case SiteColumn::Post:
        return "P: Y posts to the site in the next run, N passes it over";
    default:
        return {};
    }
}

std::string CellText(const SiteSelection& row, SiteColumn column) {
    switch (column) {
    case SiteColumn::Site:
        return row.Site;
    case SiteColumn::Type:
        return row.Type;
    case SiteColumn::Submit:
        return row.Submit.Text();
    case SiteColumn::Category1:
        return row.Category1;
    case SiteColumn::Category2:
        return row.Category2;
    case SiteColumn::H:
        return std::string(CellText(row.H));
    case SiteColumn::F:
        return std::string(CellText(row.F));
    case SiteColumn::Z:
        return std::string(CellText(row.Z));
    case SiteColumn::E:
        return std::string(CellText(row.E));
    case SiteColumn::LastPost:
        return row.LastPost ? row.LastPost->text : std::string(kUnknown);
    case SiteColumn::Post:
        return row.Post.Text();
    }
    return {};
}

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
        row.Submit = SubmitCell::Read(f[1]);
        if (row.Category1 != kNotUsed && f[2] != kNotUsed) {
            row.Category1 = f[2];
        }
        if (row.Category2 != kNotUsed && f[3] != kNotUsed) {
            row.Category2 = f[3];
        }
        row.LastPost = ReadLastPost(f[4]);
        row.Post = PostCell::Read(f[5]);
    }
}

std::string SiteSelectionLine(const SiteSelection& row) {
    std::string line = row.Site;
    for (SiteColumn const column : {SiteColumn::Submit, SiteColumn::Category1, SiteColumn::Category2,
                                    SiteColumn::LastPost, SiteColumn::Post}) {
        line += kSeparator;
        line += CellText(row, column);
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
    // A "16-32" site takes either platform. Otherwise "Windows 3.1" is refused by a "32" site, and
    // every other platform text, even an empty one, by a "16" site.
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
        bool const is_new = SubmissionOf(row.Submit) == Submission::New;
        ++counts.total;
        ++(is_new ? counts.new_submissions : counts.updates);
        counts.http += is_new ? row.http_new : row.http_update;
        if (row.F) {
            ++counts.ftp;
            counts.ftp_zipped += row.Z;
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
            row.Post = PostMark::PassedOver;
        }
    }
    return CountPosts(counted, platform, status);
}

} // namespace postrix
