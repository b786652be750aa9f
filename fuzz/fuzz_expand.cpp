// Fuzz target: template expansion over random templates and random field values.
//
// Input: one byte of switches (mode, category flags, whether the run's row exists, byte format), then
// NUL-separated pieces: the template first, then the field values in the order of kFields below (missing
// pieces are empty; a category list is its piece split at line feeds).
//
// Invariants: a failed expansion gives back its input unchanged, and its error text names what failed
// (a variable the template holds, or %UNKNOWN% for a category); the result is the one a plain reading of
// the scanning rules gives, value by value; a template without a percent sign is its own result; the
// modes differ only where the template names a category; when no value can hold a percent sign, a
// result keeps no percent sign but a lone one at its very end, so no variable survives expansion;
// expansion is repeatable.
#include "FuzzCheck.h"

#include "core/ports/Clock.h"
#include "core/scripts/Expansion.h"
#include "core/scripts/Variables.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using postrix::ExpansionMode;
using postrix::fuzz::Check;

// A fixed moment in fixed formats: the locale plays no part and every run is repeatable.
class FixedClock : public postrix::Clock {
public:
    postrix::LocalDateTime Now() const override { return {2026, 3, 5, 9, 7, 2, 5}; }
    std::string ShortDateText(const postrix::LocalDateTime&) const override { return "05.03.2026"; }
    std::string LongTimeText(const postrix::LocalDateTime&) const override { return "09:07:02"; }
};

// The pieces after the template, in input order.
enum Field {
    kAppName,
    kCompanyName,
    kChar8Name,
    kVersion,
    kShortDesc,
    kPrice,
    kPlatform,
    kStatus,
    kByteSize32,
    kByteSize16,
    kDownload32,
    kDownload16,
    kLongDesc,
    kContactName,
    kCategories1,
    kCategories2,
    kRowCategory1,
    kRowCategory2,
    kTranslationWindows95,
    kTranslationShareware,
    kSiteName,
    kFields
};

std::vector<std::string> SplitAt(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        auto const at = text.find(separator, start);
        parts.emplace_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) {
            return parts;
        }
        start = at + 1;
    }
}

bool IsKnown(std::string_view name) {
    return std::any_of(postrix::kVariables.begin(), postrix::kVariables.end(),
                       [&](auto const& v) { return v.name == name; });
}

struct Result {
    std::string text;
    bool error;
    std::string error_text;
    bool operator==(const Result&) const = default;
};

Result Expand(const postrix::ExpansionInputs& inputs, std::string_view text, ExpansionMode mode) {
    postrix::Expanded out = postrix::ExpandText(inputs, text, mode);
    return {std::move(out.text), !out.ok, std::move(out.error)};
}

// The scanning rules read as plainly as they are written, on top of the expander's own variable lookup: an
// independent second reading of how a template is cut into text and variables.
Result Reference(const postrix::ExpansionInputs& inputs, std::string_view text, ExpansionMode mode) {
    std::string const input(text);
    std::string out;
    std::size_t pos = 0;
    while (true) {
        auto const open = text.find('%', pos);
        if (open == std::string_view::npos) {
            out.append(text.substr(pos));
            return {out, false, ""};
        }
        if (open + 1 == text.size() && open > pos) {
            out.append(text.substr(pos)); // ordinary text, then the sign that ends the template
            return {out, false, ""};
        }
        out.append(text.substr(pos, open - pos));
        auto const close = text.find('%', open + 1);
        if (close == std::string_view::npos) {
            return {input, true, ""};
        }
        postrix::Expanded const value =
            postrix::ExpandVariable(inputs, text.substr(open + 1, close - open - 1), mode);
        if (!value.ok) {
            return {input, true, value.error};
        }
        out += value.text;
        pos = close + 1;
    }
}

