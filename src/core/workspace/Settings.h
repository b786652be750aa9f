// The user's installation settings: section "SETTINGS" of "settings.dat" in the workspace root.
#pragma once

#include "core/ports/SecretStore.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace postrix {

struct Settings {
    std::string LastAppLoaded;
    std::string SMTP;
    std::string EMAIL;
    std::string NAME;
    std::string PROXY;
    std::string PROXYUSERNAME;
    std::string PROXYPASSWORD;
    std::string PORT = "80";
    int FTPRetries = 3;
    int HTTPTimeOut = 60; // seconds, everywhere
    bool UseGridLines = false;
    bool ShowHints = true;
    bool ResetToNoPost = true;
    bool FTPPassiveMode = false;
    bool PreflightCheck = true; // the pre-flight check runs before the verification dialog
    // How mail reaches the SMTP server: "none", "starttls" or "tls" (as the user or the file wrote it).
    std::string SMTPSECURITY = "none";
    // The SMTP log-on; none while the user name is empty. The password lives in the secret store only.
    std::string SMTPUSER;
    std::string SMTPPASSWORD;
    // A file of PEM certificates trusted beside the system's store for mail and FTP over TLS.
    std::string CAFILE;
    // Rows the run journal shows as posted (or perhaps posted) with the application's version are passed
    // over with a log line, unless the user asks to post again.
    bool SkipPostedSites = true;
    // How many sites a run posts at once (1: one after another); at most kMaxParallelSites.
    int ParallelSites = 1;
    // The least time, in milliseconds, between the end of one connection to a host and the start of the
    // next while sites are posted at once (0: none).
    int HostGapMs = 0;
    // The most the data-file update downloads, in megabytes: a server that sends more, or streams without
    // end, is cut off there. The publisher's library is a few megabytes.
    int UpdateLimitMB = 64;

    bool operator==(const Settings&) const = default;
};

inline constexpr int kMaxParallelSites = 16;
inline constexpr int kMaxHostGapMs = 60000;
inline constexpr int kMaxUpdateLimitMB = 4096;

// The proxy ports the Settings dialog accepts.
inline constexpr int kMinProxyPort = 1;
inline constexpr int kMaxProxyPort = 65535;

// The port a "Proxy Port" text names: a decimal number from kMinProxyPort to kMaxProxyPort, blanks around it
// allowed; nothing for any other text.
std::optional<int> ParseProxyPort(std::string_view text);

// Passwords given for one run (a release job's environment): read in place of the stored ones, never stored.
struct PasswordOverrides {
    std::optional<std::string> proxy;
    std::optional<std::string> smtp;
};

// Reads and writes Settings. The proxy password lives in the per-user secret store under a key tied to
// this workspace's identity, a random id kept in its "settings.dat", so a moved or renamed workspace keeps
// its password. Older versions keyed it by the workspace's path, and older still kept it plain in
// "settings.dat"; both are still read when the store has nothing under the id.
class SettingsStore {
public:
    static constexpr const char* kSection = "SETTINGS";

    SettingsStore(std::filesystem::path root_dir, SecretStore& secrets, PasswordOverrides overrides = {});

    std::filesystem::path file() const { return root_dir_ / "settings.dat"; }

    // "WorkspaceId" of "settings.dat"; empty until a password is first stored or the settings first saved.
    std::string WorkspaceId() const;
    // The proxy password's key in the secret store; empty while the workspace has no id.
    std::string SecretKey() const;
    // The key older versions stored the proxy password under: the workspace's full path.
    std::string PathSecretKey() const;

    // All twenty-three keys, with their defaults.
    Settings LoadSettings() const;

    // What opening the Settings dialog reads: every key but "LastAppLoaded" and "UseGridLines".
    void ReadDialogSettings(Settings& settings) const;

    // The dialog's Ok: writes its twelve keys in their fixed order, then the secure mail keys
    // ("SMTPSECURITY", "SMTPUSER", "CAFILE"), "PreflightCheck", "SkipPostedSites", "ParallelSites",
    // "HostGapMs" and "UpdateLimitMB", each only when it differs from its default or the file has it, so a
    // file that never used them stays as it was. Throws WriteError.
    void SaveSettings(const Settings& settings) const;

    // Writes "LastAppLoaded"; then moves a proxy password still kept under PathSecretKey() to SecretKey(),
    // so it survives a move of the folder even when the Settings dialog is never confirmed.
    void SaveLastApp(std::string_view app_name) const;
    // Writes "UseGridLines" alone.
    void SaveGridLines(bool on) const;

    // An overridden password reads as its override; storing one leaves the stored password as it was.
    std::string ReadProxyPassword() const;
    // Stores the proxy password under SecretKey(), creating the workspace id first when there is none, and
    // removes a copy kept under PathSecretKey(). Throws WriteError.
    void StoreProxyPassword(std::string_view password) const;

    // The SMTP password's key in the secret store; empty while the workspace has no id.
    std::string SmtpSecretKey() const;
    std::string ReadSmtpPassword() const;
    // Stores the SMTP password under SmtpSecretKey(), creating the workspace id first when there is none and
    // a password is given. Throws WriteError.
    void StoreSmtpPassword(std::string_view password) const;

private:
    // WorkspaceId(), created and written first when there is none.
    std::string EnsureWorkspaceId() const;
    // A password found under PathSecretKey() goes to SecretKey(); one already there wins.
    void MoveOldProxyPassword() const;

    std::filesystem::path root_dir_;
    SecretStore& secrets_;
    PasswordOverrides overrides_;
};

} // namespace postrix
