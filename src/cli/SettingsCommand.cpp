#include "CommandHelpers.h"
#include "Commands.h"

#include "core/app/Endpoints.h"
#include "core/workspace/Settings.h"

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace postrix {

std::vector<std::pair<std::string_view, FieldValue>> SettingFields(const Settings& s) {
    return {
        {"LastAppLoaded", s.LastAppLoaded},
        {"SMTP", s.SMTP},
        {"EMAIL", s.EMAIL},
        {"NAME", s.NAME},
        {"PROXY", s.PROXY},
        {"PROXYUSERNAME", s.PROXYUSERNAME},
        {"PROXYPASSWORD", std::string(s.PROXYPASSWORD.empty() ? "" : kPasswordMask)},
        {"PORT", s.PORT},
        {"FTPRetries", s.FTPRetries},
        {"HTTPTimeOut", s.HTTPTimeOut},
        {"UseGridLines", s.UseGridLines},
        {"ShowHints", s.ShowHints},
        {"ResetToNoPost", s.ResetToNoPost},
        {"FTPPassiveMode", s.FTPPassiveMode},
        {"SMTPSECURITY", s.SMTPSECURITY},
        {"SMTPUSER", s.SMTPUSER},
        {"SMTPPASSWORD", std::string(s.SMTPPASSWORD.empty() ? "" : kPasswordMask)},
        {"CAFILE", s.CAFILE},
        {"PreflightCheck", s.PreflightCheck},
        {"SkipPostedSites", s.SkipPostedSites},
        {"ParallelSites", s.ParallelSites},
        {"HostGapMs", s.HostGapMs},
        {"UpdateLimitMB", s.UpdateLimitMB},
    };
}

namespace {

// The addresses the program talks to on its own behalf, as "settings.dat" section ENDPOINTS sets them or
// built in, in a fixed order.
std::vector<std::pair<std::string_view, std::string>> EndpointFields(const Endpoints& e) {
    return {
        {"UpdateServer", e.UpdateServer},
        {"ContributionServer", e.ContributionServer},
        {"ContributionMailbox", e.ContributionMailbox},
        {"BHSServer", e.BHSServer},
        {"SimtelInfoMailbox", e.SimtelInfoMailbox},
        {"SimtelMaintainerMailbox", e.SimtelMaintainerMailbox},
        {"SimtelRulesPage", e.SimtelRulesPage},
    };
}

} // namespace

int SettingsCommand(Invocation& invocation) {
    SettingsStore const store(invocation.workspace(), invocation.Secrets(), PasswordsFromEnvironment());
    auto const fields = SettingFields(store.LoadSettings());
    auto const endpoints = EndpointFields(ReadEndpoints(invocation.workspace()));

    if (!invocation.json()) {
        for (const auto& [key, value] : fields) {
            invocation.out() << key << '=' << PlainText(value) << '\n';
        }
        invocation.out() << '[' << kEndpointsSection << "]\n";
        for (const auto& [key, value] : endpoints) {
            invocation.out() << key << '=' << Printable(value) << '\n';
        }
        return kExitOk;
    }
    Json object = Json::object();
    for (const auto& [key, value] : fields) {
        object[std::string(key)] = ToJson(value);
    }
    Json& listed = object["endpoints"] = Json::object();
    for (const auto& [key, value] : endpoints) {
        listed[std::string(key)] = value;
    }
    PrintJson(invocation.out(), object);
    return kExitOk;
}

} // namespace postrix
