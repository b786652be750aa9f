#include "core/workspace/Settings.h"

#include "core/workspace/ProfileFile.h"
#include "core/workspace/ProfileReader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <random>
#include <tuple>

namespace postrix {

namespace {

constexpr std::string_view kWorkspaceIdKey = "WorkspaceId";
// No stored value holds a line break: a read that gives this found no key.
constexpr std::string_view kAbsent = "\n";

// 128 random bits as 32 hex digits: two workspaces never share one by chance.
std::string NewWorkspaceId() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device random;
    std::string id;
    for (int word = 0; word < 4; ++word) {
        auto bits = static_cast<std::uint32_t>(random());
        for (int digit = 0; digit < 8; ++digit) {
            id += kDigits[bits & 0xF];
            bits >>= 4;
        }
    }
    return id;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::optional<int> ParseProxyPort(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    int port = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // A leading "-" parses, but gives a number below the range.
    if (error != std::errc{} || end != text.data() + text.size() || port < kMinProxyPort ||
        port > kMaxProxyPort) {
        return std::nullopt;
    }
    return port;
}

SettingsStore::SettingsStore(std::filesystem::path root_dir, SecretStore& secrets,
                             PasswordOverrides overrides)
    : root_dir_(std::move(root_dir)), secrets_(secrets), overrides_(std::move(overrides)) {}

std::string SettingsStore::WorkspaceId() const {
    return ProfileFile(file()).ReadText(kSection, kWorkspaceIdKey, "");
}

std::string SettingsStore::EnsureWorkspaceId() const {
    std::string id = WorkspaceId();
    if (id.empty()) {
        id = NewWorkspaceId();
        ProfileFile(file()).WriteText(kSection, kWorkspaceIdKey, id);
    }
    return id;
}

std::string SettingsStore::SecretKey() const {
    std::string const id = WorkspaceId();
    return id.empty() ? std::string() : "PROXYPASSWORD#" + id;
}

std::string SettingsStore::PathSecretKey() const {
    std::error_code ec;
    auto root = std::filesystem::weakly_canonical(root_dir_, ec);
    if (ec) {
        root = std::filesystem::absolute(root_dir_, ec);
    }
    return "PROXYPASSWORD@" + root.string();
}

std::string SettingsStore::ReadProxyPassword() const {
    if (overrides_.proxy) {
        return *overrides_.proxy;
    }
    // Reading never writes: the command line lists settings without touching the workspace or the store.
    if (std::string const key = SecretKey(); !key.empty()) {
        if (auto stored = secrets_.Read(key)) {
            return *stored;
        }
    }
    if (auto stored = secrets_.Read(PathSecretKey())) {
        return *stored;
    }
    return ProfileFile(file()).ReadText(kSection, "PROXYPASSWORD", "");
}

void SettingsStore::StoreProxyPassword(std::string_view password) const {
    if (overrides_.proxy) {
        return;
    }
    std::string const key = "PROXYPASSWORD#" + EnsureWorkspaceId();
    bool const old_copy = secrets_.Read(PathSecretKey()).has_value();
    secrets_.Write(key, password);
    // Only once the new entry is safe: left behind, the old one would come back when this one is cleared.
    if (old_copy) {
        secrets_.Write(PathSecretKey(), "");
    }
}

std::string SettingsStore::SmtpSecretKey() const {
    std::string const id = WorkspaceId();
    return id.empty() ? std::string() : "SMTPPASSWORD#" + id;
}

std::string SettingsStore::ReadSmtpPassword() const {
    if (overrides_.smtp) {
        return *overrides_.smtp;
    }
    std::string const key = SmtpSecretKey();
    return key.empty() ? std::string() : secrets_.Read(key).value_or("");
}

void SettingsStore::StoreSmtpPassword(std::string_view password) const {
    if (overrides_.smtp) {
        return;
    }
    // A workspace that never had an SMTP password gets no id for clearing one.
    if (password.empty() && SmtpSecretKey().empty()) {
        return;
    }
    secrets_.Write("SMTPPASSWORD#" + EnsureWorkspaceId(), password);
}

void SettingsStore::MoveOldProxyPassword() const {
    auto const old = secrets_.Read(PathSecretKey());
    if (!old) {
        return;
    }
    if (std::string const key = SecretKey(); !key.empty() && secrets_.Read(key)) {
        secrets_.Write(PathSecretKey(), "");
        return;
    }
    StoreProxyPassword(*old);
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
    s.ShowHints = ini.ReadFlag(kSection, "ShowHints", true);
    s.ResetToNoPost = ini.ReadFlag(kSection, "ResetToNoPost", true);
    s.FTPPassiveMode = ini.ReadFlag(kSection, "FTPPassiveMode", false);
    s.PreflightCheck = ini.ReadFlag(kSection, "PreflightCheck", true);
    s.SMTPSECURITY = ini.ReadText(kSection, "SMTPSECURITY", "none");
    s.SMTPUSER = ini.ReadText(kSection, "SMTPUSER", "");
    s.SMTPPASSWORD = ReadSmtpPassword();
    s.CAFILE = ini.ReadText(kSection, "CAFILE", "");
    s.SkipPostedSites = ini.ReadFlag(kSection, "SkipPostedSites", true);
    // A file edited by hand may say anything: a value out of range is read as the nearest one allowed, so a
    // run always posts at least one site at a time and never waits more than a minute for a host.
    Settings const defaults;
    s.ParallelSites =
        std::clamp(ini.ReadNumber(kSection, "ParallelSites", defaults.ParallelSites), 1, kMaxParallelSites);
    s.HostGapMs = std::clamp(ini.ReadNumber(kSection, "HostGapMs", defaults.HostGapMs), 0, kMaxHostGapMs);
    s.UpdateLimitMB =
        std::clamp(ini.ReadNumber(kSection, "UpdateLimitMB", defaults.UpdateLimitMB), 1, kMaxUpdateLimitMB);
    // A time-out of no seconds would mean waiting for ever on a silent server: it is read as a bad value.
    s.HTTPTimeOut = ini.ReadNumber(kSection, "HTTPTimeOut", defaults.HTTPTimeOut);
    if (s.HTTPTimeOut <= 0) {
        s.HTTPTimeOut = defaults.HTTPTimeOut;
    }
}

void SettingsStore::SaveSettings(const Settings& s) const {
    ProfileFile const ini(file());
    ini.WriteText(kSection, "SMTP", s.SMTP);
    ini.WriteText(kSection, "EMAIL", s.EMAIL);
    ini.WriteText(kSection, "NAME", s.NAME);
    ini.WriteText(kSection, "PROXY", s.PROXY);
    ini.WriteText(kSection, "PROXYUSERNAME", s.PROXYUSERNAME);
    StoreProxyPassword(s.PROXYPASSWORD);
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
    // Written once it differs from its default or the file has it: an older file keeps its bytes.
    if (!s.PreflightCheck || ini.ReadText(kSection, "PreflightCheck", "?") != "?") {
        ini.WriteFlag(kSection, "PreflightCheck", s.PreflightCheck);
    }
    Settings const defaults;
    for (auto const& [key, value, fallback] :
         {std::tuple<std::string_view, std::string_view, std::string_view>{"SMTPSECURITY", s.SMTPSECURITY,
                                                                           defaults.SMTPSECURITY},
          {"SMTPUSER", s.SMTPUSER, defaults.SMTPUSER},
          {"CAFILE", s.CAFILE, defaults.CAFILE}}) {
        if (value != fallback || ini.ReadText(kSection, key, kAbsent) != kAbsent) {
            ini.WriteText(kSection, key, value);
        }
    }
    StoreSmtpPassword(s.SMTPPASSWORD);
    if (!s.SkipPostedSites || ini.ReadText(kSection, "SkipPostedSites", "?") != "?") {
        ini.WriteFlag(kSection, "SkipPostedSites", s.SkipPostedSites);
    }
    for (auto const& [key, value, fallback] :
         {std::tuple<std::string_view, int, int>{"ParallelSites", s.ParallelSites, defaults.ParallelSites},
          {"HostGapMs", s.HostGapMs, defaults.HostGapMs},
          {"UpdateLimitMB", s.UpdateLimitMB, defaults.UpdateLimitMB}}) {
        if (value != fallback || ini.ReadText(kSection, key, kAbsent) != kAbsent) {
            ini.WriteNumber(kSection, key, value);
        }
    }
}

void SettingsStore::SaveLastApp(std::string_view app_name) const {
    ProfileFile(file()).WriteText(kSection, "LastAppLoaded", app_name);
    try {
        MoveOldProxyPassword();
    } catch (const std::exception&) {
        // The password stays under the old key, where it is still found; the next exit tries again.
    }
}

void SettingsStore::SaveGridLines(bool on) const {
    ProfileFile(file()).WriteFlag(kSection, "UseGridLines", on);
}

} // namespace postrix
