#include "core/catalogue/AppFields.h"

#include <algorithm>
#include <iterator>

namespace postrix {
namespace {

constexpr KeyFilter kDigits = KeyFilter::monthKeyPress;
constexpr KeyFilter kSize = KeyFilter::bytesize32KeyPress;
constexpr KeyFilter kAddress = KeyFilter::NoSpaceKeyPress;

struct Decoded {
    char32_t cp;
    std::size_t length;
};

// One UTF-8 character at the start of `s`; nothing when the bytes are not well-formed UTF-8.
std::optional<Decoded> DecodeOne(std::string_view s) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char const b0 = byte(0);
    std::size_t const length = b0 < 0x80           ? 1
                               : (b0 >> 5) == 0x6  ? 2
                               : (b0 >> 4) == 0xE  ? 3
                               : (b0 >> 3) == 0x1E ? 4
                                                   : 0;
    if (length == 0 || length > s.size()) {
        return std::nullopt;
    }
    char32_t cp = length == 1 ? b0 : (b0 & (0x7F >> length));
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    static constexpr std::array<char32_t, 5> kLeast = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return std::nullopt;
    }
    return Decoded{cp, length};
}

std::string Shown(char32_t cp) {
    if (cp < 0x20 || cp == 0x7F) {
        static constexpr char kHex[] = "0123456789abcdef";
        return std::string("\\x") + kHex[cp >> 4] + kHex[cp & 0xF];
    }
    return cp == ' ' ? "a space" : "'" + std::string(1, static_cast<char>(cp)) + "'";
}

// Why the characters of `utf8` do not all pass `filter`, or nothing when they do. `length` gets the text's
// length as the page counts it (UTF-16 units).
std::optional<std::string> CharacterRefusal(KeyFilter filter, std::string_view utf8, int& length) {
    length = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        auto const one = DecodeOne(utf8.substr(pos));
        if (!one) {
            return "not UTF-8 text";
        }
        if (one->cp < 0x20 || one->cp == 0x7F) {
            return Shown(one->cp) + " is a control character, which the field cannot hold";
        }
        if (FilterKey(filter, one->cp) != KeyVerdict::Accept) {
            std::string const shown =
                one->cp < 0x80 ? Shown(one->cp) : "'" + std::string(utf8.substr(pos, one->length)) + "'";
            return shown + (filter == kDigits || filter == kSize ? ": the field takes digits only"
                                                                 : ": the field does not take it");
        }
        length += one->cp >= 0x10000 ? 2 : 1;
        pos += one->length;
    }
    return std::nullopt;
}

FieldVerdict Refused(std::string reason) {
    return FieldVerdict{std::nullopt, std::move(reason)};
}

} // namespace

// The rows, in stored order.
const AppField kRows[] = {
    {"FILENAME", &AppRecord::filename, KeyFilter::None, kFileNameLimit},
    {"8CHAR", &AppRecord::char8name, KeyFilter::None, kChar8NameLimit, {}, FieldCheck::Char8Name},
    {"VERSION", &AppRecord::version},
    {"DAY", &AppRecord::day, kDigits, kDateFieldLimit},
    {"MONTH", &AppRecord::month, kDigits, kDateFieldLimit},
    {"YEAR", &AppRecord::year, kDigits, kDateFieldLimit},
    {"PLATFORM", &AppRecord::platforms, KeyFilter::None, 0, kPlatforms, FieldCheck::Platform},
    {"DSTATUS", &AppRecord::diststatus, KeyFilter::None, 0, kDistStatuses},
    {"SIZE32", &AppRecord::bytesize32, kSize},
    {"INSTSIZE32", &AppRecord::instsize32, kSize},
    {"SIZE16", &AppRecord::bytesize16, kSize},
    {"INSTSIZE16", &AppRecord::instsize16, kSize},
    {"PRICE", &AppRecord::price, KeyFilter::priceKeyPress},
    {"STATUS", &AppRecord::status, KeyFilter::None, 0, kStatuses},
    {"EVAL", &AppRecord::eval},
    {"XDATE", &AppRecord::expiredate},
    {"XDAYS", &AppRecord::expireafter},
    {"installer", &AppRecord::installer, KeyFilter::None, 0, kInstallers},
    {"APPURL", &AppRecord::appurl, kAddress},
    {"DL1_32", &AppRecord::dl1_32, kAddress},
    {"DL2_32", &AppRecord::dl2_32, kAddress},
    {"DL3_32", &AppRecord::dl3_32, kAddress},
    {"DL4_32", &AppRecord::dl4_32, kAddress},
    {"DL1_16", &AppRecord::dl1_16, kAddress},
    {"DL2_16", &AppRecord::dl2_16, kAddress},
    {"DL3_16", &AppRecord::dl3_16, kAddress},
    {"DL4_16", &AppRecord::dl4_16, kAddress},
    {"SHOT", &AppRecord::screenshot, kAddress},
    {"GIF", &AppRecord::URLGifEdit, kAddress},
    {"ICO", &AppRecord::URLIcoEdit, kAddress},
    {"PATH", &AppRecord::localpath},
    {"ICOPATH", &AppRecord::IcoFileEdit},
    {"GIFPATH", &AppRecord::GifFileEdit},
    {"SCREENPATH", &AppRecord::ScreenShotEdit},
    {"OTHERPATH", &AppRecord::OtherFileEdit},
    {"SHORTDESC", &AppRecord::shortdesc, KeyFilter::NoDollarKeyPress, kShortDescLimit},
    {"SPECREQ", &AppRecord::specreq},
    {"PADURL", &AppRecord::padurl, kAddress},
    {"LICENSE", &AppRecord::license},
    {"LICENSEURL", &AppRecord::licenseurl, kAddress},
    {"PACKAGEID", &AppRecord::packageid, kAddress},
    {"INSTALLERTYPE", &AppRecord::installertype, KeyFilter::None, 0, kInstallerTypes, FieldCheck::Unset},
    {"ARCH", &AppRecord::arch, KeyFilter::None, 0, kArchitectures, FieldCheck::Unset},
    {"SILENTARGS", &AppRecord::silentargs},
    {"TAGS", &AppRecord::tags},
    {"RELEASENOTESURL", &AppRecord::releasenotesurl, kAddress},
};

