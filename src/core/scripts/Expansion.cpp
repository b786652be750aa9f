// Template expansion: %NAME% variables replaced by the current application's, company's and site's values.
#include "core/sites/EngineBuilder.h"
#include "core/workspace/CodePage.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/TextHelpers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "core/scripts/Variables.h"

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

// The variables by name: an open-addressed table. Expansion looks one up for every variable of a
// template, so the hash reads the length and three characters rather than the whole name, and names are
// compared word-wise in line (a general-purpose hash map took half of the time of expanding a script).
class VariableTable {
public:
    VariableTable() {
        slots_.fill(-1);
        for (std::size_t i = 0; i < kVariables.size(); ++i) {
            std::string_view const name = kVariables[i].name;
            shortest_ = std::min(shortest_, name.size());
            longest_ = std::max(longest_, name.size());
            std::size_t slot = Hash(name);
            while (slots_[slot] >= 0) {
                slot = (slot + 1) % kSlots;
            }
            slots_[slot] = static_cast<std::int8_t>(i);
        }
    }

    // The variable's position in kVariables, or -1.
    int Find(std::string_view name) const {
        if (name.size() < shortest_ || name.size() > longest_) {
            return -1;
        }
        // More than a quarter of the slots stay empty, so every probe sequence ends.
        for (std::size_t slot = Hash(name);; slot = (slot + 1) % kSlots) {
            int const index = slots_[slot];
            if (index < 0 || SameName(kVariables[static_cast<std::size_t>(index)].name, name)) {
                return index;
            }
        }
    }

private:
    static constexpr std::size_t kSlots = 256;
    static_assert(kVariableCount * 4 <= kSlots * 3);

    // The multipliers put each of today's names in a slot of its own; a name added later that collides
    // still works, one probe slower.
    static std::size_t Hash(std::string_view name) {
        std::size_t const n = name.size();
        if (n < 4) {
            return n;
        }
        auto const at = [&](std::size_t i) {
            return static_cast<std::size_t>(static_cast<unsigned char>(name[i]));
        };
        return (n * 60 + at(n - 1) * 21 + at(n - 2) + at(3) * 7) % kSlots;
    }

    // Names of 4 to 16 characters compare as two overlapping words each, without a library call.
    static bool SameName(std::string_view known, std::string_view name) {
        if (known.size() != name.size()) {
            return false;
        }
        if (name.size() < 4 || name.size() > 16) {
            return known == name;
        }
        auto const same_ends = [&](auto word) {
            std::size_t const tail = name.size() - sizeof word;
            decltype(word) a, b, c, d;
            std::memcpy(&a, known.data(), sizeof a);
            std::memcpy(&b, name.data(), sizeof b);
            std::memcpy(&c, known.data() + tail, sizeof c);
            std::memcpy(&d, name.data() + tail, sizeof d);
            return a == b && c == d;
        };
        return name.size() >= 8 ? same_ends(std::uint64_t{}) : same_ends(std::uint32_t{});
    }

    std::array<std::int8_t, kSlots> slots_;
    std::size_t shortest_ = SIZE_MAX;
    std::size_t longest_ = 0;
};

bool ChangesFormStructure(unsigned char c) {
    return c < 0x20 || c >= 0x7F || c == '&' || c == '=' || c == '#' || c == '+' || c == '%';
}

// Percent-encodes, in place, the bytes of `out` from `from` on that ChangesFormStructure names.
void FormEncodeTail(std::string& out, std::size_t from) {
    auto const tail = std::string_view(out).substr(from);
    auto const first = std::find_if(
        tail.begin(), tail.end(), [](char c) { return ChangesFormStructure(static_cast<unsigned char>(c)); });
    if (first == tail.end()) {
        return;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded(tail.begin(), first);
    for (auto it = first; it != tail.end(); ++it) {
        auto const c = static_cast<unsigned char>(*it);
        if (ChangesFormStructure(c)) {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        } else {
            encoded += static_cast<char>(c);
        }
    }
    out.replace(from, std::string::npos, encoded);
}

int VariableIndex(std::string_view name) {
    static VariableTable const table;
    return table.Find(name);
}

} // namespace

std::string TEngBuild::ExpandText(std::string_view text, ExpansionMode mode, ValueEncoding encoding) {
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
        // Names are short: a plain loop finds the closing sign sooner than a library search would start.
        std::size_t close = 0;
        while (close < rest.size() && rest[close] != '%') {
            ++close;
        }
        if (close == rest.size()) {
            ExpansionError = true;
            return std::string(text);
        }
        // A value goes straight into the output and is never scanned again.
        std::size_t const value_start = out.size();
        AppendVariable(out, rest.substr(0, close), mode);
        if (ExpansionError) {
            return std::string(text);
        }
        if (encoding == ValueEncoding::Form) {
            FormEncodeTail(out, value_start);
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
        // No label chosen is found in no line (an empty text would otherwise match the first one).
        for (auto const& line : lines) {
            if (!label.empty() && line.find(label) != std::string::npos) {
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
        // The listing's columns count characters: a name such as "ÉTÉ" takes two bytes per "É".
        std::string const file = a.char8name + ".zip";
        out += file;
        std::size_t const length = Utf8Length(file);
        if (length < 16) {
            out.append(16 - length, ' ');
        }
        out += a.shortdesc;
        break;
    }
    case 61:
        out += a.padurl;
        break;
    case 62:
        out += a.license;
        break;
    case 63:
        out += a.tags;
        break;
    default:
        ExpansionError = true;
        ExpansionErrorText = std::string(name);
        break;
    }
}

} // namespace postrix
