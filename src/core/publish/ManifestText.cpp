#include "core/publish/ManifestText.h"

#include <cstdint>
#include <cstdio>

namespace postrix {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 character at the start of `text`, 0 when there is none.
std::size_t CharLength(std::string_view text) {
    auto const byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char const lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

std::uint32_t CodePoint(std::string_view ch) {
    auto const byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(ch[i]));
    };
    switch (ch.size()) {
    case 1:
        return byte(0);
    case 2:
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
        return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
        return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

// Calls `each` with every character of the valid UTF-8 form of `text` and its code point.
template <typename Each> void ForEachChar(std::string_view text, Each each) {
    std::string const valid = ValidUtf8(text);
    std::string_view rest = valid;
    while (!rest.empty()) {
        std::size_t const length = CharLength(rest);
        std::string_view const ch = rest.substr(0, length);
        each(ch, CodePoint(ch));
        rest.remove_prefix(length);
    }
}

bool IsLineBreak(std::uint32_t cp) {
    return cp == '\n' || cp == '\r' || cp == 0x85 || cp == 0x2028 || cp == 0x2029;
}

std::string Escape(std::string_view prefix, std::uint32_t cp, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.*s%0*X", static_cast<int>(prefix.size()), prefix.data(), digits,
                  static_cast<unsigned>(cp));
    return buffer;
}

} // namespace

std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        std::size_t const length = CharLength(text);
        if (length == 0) {
            out += kReplacement;
            text.remove_prefix(1);
        } else {
            out += text.substr(0, length);
            text.remove_prefix(length);
        }
    }
    return out;
}

std::string YamlQuoted(std::string_view text) {
    std::string out = "\"";
    ForEachChar(text, [&](std::string_view ch, std::uint32_t cp) {
        switch (cp) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        case 0x85:
            out += "\\N";
            return;
        case 0x2028:
            out += "\\L";
            return;
        case 0x2029:
            out += "\\P";
            return;
        default:
            break;
        }
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
            out += Escape("\\x", cp, 2);
        } else if (cp == 0xFEFF || cp == 0xFFFE || cp == 0xFFFF) {
            out += Escape("\\u", cp, 4);
        } else {
            out += ch;
        }
    });
    return out + "\"";
}

std::string PowerShellQuoted(std::string_view text) {
    std::string out = "'";
    ForEachChar(SingleLine(text), [&](std::string_view ch, std::uint32_t cp) {
        out += ch;
        if (cp == '\'' || (cp >= 0x2018 && cp <= 0x201B)) {
            out += ch;
        }
    });
    return out + "'";
}

std::string XmlText(std::string_view text) {
    std::string out;
    bool after_cr = false;
    ForEachChar(text, [&](std::string_view ch, std::uint32_t cp) {
        bool const control = cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r';
        if (cp == '\r') {
            out += '\n';
        } else if (!(cp == '\n' && after_cr) && !control && cp != 0xFFFE && cp != 0xFFFF) {
            out += ch;
        }
        after_cr = cp == '\r';
    });
    return out;
}

std::string SingleLine(std::string_view text) {
    std::string out;
    ForEachChar(text, [&](std::string_view ch, std::uint32_t cp) {
        out += IsLineBreak(cp) || cp == '\t' ? std::string_view(" ") : ch;
    });
    return out;
}

bool HasLineBreak(std::string_view text) {
    bool found = false;
    ForEachChar(text, [&](std::string_view, std::uint32_t cp) { found = found || IsLineBreak(cp); });
    return found;
}

} // namespace postrix
