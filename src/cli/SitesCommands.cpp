// The site library commands: every site with its Sites page columns, and one site definition as loaded.
#include "CommandHelpers.h"
#include "Commands.h"

#include "app/Prompts.h"
#include "sites/EngineBuilder.h"
#include "sites/SiteDefinition.h"
#include "workspace/GlobalWide.h"
#include "workspace/LineFile.h"

#include <algorithm>
#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace postrix {
namespace {

// Loading the lists and a site never asks anything; should that change, reading still must not wait for
// an answer nobody can give, so every question gets the answer that changes nothing.
class SilentPrompts : public Prompts {
public:
    Answer ask(std::string_view, Buttons) override { return Answer::Cancel; }
    void message(std::string_view) override {}
    void beep() override {}
    void showErrorForm(std::string_view, std::string_view, std::string_view) override {}
    std::optional<std::string> promptForName(std::string_view) override { return std::nullopt; }
};

// The names of the expansion language's variables, matched exactly as the expansion matches them.
constexpr auto kVariableNames = std::to_array<std::string_view>({
    "COMPNAME",      "COMPURL",       "COMPMAIL",     "CONTNAME",    "CONTTITLE",    "CONTEMAIL",
    "CONTPHONE",     "CONTFAX",       "CONTADDR",     "CONTCITY",    "CONTSTATE",    "CONTZIP",
    "CONTCOUNTRY",   "APPNAME",       "8PLUS3",       "APPFILENAME", "APPVERSION",   "APPMONTH",
    "APPDAY",        "APPYEAR",       "APPPLAT",      "APPSUBMITBY", "APPSIZE32",    "APPINSTSIZE32",
    "APPSIZE16",     "APPINSTSIZE16", "APPLOCALPATH", "APPPRICE",    "APPSTATUS",    "APPEVAL",
    "APPEXPDATE",    "APPEXPAFTER",   "APPREQ",       "APPINSTALL",  "APPURL",       "APP32DL1",
    "APP32DL2",      "APP32DL3",      "APP32DL4",     "APP16DL1",    "APP16DL2",     "APP16DL3",
    "APP16DL4",      "APPSCREEN",     "APPICONGIF",   "APPICONICO",  "APPSHORTDESC", "APPLONGDESC",
    "APPNOTES",      "SITENAME",      "SITECAT1",     "SITECAT2",    "CURDATE",      "CURDATE_DAY",
    "CURDATE_MONTH", "CURDATE_YEAR",  "CURTIME",      "CURTIME_HRS", "CURTIME_MIN",  "BHSID",
    "FBBSDESC",
});
static_assert(kVariableNames.size() == 61);

// True when the text uses at least one variable and expands without error, scanned as the expansion scans
// it (each percent sign opens a name that the next one closes). Such a password is a template: the FTP
// log-on sends its expansion, %CONTEMAIL% for an anonymous log-on. Any other text, one with an unknown or
// unclosed variable included, is sent as written, so it is the secret itself.
bool IsTemplate(std::string_view text) {
    bool uses_variable = false;
    while (true) {
        auto const open = text.find('%');
        if (open == std::string_view::npos) {
            return uses_variable;
        }
        text.remove_prefix(open);
        // A percent sign that ends the text after ordinary characters is an ordinary character.
        if (open > 0 && text.size() == 1) {
            return uses_variable;
        }
        text.remove_prefix(1);
        auto const close = text.find('%');
        if (close == std::string_view::npos || std::find(kVariableNames.begin(), kVariableNames.end(),
                                                         text.substr(0, close)) == kVariableNames.end()) {
            return false;
        }
        uses_variable = true;
        text.remove_prefix(close + 1);
    }
}

std::string ShownPassword(const std::string& password) {
    return password.empty() || IsTemplate(password) ? password : std::string(kPasswordMask);
}

// The settings as the program writes them, with a password that is a secret masked; the three
// placement keys hold the one choice as the program saves it.
std::vector<std::pair<std::string_view, FieldValue>> ShownSiteSettings(const SiteDefinition& s) {
    auto fields = postrix::SiteSettings(s);
    for (auto& [key, value] : fields) {
        if (key == "LOGIN_PASSWORD") {
            value = ShownPassword(std::get<std::string>(value));
        }
    }
    return fields;
}

// The Sites page's Type cell: the kinds of application the site takes, then the systems.
std::string TypeCell(const SiteDefinition& s) {
    std::string cell = s.SITE_TYPE == 1 ? "Free" : "All";
    cell += s.SITE_SYSTEM == 1 ? " 32" : s.SITE_SYSTEM == 2 ? " 16" : " 16-32";
    return cell;
}

std::string_view YesNo(bool flag) {
    return flag ? "Y" : "N";
}

// A script kind's name: its file suffix without the leading blank.
std::string KindName(std::size_t kind) {
    return std::string(kScriptSuffixes[kind].substr(1));
}

Json CategoryLines(const std::vector<std::string>& lines) {
    Json array = Json::array();
    for (const auto& line : lines) {
        array.push_back({{"line", line}, {"value", CategoryValue(line)}, {"label", CategoryLabel(line)}});
    }
    return array;
}

} // namespace

