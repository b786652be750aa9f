// SiteDefinition: one download site's settings, category lists, scripts and field translations.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace postrix {

enum class ScriptKind { HTTP_NEW, HTTP_UPDATE, FTP_NEW, EMAIL_NEW, EMAIL_UPDATE };
inline constexpr std::size_t kScriptKinds = 5;
// The file name suffix of each kind's script, in ScriptKind order.
inline constexpr std::array<std::string_view, kScriptKinds> kScriptSuffixes = {
    " HTTP_NEW", " HTTP_UPDATE", " FTP_NEW", " EMAIL_NEW", " EMAIL_UPDATE"};

// Where the FTP added text file goes: one choice, or none when an old file selects none.
enum class Placement { None, AddToUpload, IncludeInZip, Both };

// The 18 field translations: their keys and the untranslated text each defaults to, in stored order.
struct TranslationKey {
    std::string_view key;
    std::string_view untranslated;
};
inline constexpr std::size_t kTranslations = 18;
extern const std::array<TranslationKey, kTranslations> kTranslationKeys;

struct SiteDefinition {
    std::string name;

    int BYTE_FORMAT = 1; // 1 bytes, 2 kilobytes, 3 megabytes
    std::string SITES_WEB_URL;
    bool USE_CAT1 = false;
    bool USE_CAT2 = false;
    int SITE_TYPE = 2;   // 1 freeware only, 2 freeware and shareware
    int SITE_SYSTEM = 3; // 1 32-bit only, 2 16-bit only, 3 both
    bool USE_HTTP_POST = false;
    int HTTP_POST_TYPE = 1; // 1 POST, 2 GET
    std::string HTTP_NEW_SCRIPT_URL;
    std::string HTTP_UPDATE_SCRIPT_URL;
    bool USE_FTP_UPLOAD = false;
    bool USE_ZIP_FILE = false;
    bool USE_8X3_FILENAME = false;
    std::string FTP_SERVER;
    // The upload goes over explicit TLS ("FTP_TLS=1"); a site file without the key uploads in the clear.
    bool FTP_TLS = false;
    std::string LOGIN_NAME;
    std::string REMOTE_PATH;
    std::string LOGIN_PASSWORD;
    Placement placement = Placement::AddToUpload;
    std::string FTP_FILENAME;
    bool USE_EMAIL = false;
    bool EMAIL_SEND_COPY = false;
    bool EMAIL_ATTACH_GIF = false;
    bool EMAIL_ATTACH_ICO = false;
    bool EMAIL_ATTACH_SCREEN = false;
    bool EMAIL_ATTACH_OTHER = false;
    bool EMAIL_ATTACH_SCRIPT = false;
    bool EMAIL_ATTACH_APPLICATION = false;
    std::string EMAIL_TONAME;
    std::string EMAIL_SUBJECT;
    std::string EMAIL_TONAME_UPDATE;
    std::string EMAIL_SUBJECT_UPDATE;

    std::vector<std::string> Categories1;
    std::vector<std::string> Categories2;
    // Each script as text, lines ending CR LF (a script loaded from its file ends with one).
    std::array<std::string, kScriptKinds> scripts;
    std::array<std::string, kTranslations> translations = DefaultTranslations();

    std::string& script(ScriptKind kind) { return scripts[static_cast<std::size_t>(kind)]; }
    const std::string& script(ScriptKind kind) const { return scripts[static_cast<std::size_t>(kind)]; }

    static std::array<std::string, kTranslations> DefaultTranslations();

    bool operator==(const SiteDefinition&) const = default;
};

// A setting as the settings file stores it: text, a number, or a flag.
using SettingValue = std::variant<std::string, int, bool>;

// Every key of the settings file with its value, in the order a save writes them (the three placement
// keys hold the one choice as 1/0). "FTP_TLS" is among them only when set, so a site that never used it
// is saved as before.
std::vector<std::pair<std::string_view, SettingValue>> SiteSettings(const SiteDefinition& site);

// What a category line sends to the site, and what the user picks from. A line is a label, or
// value + "\">" + label.
std::string CategoryValue(std::string_view line);
std::string CategoryLabel(std::string_view line);

// The address a submission mail of the kind goes to: "EMAIL_TONAME" for New; for Update
// "EMAIL_TONAME_UPDATE", or "EMAIL_TONAME" when that is blank. Not expanded; the spaces around it dropped,
// as they are no part of an address. Empty: the site gets no mail. The run, the mail channel, the preview,
// the pre-run check and the totals all take the recipient from here.
std::string MailRecipient(const SiteDefinition& site, bool is_new);

// Whether a run posts the site's form, and mails it, for a row of the kind: the run and the totals ask here.
bool PostsHttp(const SiteDefinition& site, bool is_new);
bool MailsTo(const SiteDefinition& site, bool is_new);

} // namespace postrix