std::span<const AppField> AppFields() {
    return kRows;
}

const AppField* FindAppField(std::string_view key) {
    auto const it = std::find_if(kRows, std::end(kRows), [&](const AppField& f) { return f.key == key; });
    return it == std::end(kRows) ? nullptr : it;
}

const AppField* FindAppField(std::string AppRecord::*field) {
    auto const it = std::find_if(kRows, std::end(kRows), [&](const AppField& f) { return f.field == field; });
    return it == std::end(kRows) ? nullptr : it;
}

FieldVerdict JudgeAppValue(const AppField& field, std::string_view utf8) {
    int length = 0;
    if (auto refusal = CharacterRefusal(field.filter, utf8, length)) {
        return Refused(std::move(*refusal));
    }
    if (field.limit > 0 && length > field.limit) {
        return Refused("longer than the field's " + std::to_string(field.limit) + " characters");
    }
    std::string value(utf8);
    if (field.check == FieldCheck::Platform) {
        UpgradePlatformName(value);
    }
    if (!field.choices.empty() && !(value.empty() && field.check == FieldCheck::Unset) &&
        std::find(field.choices.begin(), field.choices.end(), value) == field.choices.end()) {
        std::string offered;
        for (std::string_view const choice : field.choices) {
            offered += (offered.empty() ? "" : ", ") + std::string(choice);
        }
        return Refused("not one of the field's choices: " + offered);
    }
    if (field.check == FieldCheck::Char8Name) {
        auto name = Char8NameExit(value);
        if (!name) {
            return Refused("an 8-character name cannot hold a blank, \".\", \"/\", \"(\" or \")\"");
        }
        value = std::move(*name);
    }
    return FieldVerdict{std::move(value), {}};
}

std::optional<std::vector<std::string>> JudgeDescription(std::string_view utf8, std::string& refusal) {
    std::vector<std::string> lines;
    if (utf8.ends_with('\n')) {
        utf8.remove_suffix(1);
        if (utf8.ends_with('\r')) {
            utf8.remove_suffix(1);
        }
    } else if (utf8.empty()) {
        return lines;
    }
    for (std::size_t start = 0;;) {
        std::size_t const end = std::min(utf8.find('\n', start), utf8.size());
        std::string_view line = utf8.substr(start, end - start);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        // A tab is typed into a memo; no other control character is.
        std::string spaced(line);
        std::replace(spaced.begin(), spaced.end(), '\t', ' ');
        int length = 0;
        if (auto why = CharacterRefusal(kDescriptionFilter, spaced, length)) {
            refusal = "line " + std::to_string(lines.size() + 1) + ": " + *why;
            return std::nullopt;
        }
        lines.emplace_back(line);
        if (end == utf8.size()) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

} // namespace postrix
