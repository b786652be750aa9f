#include "core/workspace/SettingChecks.h"

#include "core/ports/Messages.h"

#include <algorithm>
#include <charconv>
#include <variant>

namespace postrix {
namespace {

struct Range {
    int Settings::*field;
    int least, most;
};
struct Port {};
struct Security {};
using Rule = std::variant<std::string Settings::*, bool Settings::*, Range, Port, Security>;

struct SettingKey {
    std::string_view key;
    Rule rule;
};

// The keys the dialog sets, and the grid lines of the Sites page.
const std::array<SettingKey, 20> kSettingKeys = {{
    {"SMTP", &Settings::SMTP},
    {"EMAIL", &Settings::EMAIL},
    {"NAME", &Settings::NAME},
    {"PROXY", &Settings::PROXY},
    {"PROXYUSERNAME", &Settings::PROXYUSERNAME},
    {"PORT", Port{}},
    {"FTPRetries", Range{&Settings::FTPRetries, kMinFtpRetries, kMaxFtpRetries}},
    {"HTTPTimeOut", Range{&Settings::HTTPTimeOut, kMinHttpTimeOut, kMaxHttpTimeOut}},
    {"UseGridLines", &Settings::UseGridLines},
    {"ShowHints", &Settings::ShowHints},
    {"ResetToNoPost", &Settings::ResetToNoPost},
    {"FTPPassiveMode", &Settings::FTPPassiveMode},
    {"SMTPSECURITY", Security{}},
    {"SMTPUSER", &Settings::SMTPUSER},
    {"CAFILE", &Settings::CAFILE},
    {"PreflightCheck", &Settings::PreflightCheck},
    {"SkipPostedSites", &Settings::SkipPostedSites},
    {"ParallelSites", Range{&Settings::ParallelSites, 1, kMaxParallelSites}},
    {"HostGapMs", Range{&Settings::HostGapMs, 0, kMaxHostGapMs}},
    {"UpdateLimitMB", Range{&Settings::UpdateLimitMB, 1, kMaxUpdateLimitMB}},
}};

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

std::optional<bool> Flag(std::string_view text) {
    std::string const lower = Lower(text);
    for (auto const& [word, on] : {std::pair{"1", true},
                                   {"0", false},
                                   {"true", true},
                                   {"false", false},
                                   {"yes", true},
                                   {"no", false}}) {
        if (lower == word) {
            return on;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::size_t> SmtpSecurityIndex(std::string_view value) {
    std::string const lower = Lower(value);
    if (lower.empty()) {
        return 0;
    }
    auto const it = std::find(kSmtpSecurityValues.begin(), kSmtpSecurityValues.end(), lower);
    if (it == kSmtpSecurityValues.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - kSmtpSecurityValues.begin());
}

bool SmtpLogonLacksTls(const Settings& settings) {
    return !settings.SMTPUSER.empty() && SmtpSecurityIndex(settings.SMTPSECURITY) == std::size_t{0};
}

std::optional<std::string> SetSettingText(Settings& settings, std::string_view key, std::string_view text) {
    if (key == "PROXYPASSWORD" || key == "SMTPPASSWORD") {
        return std::string(key) + " is kept in the secret store, not in settings.dat";
    }
    auto const entry = std::find_if(kSettingKeys.begin(), kSettingKeys.end(),
                                    [&](const SettingKey& k) { return k.key == key; });
    if (entry == kSettingKeys.end()) {
        std::string known;
        for (SettingKey const& k : kSettingKeys) {
            known += (known.empty() ? "" : ", ") + std::string(k.key);
        }
        return "no setting " + std::string(key) + "; the settings are " + known;
    }
    if (std::any_of(text.begin(), text.end(), [](char c) { return (c >= 0 && c < 0x20) || c == 0x7F; })) {
        return std::string(key) + " cannot hold a control character";
    }
    struct Apply {
        Settings& s;
        std::string_view key, text;
        std::optional<std::string> operator()(std::string Settings::*field) const {
            s.*field = text;
            return std::nullopt;
        }
        std::optional<std::string> operator()(bool Settings::*field) const {
            auto const on = Flag(text);
            if (!on) {
                return std::string(key) + " takes 1 or 0 (true/false, yes/no), not '" + std::string(text) +
                       "'";
            }
            s.*field = *on;
            return std::nullopt;
        }
        std::optional<std::string> operator()(const Range& range) const {
            int n = 0;
            auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
            if (error != std::errc{} || end != text.data() + text.size() || n < range.least ||
                n > range.most) {
                return std::string(key) + " takes a whole number from " + std::to_string(range.least) +
                       " to " + std::to_string(range.most) + ", not '" + std::string(text) + "'";
            }
            s.*range.field = n;
            return std::nullopt;
        }
        std::optional<std::string> operator()(Port) const {
            auto const port = ParseProxyPort(text);
            if (!port) {
                return std::string(msg::kBadProxyPort);
            }
            // Stored as the plain number, as the dialog stores it.
            s.PORT = std::to_string(*port);
            return std::nullopt;
        }
        std::optional<std::string> operator()(Security) const {
            auto const index = SmtpSecurityIndex(text);
            if (!index || text.empty()) {
                return std::string(key) + " takes none, starttls or tls, not '" + std::string(text) + "'";
            }
            s.SMTPSECURITY = kSmtpSecurityValues[*index];
            return std::nullopt;
        }
    };
    return std::visit(Apply{settings, key, text}, entry->rule);
}

} // namespace postrix
