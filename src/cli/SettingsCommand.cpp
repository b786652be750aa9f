#include "Commands.h"

#include "workspace/Settings.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace postrix {
namespace {

using Value = std::variant<std::string, int, bool>;

// What a set password looks like on screen: the fact that there is one, never the password or its length.
constexpr std::string_view kPasswordMask = "********";

// The fourteen keys in a fixed order that scripts may rely on, with their values as the program holds them.
std::vector<std::pair<std::string_view, Value>> Fields(const Settings& s) {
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
    };
}

// Plain form: booleans as "1"/"0", the way the file stores them.
std::string PlainText(const Value& value) {
    if (auto const* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    if (auto const* number = std::get_if<int>(&value)) {
        return std::to_string(*number);
    }
    return std::get<bool>(value) ? "1" : "0";
}

} // namespace

int SettingsCommand(Invocation& invocation) {
    SettingsStore const store(invocation.workspace(), invocation.Secrets());
    auto const fields = Fields(store.LoadSettings());

    if (!invocation.json()) {
        for (const auto& [key, value] : fields) {
            invocation.out() << key << '=' << PlainText(value) << '\n';
        }
        return kExitOk;
    }
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : fields) {
        std::visit([&object, key = key](const auto& v) { object[std::string(key)] = v; }, value);
    }
    invocation.out() << object.dump(2) << '\n';
    return kExitOk;
}

} // namespace postrix
