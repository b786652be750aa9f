// Template expansion: %NAME% variables replaced by the current application's, company's and site's values.
#include "sites/EngineBuilder.h"
#include "workspace/LineFile.h"
#include "workspace/TextHelpers.h"

#include <unordered_map>

#include "scripts/Variables.h"

namespace postrix {
namespace {

constexpr std::string_view kUnknown = "%UNKNOWN%";

// The site's translation of a list value, or the value itself when it is not a list value or the
// translation is empty.
std::string Translated(const SiteDefinition& site, const std::string& value,
                       std::initializer_list<std::pair<std::string_view, std::size_t>> table) {
    for (auto const& [list_value, index] : table) {
        if (value == list_value) {
            return site.translations[index].empty() ? value : site.translations[index];
        }
    }
    return value;
}

std::string Size(const SiteDefinition& site, const std::string& bytes) {
    switch (site.BYTE_FORMAT) {
    case 2:
        return BytesToKB(bytes);
    case 3:
        return BytesToMB(bytes);
    default:
        return bytes;
    }
}

const std::string& Either(const std::string& first, const std::string& otherwise) {
    return first.empty() ? otherwise : first;
}

// The variable's position in kVariables, or -1: one hash lookup per variable keeps expansion linear.
int VariableIndex(std::string_view name) {
    static auto const index = [] {
        std::unordered_map<std::string_view, int> map;
        for (std::size_t i = 0; i < kVariables.size(); ++i) {
            map.emplace(kVariables[i].name, static_cast<int>(i));
        }
        return map;
    }();
    auto const it = index.find(name);
    return it == index.end() ? -1 : it->second;
}

} // namespace

std::string TEngBuild::ExpandText(std::string_view text, ExpansionMode mode) {
    ExpansionError = false;
    ExpansionErrorText.clear();
    if (text.find('%') == std::string_view::npos) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    std::string_view rest = text;
    while (true) {
        auto const open = rest.find('%');
        if (open == std::string_view::npos) {
            out += rest;
            return out;
        }
        if (open > 0) {
            out += rest.substr(0, open);
            rest.remove_prefix(open);
            if (rest.size() == 1) {
                // A percent sign that ends the text right after ordinary characters goes out as it is.
                out += rest;
                return out;
            }
        }
        rest.remove_prefix(1);
        auto const close = rest.find('%');
        if (close == std::string_view::npos) {
            ExpansionError = true;
            return std::string(text);
        }
        // A value goes straight into the output and is never scanned again.
        AppendVariable(out, rest.substr(0, close), mode);
        if (ExpansionError) {
            return std::string(text);
        }
        rest.remove_prefix(close + 1);
    }
}

std::string TEngBuild::ExpandVariable(std::string_view name, ExpansionMode mode) {
    std::string value;
    AppendVariable(value, name, mode);
    return value;
}

void TEngBuild::AppendVariable(std::string& out, std::string_view name, ExpansionMode mode) {
    ExpansionError = false;
    static AppRecord const no_app;
    static CompanyRecord const no_company;
    static std::string const no_name;
    AppRecord const& a = sources.app ? *sources.app : no_app;
    CompanyRecord const& c = sources.company ? *sources.company : no_company;
    SiteDefinition const& s = site;
    static SystemClock const system_clock;
    Clock const& clock = sources.clock ? *sources.clock : system_clock;
    // One reading of the clock per variable.
    auto now = [&clock] { return clock.Now(); };

    auto category = [&](const std::vector<std::string>& lines, bool used, bool first) {
        auto unknown = [&](bool error) {
            if (error) {
                ExpansionError = true;
                ExpansionErrorText = std::string(kUnknown);
            }
            out += kUnknown;
        };
        if (mode == ExpansionMode::Test) {
            if (lines.empty()) {
                return unknown(true);
            }
            out += CategoryValue(lines.front());
            return;
        }
        if (lines.empty() || !used) {
            return unknown(false);
        }
        auto const row = sources.row ? sources.row() : std::nullopt;
        if (!row) {
            // No row at CurrentRowIndex: the lookup fails, and the channel takes it as a script error.
            ExpansionError = true;
            ExpansionErrorText = std::string(kUnknown);
            return;
        }
        std::string const& label = first ? row->category1 : row->category2;
        std::string value = label;
        for (auto const& line : lines) {
            if (line.find(label) != std::string::npos) {
                value = CategoryValue(line);
                break;
            }
        }
        if (value.empty()) {
            return unknown(true);
        }
        out += value;
    };

    switch (VariableIndex(name)) {
    case 0:
        out += sources.company_name ? *sources.company_name : no_name;
        break;
    case 1:
        out += c.pubpage;
        break;
    case 2:
        out += c.pubmail;
        break;
    case 3:
        out += c.conname;
        break;
    case 4:
        out += c.contitle;
        break;
    case 5:
        out += c.conmail;
        break;
    case 6:
        out += c.conphone;
        break;
    case 7:
        out += c.confax;
        break;
    case 8:
        out += c.conaddr;
        break;
    case 9:
        out += c.concity;
        break;
    case 10:
        out += c.constate;
        break;
    case 11:
        out += c.conzip;
        break;
    case 12:
        out += c.concountry;
        break;
    case 13:
        out += sources.app_name ? *sources.app_name : no_name;
        break;
    case 14:
        out += a.char8name;
        break;
    case 15:
        out += a.filename;
        break;
    case 16:
        out += a.version;
        break;
    case 17:
        out += a.month;
        break;
    case 18:
        out += a.day;
        break;
    case 19:
        out += a.year;
        break;
    case 20:
        out += Translated(
            s, a.platforms,
            {{"Windows 3.1", 0}, {"Windows 95/98", 1}, {"Windows NT", 2}, {"Windows 95/98 and NT", 3}});
        break;
    case 21:
        out += Translated(s, a.diststatus, {{"Author", 4}, {"Distributor", 5}, {"Dealer", 6}, {"User", 7}});
        break;
    case 22:
        out += Size(s, Either(a.bytesize32, a.bytesize16));
        break;
    case 23:
        out += Size(s, Either(a.instsize32, a.instsize16));
        break;
    case 24:
        out += Size(s, a.bytesize16);
        break;
    case 25:
        out += Size(s, a.instsize16);
        break;
    case 26:
        out += a.localpath;
        break;
    case 27:
        out += a.price;
        break;
    case 28:
        out += Translated(s, a.status,
                          {{"Feature Limit Demo", 8},
                           {"Time Limit Demo", 9},
                           {"Public Domain", 10},
                           {"Freeware", 11},
                           {"Shareware", 12},
                           {"Beta", 13}});
        break;
    case 29:
        out += a.eval;
        break;
    case 30:
        out += a.expiredate;
        break;
    case 31:
        out += a.expireafter;
        break;
    case 32:
        out += a.specreq;
        break;
    case 33:
        out += Translated(s, a.installer,
                          {{"No Install Feature", 14},
                           {"Install Feature Only", 15},
                           {"Uninstall Feature Only", 16},
                           {"Install/Uninstall", 17}});
        break;
    case 34:
        out += a.appurl;
        break;
    case 35:
        out += Either(a.dl1_32, a.dl1_16);
        break;
    case 36:
        out += Either(a.dl2_32, a.dl2_16);
        break;
    case 37:
        out += Either(a.dl3_32, a.dl3_16);
        break;
    case 38:
        out += Either(a.dl4_32, a.dl4_16);
        break;
    case 39:
        out += a.dl1_16;
        break;
    case 40:
        out += a.dl2_16;
        break;
    case 41:
        out += a.dl3_16;
        break;
    case 42:
        out += a.dl4_16;
        break;
    case 43:
        out += a.screenshot;
        break;
    case 44:
        out += a.URLGifEdit;
        break;
    case 45:
        out += a.URLIcoEdit;
        break;
    case 46:
        out += a.shortdesc;
        break;
    case 47:
        out += JoinLines(a.longdesc);
        break;
    case 48:
        out += JoinLines(a.NotesToReviewer);
        break;
    case 49:
        out += s.name;
        break;
    case 50:
        category(s.Categories1, s.USE_CAT1, true);
        break;
    case 51:
        category(s.Categories2, s.USE_CAT2, false);
        break;
    case 52:
        out += clock.ShortDateText(now());
        break;
    case 53:
        out += std::to_string(now().day);
        break;
    case 54:
        out += std::to_string(now().month);
        break;
    case 55:
        out += std::to_string(now().year);
        break;
    case 56:
        out += clock.LongTimeText(now());
        break;
    case 57:
        out += std::to_string(now().hour);
        break;
    case 58:
        out += std::to_string(now().minute);
        break;
    case 59:
        out += c.BHSID;
        break;
    case 60: {
        std::string line = a.char8name + ".zip";
        if (line.size() < 16) {
            line.resize(16, ' ');
        }
        out += line;
        out += a.shortdesc;
        break;
    }
    default:
        ExpansionError = true;
        ExpansionErrorText = std::string(name);
        break;
    }
}

} // namespace postrix
