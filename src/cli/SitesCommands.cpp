// The site library commands: every site with its Sites page columns, and one site definition as loaded.
#include "CommandHelpers.h"
#include "Commands.h"

#include "core/sites/EngineBuilder.h"
#include "core/sites/SiteDefinition.h"
#include "core/submit/SiteSelection.h"
#include "core/workspace/GlobalWide.h"
#include "core/workspace/LineFile.h"

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace postrix {
namespace {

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
    if (!invocation.json()) {
        invocation.out() << "Site\tType\tH\tF\tZ\tE\n";
    }
    for (const auto& name : engine.lists.SiteList) {
        // The listing shows settings only: a site's category and script files are not opened.
        SiteDefinition const s = engine.ReadSiteSettings(name);
        // The Sites page's Type cell: the kinds of application the site takes, then the systems.
        std::string const type = InitialRow(s).Type;
        if (invocation.json()) {
            array.push_back({{"name", name},
                             {"type", type},
                             {"http", s.USE_HTTP_POST},
                             {"ftp", s.USE_FTP_UPLOAD},
                             {"zip", s.USE_ZIP_FILE},
                             {"email", s.USE_EMAIL}});
        } else {
            invocation.out() << Printable(name, Tabs::Escape) << '\t' << type << '\t'
                             << CellText(s.USE_HTTP_POST) << '\t' << CellText(s.USE_FTP_UPLOAD) << '\t'
                             << CellText(s.USE_ZIP_FILE) << '\t' << CellText(s.USE_EMAIL) << '\n';
        }
    }
    if (invocation.json()) {
        PrintJson(invocation.out(), array);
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
        Json& fields = object["fields"] = Json::object();
        for (const auto& [key, value] : settings) {
            fields[std::string(key)] = ToJson(value);
        }
        object["categories1"] = CategoryLines(s.Categories1);
        object["categories2"] = CategoryLines(s.Categories2);
        Json& scripts = object["scripts"] = Json::object();
        for (std::size_t k = 0; k < kScriptKinds; ++k) {
            scripts[KindName(k)] = SplitLines(s.scripts[k]);
        }
        PrintJson(invocation.out(), object);
        return kExitOk;
    }
    std::ostream& out = invocation.out();
    out << "[SITE]\nNAME=" << Printable(s.name) << "\n[SETTINGS]\n";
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
