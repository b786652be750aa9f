// Small text helpers several subsystems share: sizes, the report timestamp, trimming, "%20", word wrap.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace postrix {

// A local calendar time, to the millisecond.
struct LocalDateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

std::string BytesToKB(std::string_view bytes);
std::string BytesToMB(std::string_view bytes);

// "2026-03-05-09-07-02-05": the millisecond with at least two digits.
std::string TimestampText(const LocalDateTime& when);
// The time a TimestampText spells, or nothing for a text that is not one, exactly, of a real date and time.
std::optional<LocalDateTime> ReadTimestampText(std::string_view text);
// Whether the year, month and day name a day of the calendar.
bool IsCalendarDate(int year, int month, int day);

std::string TrimLeadingSpaces(std::string_view text);
std::string TrimTrailingSpaces(std::string_view text);
// The text without the one line end it may close with ("\r\n", "\n" or "\r"), as every line of a line file
// does: a one-line value taken from such a file ends there, and a one-line field does not keep it.
std::string_view WithoutFinalLineEnd(std::string_view text);
std::string TrimSpaces(std::string_view text);
std::string SpacesToPercent20(std::string_view text);
std::string LineBreaksToPercent20(std::string_view text);

// Word-wraps to lines of at most `width` characters; every line, the last too, ends CR LF.
std::string WrapText(std::string_view text, std::size_t width);

} // namespace postrix
