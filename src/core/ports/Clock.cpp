#include "core/ports/Clock.h"

#include <chrono>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

namespace postrix {

LocalDateTime SystemClock::Now() const {
    using namespace std::chrono;
    auto const now = system_clock::now();
    std::time_t const seconds = system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    auto const ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,       local.tm_hour,
            local.tm_min,         local.tm_sec,     static_cast<int>(ms)};
}

namespace {

// The user's locale, read from the environment once: loading it costs far more than a format, and a run
// formats a time for every line of its report.
const std::locale& UserLocale() {
    static std::locale const locale = [] {
        try {
            return std::locale("");
        } catch (const std::runtime_error&) {
            // An environment naming a locale this machine lacks: the plain C formats.
            return std::locale::classic();
        }
    }();
    return locale;
}

// strftime's "%x" and "%X" in the user's locale (LC_TIME and friends from the environment).
std::string FormatLocal(const LocalDateTime& when, const char* format) {
    std::tm tm{};
    tm.tm_year = when.year - 1900;
    tm.tm_mon = when.month - 1;
    tm.tm_mday = when.day;
    tm.tm_hour = when.hour;
    tm.tm_min = when.minute;
    tm.tm_sec = when.second;
    std::ostringstream out;
    out.imbue(UserLocale());
    out << std::put_time(&tm, format);
    return out.str();
}

} // namespace

std::string Clock::ShortDateText(const LocalDateTime& when) const {
    return FormatLocal(when, "%x");
}

std::string Clock::LongTimeText(const LocalDateTime& when) const {
    return FormatLocal(when, "%X");
}

std::optional<LocalDateTime> Clock::ReadShortDate(std::string_view text) const {
    std::tm tm{};
    std::istringstream in{std::string(text)};
    in.imbue(UserLocale());
    in >> std::get_time(&tm, "%x");
    if (in.fail() || in.peek() != std::char_traits<char>::eof()) {
        return std::nullopt;
    }
    LocalDateTime day;
    day.year = tm.tm_year + 1900;
    day.month = tm.tm_mon + 1;
    day.day = tm.tm_mday;
    // Written back, the day must give the same text: a reading that skipped a space or took another
    // number of digits is not the program's writing.
    if (!IsCalendarDate(day.year, day.month, day.day) || ShortDateText(day) != text) {
        return std::nullopt;
    }
    return day;
}

} // namespace postrix
