#include "core/sites/SiteLibrary.h"

#include "core/ports/Messages.h"
#include "core/scripts/ScriptText.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/FileNames.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/NameCompare.h"
#include "core/workspace/ProfileFile.h"
#include "core/workspace/ProfileReader.h"
#include "core/workspace/TextHelpers.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace postrix {
namespace {

constexpr std::string_view kSection = "SETTINGS";

// A site's file, when its name can be one, read as a line list that may be absent.
std::vector<std::string> LoadLinesIfPresent(const std::optional<std::filesystem::path>& path) {
    return path ? LoadLineListIfPresent(*path) : std::vector<std::string>{};
}

bool SiteLess(const std::string& a, const std::string& b) {
    return SiteNameLess(a, b);
}

void InsertSortedSite(std::vector<std::string>& list, const std::string& name) {
    list.insert(std::upper_bound(list.begin(), list.end(), name, SiteLess), name);
}

void EraseFirst(std::vector<std::string>& list, const std::string& name) {
    if (auto it = std::find(list.begin(), list.end(), name); it != list.end()) {
        list.erase(it);
    }
}

// A list file as the program writes it is in order already: one pass says so, where sorting it again would
// compare each name many times.
void SortSites(std::vector<std::string>& list) {
    if (!std::is_sorted(list.begin(), list.end(), SiteLess)) {
        std::stable_sort(list.begin(), list.end(), SiteLess);
    }
}

// Writes a file whose list has lines, removes it when the list is empty.
void SaveOrRemove(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    if (lines.empty()) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        return;
    }
    SaveLineList(path, lines);
}

int OneOf(int value, std::initializer_list<int> allowed, int otherwise) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end() ? value : otherwise;
}

// The settings file's keys into a cleared definition; absent keys and out-of-range values take defaults.
void ReadSettings(SiteDefinition& s, const ProfileReader& ini) {
    s.BYTE_FORMAT = OneOf(ini.ReadNumber(kSection, "BYTE_FORMAT", 1), {1, 2, 3}, 1);
    s.SITES_WEB_URL = ini.ReadText(kSection, "SITES_WEB_URL", "");
    s.USE_CAT1 = ini.ReadFlag(kSection, "USE_CAT1", false);
    s.USE_CAT2 = ini.ReadFlag(kSection, "USE_CAT2", false);
    s.SITE_TYPE = OneOf(ini.ReadNumber(kSection, "SITE_TYPE", 2), {1, 2}, 2);
    s.SITE_SYSTEM = OneOf(ini.ReadNumber(kSection, "SITE_SYSTEM", 3), {1, 2, 3}, 3);
    s.USE_HTTP_POST = ini.ReadFlag(kSection, "USE_HTTP_POST", false);
    s.HTTP_POST_TYPE = OneOf(ini.ReadNumber(kSection, "HTTP_POST_TYPE", 1), {1, 2}, 1);
    s.HTTP_NEW_SCRIPT_URL = ini.ReadText(kSection, "HTTP_NEW_SCRIPT_URL", "");
    s.HTTP_UPDATE_SCRIPT_URL = ini.ReadText(kSection, "HTTP_UPDATE_SCRIPT_URL", "");
    for (std::size_t i = 0; i < kTranslations; ++i) {
        s.translations[i] = ini.ReadText(kSection, kTranslationKeys[i].key, kTranslationKeys[i].untranslated);
    }
    s.USE_FTP_UPLOAD = ini.ReadFlag(kSection, "USE_FTP_UPLOAD", false);
    s.USE_ZIP_FILE = ini.ReadFlag(kSection, "USE_ZIP_FILE", false);
    s.USE_8X3_FILENAME = ini.ReadFlag(kSection, "USE_8X3_FILENAME", false);
    s.FTP_SERVER = ini.ReadText(kSection, "FTP_SERVER", "");
    s.FTP_TLS = ini.ReadFlag(kSection, "FTP_TLS", false);
    s.LOGIN_NAME = ini.ReadText(kSection, "LOGIN_NAME", "");
    s.REMOTE_PATH = ini.ReadText(kSection, "REMOTE_PATH", "");
    s.LOGIN_PASSWORD = ini.ReadText(kSection, "LOGIN_PASSWORD", "");
    // The three placement keys are one choice, applied in this order: "1" selects, "0" deselects.
    for (auto const& [key, choice] : {std::pair{"ADD_FILE_TO_ZIP", Placement::AddToUpload},
                                      std::pair{"INCLUDE_IN_ZIP", Placement::IncludeInZip},
                                      std::pair{"ADDED_TEXT_BOTH", Placement::Both}}) {
        if (ini.ReadFlag(kSection, key, false)) {
            s.placement = choice;
        } else if (s.placement == choice) {
            s.placement = Placement::None;
        }
    }
    s.FTP_FILENAME = ini.ReadText(kSection, "FTP_FILENAME", "");
    s.USE_EMAIL = ini.ReadFlag(kSection, "USE_EMAIL", false);
    s.EMAIL_SEND_COPY = ini.ReadFlag(kSection, "EMAIL_SEND_COPY", false);
    s.EMAIL_ATTACH_GIF = ini.ReadFlag(kSection, "EMAIL_ATTACH_GIF", false);
    s.EMAIL_ATTACH_ICO = ini.ReadFlag(kSection, "EMAIL_ATTACH_ICO", false);
    s.EMAIL_ATTACH_SCREEN = ini.ReadFlag(kSection, "EMAIL_ATTACH_SCREEN", false);
    s.EMAIL_ATTACH_OTHER = ini.ReadFlag(kSection, "EMAIL_ATTACH_OTHER", false);
    s.EMAIL_ATTACH_SCRIPT = ini.ReadFlag(kSection, "EMAIL_ATTACH_SCRIPT", false);
    s.EMAIL_ATTACH_APPLICATION = ini.ReadFlag(kSection, "EMAIL_ATTACH_APPLICATION", false);
    s.EMAIL_TONAME = ini.ReadText(kSection, "EMAIL_TONAME", "");
    s.EMAIL_SUBJECT = ini.ReadText(kSection, "EMAIL_SUBJECT", "");
    s.EMAIL_TONAME_UPDATE = ini.ReadText(kSection, "EMAIL_TONAME_UPDATE", "");
    s.EMAIL_SUBJECT_UPDATE = ini.ReadText(kSection, "EMAIL_SUBJECT_UPDATE", "");
}

} // namespace