bool AnyPercent(const std::vector<std::string>& texts) {
    return std::any_of(texts.begin(), texts.end(),
                       [](auto const& t) { return t.find('%') != std::string::npos; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static FixedClock const clock;

    std::uint8_t const switches = data[0];
    std::string_view const rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> pieces = SplitAt(rest, '\0');
    std::string const text = pieces.front();
    std::vector<std::string> f(pieces.begin() + 1, pieces.end());
    f.resize(kFields);

    postrix::ExpansionInputs world;
    world.app_name = f[kAppName];
    world.company_name = f[kCompanyName];
    world.app.char8name = f[kChar8Name];
    world.app.version = f[kVersion];
    world.app.shortdesc = f[kShortDesc];
    world.app.price = f[kPrice];
    world.app.platforms = f[kPlatform];
    world.app.status = f[kStatus];
    world.app.bytesize32 = f[kByteSize32];
    world.app.bytesize16 = f[kByteSize16];
    world.app.dl1_32 = f[kDownload32];
    world.app.dl1_16 = f[kDownload16];
    world.app.longdesc = SplitAt(f[kLongDesc], '\n');
    world.company.conname = f[kContactName];
    if (switches & 0x08) {
        world.row = postrix::RowCategories{f[kRowCategory1], f[kRowCategory2]};
    }

    postrix::SiteDefinition site;
    site.name = f[kSiteName];
    site.USE_CAT1 = switches & 0x02;
    site.USE_CAT2 = switches & 0x04;
    site.BYTE_FORMAT = (switches >> 4) % 3 + 1;
    if (!f[kCategories1].empty()) {
        site.Categories1 = SplitAt(f[kCategories1], '\n');
    }
    if (!f[kCategories2].empty()) {
        site.Categories2 = SplitAt(f[kCategories2], '\n');
    }
    site.translations[1] = f[kTranslationWindows95];  // "MUF_Windows95"
    site.translations[12] = f[kTranslationShareware]; // "MUF_Shareware"
    world.site = site;
    world.clock = &clock;

    ExpansionMode const mode = switches & 0x01 ? ExpansionMode::Test : ExpansionMode::Run;
    ExpansionMode const other = mode == ExpansionMode::Run ? ExpansionMode::Test : ExpansionMode::Run;

    Result const result = Expand(world, text, mode);
    if (result.error) {
        Check(result.text == text, "a failed expansion gives back its input");
        if (result.error_text == "%UNKNOWN%") {
            Check(text.find("%SITECAT1%") != std::string::npos ||
                      text.find("%SITECAT2%") != std::string::npos,
                  "a category error comes from a category variable");
        } else if (!result.error_text.empty()) {
            Check(!IsKnown(result.error_text), "an unknown name is not a variable");
            Check(text.find("%" + result.error_text + "%") != std::string::npos,
                  "an unknown name stands between two signs in the template");
        }
    }
    if (text.find('%') == std::string::npos) {
        Check(result == Result{text, false, ""}, "a template without a sign is its own result");
    }
    Check(Expand(world, text, mode) == result, "expansion is repeatable");
    Check(Reference(world, text, mode) == result, "the result is the plain reading of the rules");

    if (text.find("SITECAT") == std::string::npos) {
        Check(Expand(world, text, other) == result, "the modes differ only in the categories");
    }

    // Everything a value can come from, the literal text a category without a list sends included.
    std::vector<std::string> sources(f.begin(), f.end());
    sources.insert(sources.end(), site.translations.begin(), site.translations.end());
    sources.push_back(world.app.specreq);
    bool const literal_unknown = mode == ExpansionMode::Run && (site.Categories1.empty() || !site.USE_CAT1 ||
                                                                site.Categories2.empty() || !site.USE_CAT2);
    if (!result.error && !literal_unknown && !AnyPercent(sources)) {
        auto const sign = result.text.find('%');
        Check(sign == std::string::npos || sign + 1 == result.text.size(),
              "without signs in the values, only a sign ending the template is left");
    }
    return 0;
}
