// The Settings dialog's checks, for the dialog and for the command line that sets "settings.dat" keys.
#pragma once

#include "core/workspace/Settings.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace postrix {

// The ranges of the dialog's number fields.
inline constexpr int kMinFtpRetries = 0;
inline constexpr int kMaxFtpRetries = 50;
inline constexpr int kMinHttpTimeOut = 10;
inline constexpr int kMaxHttpTimeOut = 60;

// The "SMTPSECURITY" values in the order of the dialog's Mail Security choices.
inline constexpr std::array<std::string_view, 3> kSmtpSecurityValues = {"none", "starttls", "tls"};

// The choice a stored "SMTPSECURITY" stands for (case aside; empty is "none"), or nothing for a value the
// program does not know.
std::optional<std::size_t> SmtpSecurityIndex(std::string_view value);

// An SMTP user name goes with STARTTLS or TLS only: a log-on in the clear would give the password away.
bool SmtpLogonLacksTls(const Settings& settings);

// Sets one key of the dialog's (and "UseGridLines", which the View menu sets) from its text, checked as the
// dialog checks it: a number in its field's range, a flag as 1/0, true/false or yes/no, a proxy port, one
// of the security choices, a text without control characters. Why it was refused, or nothing when set.
// The passwords are no key here: they go to the secret store alone.
std::optional<std::string> SetSettingText(Settings& settings, std::string_view key, std::string_view text);

} // namespace postrix
