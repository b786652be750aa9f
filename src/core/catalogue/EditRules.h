// The input rules of the App Info page: which typed characters a field takes, the written-out release
// date and the 8-character name check. The page calls these; the rules live here.
#pragma once

#include "core/workspace/TextHelpers.h"

#include <optional>
#include <string>
#include <string_view>

namespace postrix {

// What a field does with one typed (or pasted) character.
enum class KeyVerdict { Accept, Discard, DiscardWithBeep };

enum class KeyFilter {
    None,
    NoKeyPress,         // pick lists: every character is discarded
    monthKeyPress,      // day, month, year: digits only, others beep
    bytesize32KeyPress, // the four size fields: as monthKeyPress
    priceKeyPress,      // "$" discarded silently
    NoDollarKeyPress,   // descriptions: "$" discarded silently
    NoSpaceKeyPress,    // addresses: the space discarded silently
};

// The most characters typing or pasting may put into a field; a longer stored value is still shown whole.
inline constexpr int kDateFieldLimit = 2; // day, month, year
inline constexpr int kFileNameLimit = 16;
inline constexpr int kChar8NameLimit = 8;
inline constexpr int kShortDescLimit = 46;

// `ch` is one character (a code point); backspace (8) is how a deletion arrives.
KeyVerdict FilterKey(KeyFilter filter, char32_t ch);

// Text as the field would hold it had each of its characters been typed (for pastes and drops).
// `beeped` is set when a character that beeps was dropped.
std::string FilterText(KeyFilter filter, std::string_view utf8, bool* beeped = nullptr);

// "15-Jan-1998", "Dec-2005": the release date written out from the three fields as typed.
std::string LongDate(std::string_view day, std::string_view month, std::string_view year);
// The release date the three fields give: day and month of one or two digits, a year of two (80-99 are
// 1900s, as for the long date) or four; nothing when they do not name a day of the calendar.
std::optional<LocalDateTime> ReleaseDate(std::string_view day, std::string_view month, std::string_view year);

// The 8-character name when its field is left: the lower-case name, or nothing when it holds a blank,
// ".", "/", "(" or ")" (the field is then emptied with kChar8NameRefused).
std::optional<std::string> Char8NameExit(std::string_view text);

} // namespace postrix
