#include "CommandHelpers.h"

#include "core/scripts/Variables.h"
#include "core/submit/SiteSelectionList.h"
#include "core/workspace/NameCompare.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <stdexcept>

namespace postrix {

std::string FindListed(const std::vector<std::string>& list, const std::string& name,
                       std::string_view list_name) {
    // An exact match is settled first, so with 'Acme' and 'ACME' both listed, typing 'ACME' is not
    // ambiguous.
    if (std::find(list.begin(), list.end(), name) != list.end()) {
        return name;
    }
    std::vector<std::string> matches;
    std::copy_if(list.begin(), list.end(), std::back_inserter(matches),
                 [&name](const std::string& entry) { return SameNameNoCase(entry, name); });
    if (matches.size() == 1) {
        return matches.front();
    }
    if (matches.empty()) {
        throw std::runtime_error("'" + name + "' is not on the " + std::string(list_name));
    }
    std::string quoted;
    for (const auto& match : matches) {
        quoted += (quoted.empty() ? "'" : ", '") + match + "'";
    }
    throw std::runtime_error("'" + name + "' matches several entries of the " + std::string(list_name) +
                             " (" + quoted + "); give one exactly");
}

bool IsPasswordTemplate(std::string_view text) {
    // Scanned as the expansion scans it: each percent sign opens a name that the next one closes.
    auto const known = [](std::string_view name) {
        return std::any_of(kVariables.begin(), kVariables.end(),
                           [name](const VariableInfo& variable) { return variable.name == name; });
    };
    bool uses_variable = false;
    while (true) {
        auto const open = text.find('%');
        if (open == std::string_view::npos) {
            return uses_variable;
        }
        // In '%CONTEMAIL%5%' the last sign stays literal and the result is true; a lone '%' at
        // position 0 opens a name that nothing closes, which gives false.
        text.remove_prefix(open);
        // A percent sign that ends the text after ordinary characters is an ordinary character.
        if (open > 0 && text.size() == 1) {
            return uses_variable;
        }
        text.remove_prefix(1);
        auto const close = text.find('%');
        if (close == std::string_view::npos || !known(text.substr(0, close))) {
            return false;
        }
        uses_variable = true;
        text.remove_prefix(close + 1);
    }
}

std::string ShownPassword(std::string_view stored) {
    return stored.empty() || IsPasswordTemplate(stored) ? std::string(stored) : std::string(kPasswordMask);
}

std::string Printable(std::string_view text, Tabs tabs) {
    std::string shown;
    shown.reserve(text.size());
    auto const escape = [&shown](std::string_view lead, unsigned char code) {
        constexpr std::string_view kHex = "0123456789abcdef";
        shown += lead;
        shown += kHex[code >> 4];
        shown += kHex[code & 0xF];
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto const byte = static_cast<unsigned char>(text[i]);
        auto const next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if ((byte < 0x20 && (byte != '\t' || tabs == Tabs::Escape)) || byte == 0x7F) {
            escape("\\x", byte);
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            // U+0080..U+009F in UTF-8: U+009B, for one, starts a control sequence on many terminals.
            escape("\\u00", next);
            ++i;
        } else {
            shown += text[i];
        }
    }
    return shown;
}

std::string PlainText(const FieldValue& value) {
    if (auto const* text = std::get_if<std::string>(&value)) {
        return Printable(*text);
    }
    if (auto const* number = std::get_if<int>(&value)) {
        return std::to_string(*number);
    }
    return std::get<bool>(value) ? "1" : "0";
}

Json ToJson(const FieldValue& value) {
    // Parentheses rather than braces: the library may read a braced value as a one-element array.
    return std::visit([](const auto& v) { return Json(v); }, value);
}

Json WithSchema(Json value) {
    if (value.is_array()) {
        for (Json& element : value) {
            element = WithSchema(std::move(element));
        }
        return value;
    }
    if (!value.is_object()) {
        return value;
    }
    Json versioned = Json::object();
    versioned["schema"] = kJsonSchema;
    for (auto& [key, field] : value.items()) {
        versioned[key] = std::move(field);
    }
    return versioned;
}

void PrintJson(std::ostream& out, Json value, int indent) {
    out << WithSchema(std::move(value)).dump(indent, ' ', false, Json::error_handler_t::replace) << '\n';
}

Json IsoDate(const std::optional<LocalDateTime>& day) {
    if (!day) {
        return nullptr;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day->year, day->month, day->day);
    return text;
}

Json IsoDateTime(const std::optional<LocalDateTime>& when) {
    if (!when) {
        return nullptr;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", when->year, when->month, when->day,
                  when->hour, when->minute, when->second, when->millisecond);
    return text;
}

void PrintCountedLines(std::ostream& out, std::string_view heading, const std::vector<std::string>& lines) {
    out << '[' << heading << "] " << lines.size() << '\n';
    for (const auto& line : lines) {
        out << Printable(line) << '\n';
    }
}

PasswordOverrides PasswordsFromEnvironment() {
    auto given = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') {
            return std::nullopt;
        }
        return std::string(value);
    };
    return PasswordOverrides{given("POSTRIX_PROXY_PASSWORD"), given("POSTRIX_SMTP_PASSWORD")};
}

std::optional<Submission> GivenKind(const Invocation& invocation) {
    bool const is_new = invocation.flag("--new");
    bool const update = invocation.flag("--update");
    if (is_new && update) {
        throw UsageError("give at most one of --new and --update");
    }
    if (is_new || update) {
        return is_new ? Submission::New : Submission::Update;
    }
    return std::nullopt;
}

std::string ChosenLabel(const Invocation& invocation, std::string_view option, const SiteLibrary& library,
                        const SiteSelection& row, int which) {
    std::string const& stored = which == 1 ? row.Category1 : row.Category2;
    auto const given = invocation.option(option);
    if (!given) {
        return stored;
    }
    // A list that cannot be read offers no labels, as the Sites page offers none.
    CategoryChoices const choices = RowCategoryChoices(library, row, which);
    std::vector<std::string> const& labels = choices.labels;
    if (std::find(labels.begin(), labels.end(), *given) != labels.end()) {
        return *given;
    }
    std::string const refused = std::string(option) + " '" + *given + "' is not a category of " + row.Site;
    std::string const list = which == 1 ? "first" : "second";
    if (choices.kind == CategoryChoices::Kind::NotUsed) {
        throw UsageError(refused + ", which uses no " + list + " category list");
    }
    std::string known;
    for (const std::string& label : labels) {
        known += (known.empty() ? "'" : ", '") + label + "'";
    }
    throw UsageError(refused + "; its " + list + " list holds " + (known.empty() ? "no labels" : known));
}

} // namespace postrix