bool SiteNameLess(std::string_view a, std::string_view b) {
    return LessNoCase(a, b);
}

SiteLibrary::SiteLibrary(const TGWide& gwide) : gwide_(gwide) {}

std::optional<std::filesystem::path> SiteLibrary::SettingsFile(std::string_view name) const {
    if (!IsValidRecordName(name)) {
        return std::nullopt;
    }
    return gwide_.SitesDir() / (std::string(name) + ".ini");
}

std::optional<std::filesystem::path> SiteLibrary::CategoryFile(std::string_view name, int which) const {
    if (!IsValidRecordName(name)) {
        return std::nullopt;
    }
    return gwide_.CatDir() / (std::string(name) + (which == 1 ? " Cat1.cat" : " Cat2.cat"));
}

std::optional<std::filesystem::path> SiteLibrary::ScriptFile(std::string_view name, ScriptKind kind) const {
    if (!IsValidRecordName(name)) {
        return std::nullopt;
    }
    return gwide_.SitesDir() /
           (std::string(name) + std::string(kScriptSuffixes[static_cast<std::size_t>(kind)]) + ".scp");
}

std::filesystem::path SiteLibrary::DefaultScriptFile(int kind) const {
    static constexpr std::array<const char*, 3> kFiles = {"FTP_DEF_SCRIPT.SCP", "EMAIL_DEF_SCRIPT_NEW.SCP",
                                                          "EMAIL_DEF_SCRIPT_UPDATE.SCP"};
    return gwide_.DataDir() / kFiles.at(static_cast<std::size_t>(kind));
}

void SiteLibrary::LoadSiteLists() {
    maker_ = LoadLinesIfPresent(gwide_.SitesDir() / "Sites.dat");
    user_ = LoadLinesIfPresent(gwide_.SitesDir() / "User_Sites.dat");
    // Files edited by hand or by older versions may be out of order; the rows rely on this one order.
    SortSites(maker_);
    SortSites(user_);
    // Both in order, so one merge orders the whole list, the publisher's entry first where both files hold
    // a name. A name in both files is one site with one set of files: it is listed once.
    all_.clear();
    all_.reserve(maker_.size() + user_.size());
    std::merge(maker_.begin(), maker_.end(), user_.begin(), user_.end(), std::back_inserter(all_), SiteLess);
    all_.erase(std::unique(all_.begin(), all_.end()), all_.end());
}

void SiteLibrary::SaveSiteLists() const {
    SaveLineList(gwide_.SitesDir() / "Sites.dat", maker_);
    SaveLineList(gwide_.SitesDir() / "User_Sites.dat", user_);
}

