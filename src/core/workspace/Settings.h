// The user's installation settings: section "SETTINGS" of "settings.dat" in the workspace root.
#pragma once

#include "workspace/SecretStore.h"

#include <filesystem>
#include <string>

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

    bool operator==(const Settings&) const = default;
};

// Reads and writes Settings. The proxy password lives in the per-user secret store under a key tied to
// this workspace; a plain "PROXYPASSWORD" of an older "settings.dat" is still read when the store has none.
class SettingsStore {
  public:
    static constexpr const char* kSection = "SETTINGS";

    SettingsStore(std::filesystem::path root_dir, SecretStore& secrets);

    std::filesystem::path file() const { return root_dir_ / "settings.dat"; }
    std::string SecretKey() const;

    // All fourteen keys, with their defaults.
    Settings LoadSettings() const;

    // What opening the Settings dialog reads: every key but "LastAppLoaded" and "UseGridLines".
    void ReadDialogSettings(Settings& settings) const;

    // The dialog's Ok: writes its twelve keys in their fixed order. Throws WriteError.
    void SaveSettings(const Settings& settings) const;

    void SaveLastApp(std::string_view app_name) const;
    // Writes "UseGridLines" alone.
    void SaveGridLines(bool on) const;

    std::string ReadProxyPassword() const;

  private:
    std::filesystem::path root_dir_;
    SecretStore& secrets_;
};

} // namespace postrix
