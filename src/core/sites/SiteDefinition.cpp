#include "core/sites/SiteDefinition.h"

#include "core/workspace/TextHelpers.h"

namespace postrix {

// Code that addresses a translation by position depends on this order, so moving a row changes
// which text that position means.
const std::array<TranslationKey, kTranslations> kTranslationKeys = {{
    {"MUF_Windows31", "Windows 3.1"},
    {"MUF_Windows95", "Windows 95"},
    {"MUF_WindowsNT", "Windows NT"},
    {"MUF_Windows95NT", "Windows 95 and NT"},
    {"MUF_Author", "Author"},
    {"MUF_Distributor", "Distributor"},
    {"MUF_Dealer", "Dealer"},
    {"MUF_User", "User"},
    {"MUF_FeatureLimitDemo", "Feature Limit Demo"},
    {"MUF_TimeLimitDemo", "Time Limit Demo"},
    {"MUF_PublicDomain", "Public Domain"},
    {"MUF_Freeware", "Freeware"},
    {"MUF_Shareware", "Shareware"},
    {"MUF_Beta", "Beta"},
    {"MUF_NoInstallFeature", "No Install Feature"},
    {"MUF_InstallFeatureOnly", "Install Feature Only"},
    {"MUF_UnInstallFeatureOnly", "Uninstall Feature Only"},
    {"MUF_InstallUninstall", "Install/Uninstall"},
}};

std::array<std::string, kTranslations> SiteDefinition::DefaultTranslations() {
    std::array<std::string, kTranslations> defaults;
    for (std::size_t i = 0; i < kTranslations; ++i) {
        defaults[i] = std::string(kTranslationKeys[i].untranslated);
    }
    return defaults;
}

namespace {
constexpr std::string_view kSeparator = "\">";
}

// For 10">Games the separator is at 2 and the value is 10. A line without the separator, or one
// that starts with it, comes back whole, so the value is empty only for an empty line.
std::string CategoryValue(std::string_view line) {
    auto const at = line.find(kSeparator);
    return std::string(at != std::string_view::npos && at >= 1 ? line.substr(0, at) : line);
}

std::string CategoryLabel(std::string_view line) {
    auto const at = line.find(kSeparator);
    // The label needs at least one character after the separator. In 10"> the separator ends at 4,
    // the line's length, so the whole line is returned instead of an empty label.
    if (at != std::string_view::npos && at + kSeparator.size() < line.size()) {
        return std::string(line.substr(at + kSeparator.size()));
    }
    return std::string(line);
}

std::string MailRecipient(const SiteDefinition& site, bool is_new) {
    std::string update = is_new ? std::string() : TrimSpaces(site.EMAIL_TONAME_UPDATE);
    return update.empty() ? TrimSpaces(site.EMAIL_TONAME) : update;
}

bool PostsHttp(const SiteDefinition& site, bool is_new) {
    return site.USE_HTTP_POST &&
           !TrimLeadingSpaces(is_new ? site.HTTP_NEW_SCRIPT_URL : site.HTTP_UPDATE_SCRIPT_URL).empty();
}

bool MailsTo(const SiteDefinition& site, bool is_new) {
    return site.USE_EMAIL && !MailRecipient(site, is_new).empty();
}

std::vector<std::pair<std::string_view, SettingValue>> SiteSettings(const SiteDefinition& s) {
    std::vector<std::pair<std::string_view, SettingValue>> fields = {
        {"BYTE_FORMAT", s.BYTE_FORMAT},
        {"SITES_WEB_URL", s.SITES_WEB_URL},
        {"USE_CAT1", s.USE_CAT1},
        {"USE_CAT2", s.USE_CAT2},
        {"SITE_TYPE", s.SITE_TYPE},
        {"SITE_SYSTEM", s.SITE_SYSTEM},
        {"USE_HTTP_POST", s.USE_HTTP_POST},
        {"HTTP_POST_TYPE", s.HTTP_POST_TYPE},
        {"HTTP_NEW_SCRIPT_URL", s.HTTP_NEW_SCRIPT_URL},
        {"HTTP_UPDATE_SCRIPT_URL", s.HTTP_UPDATE_SCRIPT_URL},
    };
    for (std::size_t i = 0; i < kTranslations; ++i) {
        fields.emplace_back(kTranslationKeys[i].key, s.translations[i]);
    }
    // The three placement keys spell out one choice, so at most one is true. Placement::Both is
    // written as 0, 0, 1, which ReadSettings turns back into Both; None is written as three zeros.
    std::vector<std::pair<std::string_view, SettingValue>> const ftp_and_email = {
        {"USE_FTP_UPLOAD", s.USE_FTP_UPLOAD},
        {"USE_ZIP_FILE", s.USE_ZIP_FILE},
        {"USE_8X3_FILENAME", s.USE_8X3_FILENAME},
        {"FTP_SERVER", s.FTP_SERVER},
        {"LOGIN_NAME", s.LOGIN_NAME},
        {"REMOTE_PATH", s.REMOTE_PATH},
        {"LOGIN_PASSWORD", s.LOGIN_PASSWORD},
        {"ADD_FILE_TO_ZIP", s.placement == Placement::AddToUpload},
        {"INCLUDE_IN_ZIP", s.placement == Placement::IncludeInZip},
        {"ADDED_TEXT_BOTH", s.placement == Placement::Both},
        {"FTP_FILENAME", s.FTP_FILENAME},
        {"USE_EMAIL", s.USE_EMAIL},
        {"EMAIL_SEND_COPY", s.EMAIL_SEND_COPY},
        {"EMAIL_ATTACH_GIF", s.EMAIL_ATTACH_GIF},
        {"EMAIL_ATTACH_ICO", s.EMAIL_ATTACH_ICO},
        {"EMAIL_ATTACH_SCREEN", s.EMAIL_ATTACH_SCREEN},
        {"EMAIL_ATTACH_OTHER", s.EMAIL_ATTACH_OTHER},
        {"EMAIL_ATTACH_SCRIPT", s.EMAIL_ATTACH_SCRIPT},
        {"EMAIL_ATTACH_APPLICATION", s.EMAIL_ATTACH_APPLICATION},
        {"EMAIL_TONAME", s.EMAIL_TONAME},
        {"EMAIL_SUBJECT", s.EMAIL_SUBJECT},
        {"EMAIL_TONAME_UPDATE", s.EMAIL_TONAME_UPDATE},
        {"EMAIL_SUBJECT_UPDATE", s.EMAIL_SUBJECT_UPDATE},
    };
    fields.insert(fields.end(), ftp_and_email.begin(), ftp_and_email.end());
    // Present just when it is on. Turning it off in an existing file is left to
    // TEngBuild::SaveSite, which can see what the file holds.
    if (s.FTP_TLS) {
        fields.emplace_back("FTP_TLS", true);
    }
    return fields;
}

} // namespace postrix
