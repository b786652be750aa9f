#include "core/workspace/TextHelpers.h"

#include "core/workspace/CodePage.h"
#include "core/workspace/LineFile.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace postrix {
namespace {

// Sizes come from fields the user typed: anything but a whole signed 32-bit number counts as 0.
std::int64_t WholeNumberOrZero(std::string_view text) {
    // from_chars takes a minus sign but no plus, so one leading plus is dropped first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int32_t value = 0;
    auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return 0;
    }
    return value;
}

std::int64_t KiloBytes(std::string_view bytes) {
    std::int64_t const n = WholeNumberOrZero(bytes);
    // Rounds down but never below 1: 2047 gives 1, 2048 gives 2, and empty, negative or unreadable
    // text also gives 1.
    return n > 1024 ? n / 1024 : 1;
}

// Positions here count characters, not bytes, so that a wrapped line of accented text is as wide as
// one of plain letters.
std::size_t CharCount(std::string_view s) {
    return Utf8Length(s);
}

std::string_view TakeChars(std::string_view s, std::size_t n) {
    return Utf8Prefix(s, n);
}

} // namespace

std::string BytesToKB(std::string_view bytes) {
    return std::to_string(KiloBytes(bytes));
}

std::string BytesToMB(std::string_view bytes) {
    std::int64_t const k = KiloBytes(bytes);
    std::string text = std::to_string(k / 1024);
    std::int64_t rest = k % 1024;
    if (rest == 0) {
        return text;
    }
    // The quotient's exact decimal digits, cut (not rounded) after the second one.
    text += '.';
    // For 1600000 bytes k is 1562, so the whole part is 1 and rest is 538: 5380 / 1024 gives 5,
    // then 2600 / 1024 gives 2, hence "1.52". An exact half stops early as "1.5", and 1 KB reads
    // "0.00".
    for (int digits = 0; digits < 2 && rest != 0; ++digits) {
        rest *= 10;
        text += static_cast<char>('0' + rest / 1024);
        rest %= 1024;
    }
    return text;
}

std::string TimestampText(const LocalDateTime& when) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d-%02d-%02d-%02d-%02d-%02d-%02d", when.year, when.month, when.day,
                  when.hour, when.minute, when.second, when.millisecond);
    return buffer;
}

std::optional<LocalDateTime> ReadTimestampText(std::string_view text) {
    LocalDateTime when;
    int* const parts[] = {&when.year,   &when.month,  &when.day,        &when.hour,
                          &when.minute, &when.second, &when.millisecond};
    std::string_view rest = text;
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        if (i > 0) {
            if (rest.empty() || rest.front() != '-') {
                return std::nullopt;
            }
            rest.remove_prefix(1);
        }
        // Digits only: from_chars would take a sign.
        std::size_t const digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
        if (digits == 0 || digits > 4) {
            return std::nullopt;
        }
        std::from_chars(rest.data(), rest.data() + digits, *parts[i]);
        rest.remove_prefix(digits);
    }
    bool const real = rest.empty() && IsCalendarDate(when.year, when.month, when.day) && when.hour < 24 &&
                      when.minute < 60 && when.second < 60 && when.millisecond < 1000;
    // Spelled as the stamp spells it: no digit more or less than it writes.
    if (!real || TimestampText(when) != text) {
        return std::nullopt;
    }
    return when;
}

bool IsCalendarDate(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1 || day > 31) {
        return false;
    }
    return std::chrono::year_month_day(std::chrono::year(year),
                                       std::chrono::month(static_cast<unsigned>(month)),
                                       std::chrono::day(static_cast<unsigned>(day)))
        .ok();
}

std::string TrimLeadingSpaces(std::string_view text) {
    auto const first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string TrimTrailingSpaces(std::string_view text) {
    auto const last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string_view WithoutFinalLineEnd(std::string_view text) {
    if (text.ends_with("\r\n")) {
        text.remove_suffix(2);
    } else if (text.ends_with('\n') || text.ends_with('\r')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string TrimSpaces(std::string_view text) {
    return TrimLeadingSpaces(TrimTrailingSpaces(text));
}

std::string SpacesToPercent20(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ') {
            out += "%20";
        } else {
            out += c;
        }
    }
    return out;
}

std::string LineBreaksToPercent20(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // A CR LF pair gives one "%20"; a lone LF vanishes and joins the text on both sides.
        if (c == '\r') {
            out += "%20";
        } else if (c != '\n') {
            out += c;
        }
    }
    return out;
}

std::string WrapText(std::string_view text, std::size_t width) {
    if (text.empty()) {
        return {};
    }
    // Pieces of no characters would never shorten the rest, and the loop below would not end.
    if (width == 0) {
        width = 1;
    }
    std::string out;
    auto emit = [&out](std::string_view line) {
        out += line;
        out += "\r\n";
    };
    for (const std::string& line : SplitLines(text)) {
        std::string_view rest = line;
        if (rest.empty()) {
            emit(rest);
            continue;
        }
        while (!rest.empty()) {
            if (CharCount(rest) <= width) {
                emit(rest);
                break;
            }
            auto const space = rest.find(' ');
            if (space == std::string_view::npos) {
                std::string_view const piece = TakeChars(rest, width);
                emit(piece);
                rest.remove_prefix(piece.size());
                continue;
            }
            // p counts from 1, in characters.
            std::size_t const p = CharCount(rest.substr(0, space)) + 1;
            // The first word and its space do not fit, so the text is cut at the width. With width
            // 5, "abcde fg" gives "abcde" and then " fg", the space opening the next line.
            if (p > width) {
                std::string_view const piece = TakeChars(rest, width);
                emit(piece);
                rest.remove_prefix(piece.size());
                continue;
            }
            // Takes whole words with their trailing spaces while they fit: width 8 turns "aa bb cc
            // dd" into "aa bb " and "cc dd". The check above guarantees that the first word fits,
            // so each pass shortens the rest.
            std::size_t collected_bytes = 0;
            std::size_t collected_chars = 0;
            while (true) {
                auto const next_space = rest.find(' ');
                if (next_space == std::string_view::npos) {
                    break;
                }
                std::size_t const word_chars = CharCount(rest.substr(0, next_space)) + 1;
                if (word_chars + collected_chars > width) {
                    break;
                }
                collected_bytes += next_space + 1;
                collected_chars += word_chars;
                rest = std::string_view(rest.data() + next_space + 1, rest.size() - next_space - 1);
            }
            // rest now starts just past the collected words in the same line, so stepping back by
            // their bytes recovers them.
            emit(std::string_view(rest.data() - collected_bytes, collected_bytes));
        }
    }
    return out;
}

} // namespace postrix
