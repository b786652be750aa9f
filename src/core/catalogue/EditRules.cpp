#include "core/catalogue/EditRules.h"

#include <array>

namespace postrix {
namespace {

// ASCII digits only: digits of other scripts count as non-digits, which keeps the arithmetic on
// '0' in LongDate valid.
bool IsDigit(char32_t ch) {
    return ch >= '0' && ch <= '9';
}

// Decodes UTF-8 (already valid: it comes from the program's own strings) into code points, keeping each
// character's bytes so that accepted characters are copied unchanged.
template <typename Fn> void ForEachChar(std::string_view s, Fn fn) {
    for (std::size_t pos = 0; pos < s.size();) {
        auto const b0 = static_cast<unsigned char>(s[pos]);
        // The lead byte's high bits give the length; a byte that fits no pattern passes as one
        // character, so the loop still advances.
        std::size_t len = b0 < 0x80           ? 1
                          : (b0 >> 5) == 0x6  ? 2
                          : (b0 >> 4) == 0xE  ? 3
                          : (b0 >> 3) == 0x1E ? 4
                                              : 1;
        len = std::min(len, s.size() - pos);
        // The mask keeps the lead byte's payload: for C3 A9, 0xC3 & 0x1F is 3, and the next step
        // makes (3 << 6) | 0x29 = 0xE9.
        char32_t cp = len == 1 ? b0 : (b0 & (0x7F >> len));
        for (std::size_t i = 1; i < len; ++i) {
            cp = (cp << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
        }
        fn(cp, s.substr(pos, len));
        pos += len;
    }
}

} // namespace

KeyVerdict FilterKey(KeyFilter filter, char32_t ch) {
    switch (filter) {
    case KeyFilter::None:
        return KeyVerdict::Accept;
    case KeyFilter::NoKeyPress:
        return KeyVerdict::Discard;
    case KeyFilter::monthKeyPress:
    case KeyFilter::bytesize32KeyPress:
        return (IsDigit(ch) || ch == 8) ? KeyVerdict::Accept : KeyVerdict::DiscardWithBeep;
    case KeyFilter::priceKeyPress:
    case KeyFilter::NoDollarKeyPress:
        return ch == '$' ? KeyVerdict::Discard : KeyVerdict::Accept;
    case KeyFilter::NoSpaceKeyPress:
        return ch == ' ' ? KeyVerdict::Discard : KeyVerdict::Accept;
    }
    return KeyVerdict::Accept;
}

std::string FilterText(KeyFilter filter, std::string_view utf8, bool* beeped) {
    std::string out;
    out.reserve(utf8.size());
    ForEachChar(utf8, [&](char32_t cp, std::string_view bytes) {
        switch (FilterKey(filter, cp)) {
        case KeyVerdict::Accept:
            out += bytes;
            break;
        case KeyVerdict::DiscardWithBeep:
            if (beeped) {
                *beeped = true;
            }
            break;
        case KeyVerdict::Discard:
            break;
        }
    });
    return out;
}

std::string LongDate(std::string_view day, std::string_view month, std::string_view year) {
    static constexpr std::array<const char*, 12> kMonths = {"Jan-", "Feb-", "Mar-", "Apr-", "May-", "Jun-",
                                                            "Jul-", "Aug-", "Sep-", "Oct-", "Nov-", "Dec-"};
    // The fields take digits only, so a number here is plain decimal; anything else counts as no number.
    auto number = [](std::string_view text) -> long {
        // Nine digits at most keep the sum within a 32-bit long; -1 fails both the month and the
        // year ranges below.
        if (text.empty() || text.size() > 9) {
            return -1;
        }
        long n = 0;
        for (char c : text) {
            if (c < '0' || c > '9') {
                return -1;
            }
            n = n * 10 + (c - '0');
        }
        return n;
    };
    std::string out;
    if (!day.empty()) {
        out += day;
        out += '-';
    }
    if (long const m = number(month); m >= 1 && m <= 12) {
        out += kMonths[static_cast<std::size_t>(m - 1)];
    }
    // The century turns at 80: "79" becomes 2079 and "80" becomes 1980.
    if (long const y = number(year); y >= 0 && y < 80) {
        out += "20";
        out += year;
    } else if (y >= 80 && y <= 99) {
        out += "19";
        out += year;
    }
    return out;
}

std::optional<LocalDateTime> ReleaseDate(std::string_view day, std::string_view month,
                                         std::string_view year) {
    auto number = [](std::string_view text, std::size_t min_digits,
                     std::size_t max_digits) -> std::optional<int> {
        if (text.size() < min_digits || text.size() > max_digits) {
            return std::nullopt;
        }
        int n = 0;
        for (char const c : text) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            n = n * 10 + (c - '0');
        }
        return n;
    };
    auto const d = number(day, 1, 2);
    auto const m = number(month, 1, 2);
    auto y = year.size() == 3 ? std::nullopt : number(year, 2, 4);
    if (!d || !m || !y) {
        return std::nullopt;
    }
    if (year.size() == 2) {
        *y += *y >= 80 ? 1900 : 2000;
    }
    if (!IsCalendarDate(*y, *m, *d)) {
        return std::nullopt;
    }
    LocalDateTime date;
    date.year = *y;
    date.month = *m;
    date.day = *d;
    return date;
}

std::optional<std::string> Char8NameExit(std::string_view text) {
    if (text.find_first_of(" ./()") != std::string_view::npos) {
        return std::nullopt;
    }
    std::string lower(text);
    for (char& c : lower) {
        // Only ASCII letters change, so the bytes of multi-byte characters stay intact.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

} // namespace postrix
