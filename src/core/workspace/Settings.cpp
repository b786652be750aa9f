#include "workspace/Settings.h"

#include "workspace/ProfileFile.h"
#include "workspace/ProfileReader.h"

namespace postrix {

SettingsStore::SettingsStore(std::filesystem::path root_dir, SecretStore& secrets)
    : root_dir_(std::move(root_dir)), secrets_(secrets) {}

std::string SettingsStore::SecretKey() const {
    // Two portable copies of the program keep two proxy passwords apart.
    std::error_code ec;
    auto root = std::filesystem::weakly_canonical(root_dir_, ec);
    if (ec) {
        root = std::filesystem::absolute(root_dir_, ec);
    }
    return "PROXYPASSWORD@" + root.string();
}

std::string SettingsStore::ReadProxyPassword() const {
    if (auto stored = secrets_.Read(SecretKey())) {
        return *stored;
    }
    return ProfileFile(file()).ReadText(kSection, "PROXYPASSWORD", "");
}

Settings SettingsStore::LoadSettings() const {
    Settings s;
    ProfileReader const ini(file());
    s.LastAppLoaded = ini.ReadText(kSection, "LastAppLoaded", "");
    ReadDialogSettings(s);
    s.UseGridLines = ini.ReadFlag(kSection, "UseGridLines", false);
    return s;
}

void SettingsStore::ReadDialogSettings(Settings& s) const {
    ProfileReader const ini(file());
    s.SMTP = ini.ReadText(kSection, "SMTP", "");
    s.EMAIL = ini.ReadText(kSection, "EMAIL", "");
    s.NAME = ini.ReadText(kSection, "NAME", "");
    s.PROXY = ini.ReadText(kSection, "PROXY", "");
    s.PROXYUSERNAME = ini.ReadText(kSection, "PROXYUSERNAME", "");
    s.PROXYPASSWORD = ReadProxyPassword();
    s.PORT = ini.ReadText(kSection, "PORT", "80");
    s.FTPRetries = ini.ReadNumber(kSection, "FTPRetries", 3);
    s.HTTPTimeOut = ini.ReadNumber(kSection, "HTTPTimeOut", 60);
    s.ShowHints = ini.ReadFlag(kSection, "ShowHints", true);
    s.ResetToNoPost = ini.ReadFlag(kSection, "ResetToNoPost", true);
    s.FTPPassiveMode = ini.ReadFlag(kSection, "FTPPassiveMode", false);
}

void SettingsStore::SaveSettings(const Settings& s) const {
    ProfileFile const ini(file());
    ini.WriteText(kSection, "SMTP", s.SMTP);
    ini.WriteText(kSection, "EMAIL", s.EMAIL);
    ini.WriteText(kSection, "NAME", s.NAME);
    ini.WriteText(kSection, "PROXY", s.PROXY);
    ini.WriteText(kSection, "PROXYUSERNAME", s.PROXYUSERNAME);
    secrets_.Write(SecretKey(), s.PROXYPASSWORD);
    // Once the password is in the protected store, the old plain copy goes.
    if (!ini.ReadText(kSection, "PROXYPASSWORD", "").empty()) {
        ini.WriteText(kSection, "PROXYPASSWORD", "");
    }
    ini.WriteText(kSection, "PORT", s.PORT);
    ini.WriteNumber(kSection, "FTPRetries", s.FTPRetries);
    ini.WriteNumber(kSection, "HTTPTimeOut", s.HTTPTimeOut);
    ini.WriteFlag(kSection, "ShowHints", s.ShowHints);
    ini.WriteFlag(kSection, "ResetToNoPost", s.ResetToNoPost);
    ini.WriteFlag(kSection, "FTPPassiveMode", s.FTPPassiveMode);
}

void SettingsStore::SaveLastApp(std::string_view app_name) const {
    ProfileFile(file()).WriteText(kSection, "LastAppLoaded", app_name);
}

void SettingsStore::SaveGridLines(bool on) const {
    ProfileFile(file()).WriteFlag(kSection, "UseGridLines", on);
}

} // namespace postrix