std::optional<std::string> SiteLibrary::AddSite(const std::string& typed, Prompts& prompts) {
    std::string name = TrimSpaces(typed);
    if (name.empty()) {
        return std::nullopt;
    }
    if (std::find(all_.begin(), all_.end(), name) != all_.end()) {
        prompts.showErrorForm(msg::kSiteDuplicateTitle, msg::kSiteDuplicate);
        return std::nullopt;
    }
    if (!IsValidRecordName(name)) {
        prompts.showErrorForm(msg::kBadNameTitle, msg::kBadName);
        return std::nullopt;
    }
    InsertSortedSite(all_, name);
    InsertSortedSite(user_, name);
    SaveSiteLists();
    return name;
}

SiteDefinition SiteLibrary::ReadSiteSettings(const std::string& name) const {
    SiteDefinition settings;
    settings.name = name;
    if (auto const file = SettingsFile(name)) {
        ProfileReader const ini(*file);
        if (ini.exists()) {
            ReadSettings(settings, ini);
        }
    }
    return settings;
}

SiteDefinition SiteLibrary::LoadSite(const std::string& name,
                                     std::array<std::string, kTranslations> translations) const {
    SiteDefinition site;
    site.name = name;
    site.translations = std::move(translations);
    if (auto const file = SettingsFile(name)) {
        ProfileReader const ini(*file);
        if (ini.exists()) {
            ReadSettings(site, ini);
        }
    }
    site.Categories1 = LoadLinesIfPresent(CategoryFile(name, 1));
    site.Categories2 = LoadLinesIfPresent(CategoryFile(name, 2));
    for (std::size_t k = 0; k < kScriptKinds; ++k) {
        auto const lines = LoadLinesIfPresent(ScriptFile(name, static_cast<ScriptKind>(k)));
        site.scripts[k] = JoinLines(lines);
    }
    return site;
}

void SiteLibrary::SaveSite(const SiteDefinition& s) const {
    auto const settings = SettingsFile(s.name);
    if (!settings) {
        throw WriteError(gwide_.SitesDir() / s.name);
    }
    // The entries point into these texts, kept alive until the write.
    std::vector<std::pair<std::string_view, std::string>> values;
    for (auto const& [key, value] : SiteSettings(s)) {
        values.emplace_back(key, std::visit(
                                     [](auto const& v) -> std::string {
                                         using T = std::decay_t<decltype(v)>;
                                         if constexpr (std::is_same_v<T, bool>) {
                                             return v ? "1" : "0";
                                         } else if constexpr (std::is_same_v<T, int>) {
                                             return std::to_string(v);
                                         } else {
                                             return v;
                                         }
                                     },
                                     value));
    }
    std::vector<ProfileEntry> entries;
    entries.reserve(values.size());
    for (auto const& [key, value] : values) {
        entries.push_back({kSection, key, value});
    }
    // A site switched back to plain FTP must not keep the "1" of an earlier save.
    if (!s.FTP_TLS && ProfileFile(*settings).ReadFlag(kSection, "FTP_TLS", false)) {
        entries.push_back({kSection, "FTP_TLS", "0"});
    }
    ProfileFile(*settings).WriteValues(entries);

    SaveOrRemove(*CategoryFile(s.name, 1), s.Categories1);
    SaveOrRemove(*CategoryFile(s.name, 2), s.Categories2);
    for (std::size_t k = 0; k < kScriptKinds; ++k) {
        // An emptied script loses its file, as an emptied category list does; else it would come back.
        // Blanks and line breaks alone are no script, and are not kept as one.
        std::string const& script = s.scripts[k];
        SaveOrRemove(*ScriptFile(s.name, static_cast<ScriptKind>(k)),
                     IsNoScript(script) ? std::vector<std::string>{} : SplitLines(script));
    }
}

void SiteLibrary::DeleteSite(std::string name) {
    if (name.empty()) {
        return;
    }
    std::vector<std::optional<std::filesystem::path>> files = {SettingsFile(name), CategoryFile(name, 1),
                                                               CategoryFile(name, 2)};
    for (std::size_t k = 0; k < kScriptKinds; ++k) {
        files.push_back(ScriptFile(name, static_cast<ScriptKind>(k)));
    }
    for (auto const& file : files) {
        std::error_code ec;
        if (file) {
            std::filesystem::remove(*file, ec);
        }
    }
    EraseFirst(maker_, name);
    EraseFirst(user_, name);
    EraseFirst(all_, name);
    SaveSiteLists();
}

} // namespace postrix