int SitesCommand(Invocation& invocation) {
    TGWide const gwide(invocation.workspace());
    SilentPrompts prompts;
    TEngBuild engine(gwide, prompts);
    engine.LoadSiteLists();

    Json array = Json::array();
    for (const auto& name : engine.lists.SiteList) {
        engine.LoadSite(name);
        SiteDefinition const& s = engine.site;
        if (invocation.json()) {
            array.push_back({{"name", name},
                             {"type", TypeCell(s)},
                             {"http", s.USE_HTTP_POST},
                             {"ftp", s.USE_FTP_UPLOAD},
                             {"zip", s.USE_ZIP_FILE},
                             {"email", s.USE_EMAIL}});
        } else {
            invocation.out() << name << '\t' << TypeCell(s) << '\t' << YesNo(s.USE_HTTP_POST) << '\t'
                             << YesNo(s.USE_FTP_UPLOAD) << '\t' << YesNo(s.USE_ZIP_FILE) << '\t'
                             << YesNo(s.USE_EMAIL) << '\n';
        }
    }
    if (invocation.json()) {
        invocation.out() << array.dump(2) << '\n';
    }
    return kExitOk;
}

int SiteCommand(Invocation& invocation) {
    TGWide const gwide(invocation.workspace());
    SilentPrompts prompts;
    TEngBuild engine(gwide, prompts);
    engine.LoadSiteLists();
    engine.LoadSite(FindListed(engine.lists.SiteList, invocation.args().front(), "site list"));
    SiteDefinition const& s = engine.site;
    auto const settings = ShownSiteSettings(s);

    if (invocation.json()) {
        Json object = Json::object();
        object["name"] = s.name;
        Json& fields = object["SETTINGS"] = Json::object();
        for (const auto& [key, value] : settings) {
            fields[std::string(key)] = ToJson(value);
        }
        object["Categories1"] = CategoryLines(s.Categories1);
        object["Categories2"] = CategoryLines(s.Categories2);
        Json& scripts = object["scripts"] = Json::object();
        for (std::size_t k = 0; k < kScriptKinds; ++k) {
            scripts[KindName(k)] = SplitLines(s.scripts[k]);
        }
        invocation.out() << object.dump(2) << '\n';
        return kExitOk;
    }
    std::ostream& out = invocation.out();
    out << "[SITE]\nNAME=" << s.name << "\n[SETTINGS]\n";
    for (const auto& [key, value] : settings) {
        out << key << '=' << PlainText(value) << '\n';
    }
    PrintCountedLines(out, "Categories1", s.Categories1);
    PrintCountedLines(out, "Categories2", s.Categories2);
    for (std::size_t k = 0; k < kScriptKinds; ++k) {
        PrintCountedLines(out, KindName(k), SplitLines(s.scripts[k]));
    }
    return kExitOk;
}

} // namespace postrix
