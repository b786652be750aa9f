#include "core/workspace/TextHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace postrix {
namespace {

// Kilobytes are whole units of 1024 bytes, cut and never below 1: 5000 / 1024 = 4.88 gives "4",
// and "0" gives "1".
TEST(TextHelpers, BytesToKBAndMB) {
    struct Case {
        std::string_view bytes, kb, mb;
    };
    // Megabytes come from the kilobytes already cut, not from the bytes: 1500000 bytes are 1464
    // KB, and 1464 / 1024 = 1.4297 gives "1.42", where the bytes themselves would give 1.43.
    // Decimals are cut to two but not padded, so 1536 KB is "1.5" and 1024 KB is "1".
    constexpr std::array cases{
        Case{"", "1", "0.00"},
        Case{"1024", "1", "0.00"},
        Case{"2047", "1", "0.00"},
        Case{"2048", "2", "0.00"},
        Case{"5000", "4", "0.00"},
        Case{"1048576", "1024", "1"},
        Case{"1500000", "1464", "1.42"},
        Case{"1572864", "1536", "1.5"},
        Case{"104857600", "102400", "100"},
        Case{"1025", "1", "0.00"},
        Case{"0", "1", "0.00"},
        Case{"1049600", "1025", "1.00"},          // 1.0009765625, cut after two digits
        Case{"1126400", "1100", "1.07"},          // 1.07421875
        Case{"2147483647", "2097151", "2047.99"}, // 2047.999..., cut, never rounded up
        Case{"+2048", "2", "0.00"},
        // Not a whole number in the signed 32-bit range: counts as 0.
        Case{"2147483648", "1", "0.00"},
        Case{"99999999999", "1", "0.00"},
        Case{"-5000", "1", "0.00"},
        Case{"abc", "1", "0.00"},
        Case{"12abc", "1", "0.00"},
        Case{"1.5e6", "1", "0.00"},
        Case{"0x100000", "1", "0.00"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(BytesToKB(c.bytes), c.kb) << "'" << c.bytes << "'";
        EXPECT_EQ(BytesToMB(c.bytes), c.mb) << "'" << c.bytes << "'";
    }
}

TEST(TextHelpers, TimestampText) {
    struct Case {
        LocalDateTime when;
        std::string_view text;
    };
    constexpr std::array cases{
        Case{{2026, 3, 5, 9, 7, 2, 5}, "2026-03-05-09-07-02-05"},
        Case{{2026, 3, 5, 9, 7, 2, 450}, "2026-03-05-09-07-02-450"},
        Case{{2026, 3, 5, 9, 7, 2, 0}, "2026-03-05-09-07-02-00"},
        Case{{2026, 3, 5, 9, 7, 2, 10}, "2026-03-05-09-07-02-10"},
        Case{{1999, 12, 31, 23, 59, 59, 999}, "1999-12-31-23-59-59-999"},
        Case{{2000, 1, 1, 0, 0, 0, 99}, "2000-01-01-00-00-00-99"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(TimestampText(c.when), c.text);
        auto const read = ReadTimestampText(c.text);
        ASSERT_TRUE(read.has_value()) << c.text;
        EXPECT_EQ(TimestampText(*read), c.text);
        EXPECT_EQ(read->millisecond, c.when.millisecond) << c.text;
    }
}

// Just the space character is trimmed, and a tab or line break stops the trimming even with more
// spaces behind it: " \t x \t " loses one space at each end and keeps the inner ones.
TEST(TextHelpers, TrimmingRemovesSpacesOnly) {
    struct Case {
        std::string_view text, leading, trailing, both;
    };
    constexpr std::array cases{
        Case{"  a b  ", "a b  ", "  a b", "a b"},
        Case{"plain", "plain", "plain", "plain"},
        Case{"", "", "", ""},
        Case{"    ", "", "", ""},
        Case{"\ttab\t", "\ttab\t", "\ttab\t", "\ttab\t"},
        Case{" \t x \t ", "\t x \t ", " \t x \t", "\t x \t"},
        Case{"\r\nline\r\n", "\r\nline\r\n", "\r\nline\r\n", "\r\nline\r\n"},
        Case{" \xC2\xA0 ", "\xC2\xA0 ", " \xC2\xA0", "\xC2\xA0"}, // a no-break space is not a space
    };
    for (auto const& c : cases) {
        EXPECT_EQ(TrimLeadingSpaces(c.text), c.leading) << "'" << c.text << "'";
        EXPECT_EQ(TrimTrailingSpaces(c.text), c.trailing) << "'" << c.text << "'";
        EXPECT_EQ(TrimSpaces(c.text), c.both) << "'" << c.text << "'";
    }
}

// Spaces are converted one by one, without merging runs. For line breaks, each CR becomes %20 and
// each LF is dropped, so "\r\n" gives one %20 while a lone "\n" joins its neighbours. A %20
// already in the text stays as it is.
TEST(TextHelpers, Percent20Conversions) {
    struct Case {
        std::string_view text, spaces, line_breaks;
    };
    constexpr std::array cases{
        Case{"a b  c", "a%20b%20%20c", "a b  c"},
        Case{"a\r\nb", "a\r\nb", "a%20b"},
        Case{"a\rb", "a\rb", "a%20b"},
        Case{"a\nb", "a\nb", "ab"},
        Case{"a\r\n\r\nb", "a\r\n\r\nb", "a%20%20b"},
        Case{"\ttab%20", "\ttab%20", "\ttab%20"},
        Case{" ", "%20", " "},
        Case{"", "", ""},
    };
    for (auto const& c : cases) {
        // PrintToString escapes control characters, so a failure message shows \r and \n instead
        // of breaking the line.
        EXPECT_EQ(SpacesToPercent20(c.text), c.spaces) << testing::PrintToString(std::string(c.text));
        EXPECT_EQ(LineBreaksToPercent20(c.text), c.line_breaks)
            << testing::PrintToString(std::string(c.text));
    }
}

// A line breaks after the last space within the width, and that space stays on the line: the first
// ten characters of "hello world foo" are "hello worl", so the cut falls after "hello ". CRLF, LF
// and CR in the input all end a line and come out as CRLF; a final break is not doubled.
TEST(TextHelpers, WrapText) {
    std::string const word73(73, 'w');
    struct Case {
        std::string text;
        std::size_t width;
        std::string wrapped;
    };
    // The accented rows are split into adjacent literals because a hex escape takes in every hex
    // digit after it: "\xA0" followed directly by "bcd" would be read as one oversized escape.
    std::array const cases{
        Case{"hello world foo", 10, "hello \r\nworld foo\r\n"},
        Case{"abcdefghijklmnopqrstuvwxyz", 10, "abcdefghij\r\nklmnopqrst\r\nuvwxyz\r\n"},
        Case{"a\r\n\r\nb", 10, "a\r\n\r\nb\r\n"},
        Case{"a\n\nb\rc", 10, "a\r\n\r\nb\r\nc\r\n"},
        Case{"", 10, ""},
        Case{"short", 10, "short\r\n"},
        Case{"exactly10!", 10, "exactly10!\r\n"},
        Case{"trailing\r\n", 10, "trailing\r\n"},
        Case{"aaa bbb ccc ddd", 10, "aaa bbb \r\nccc ddd\r\n"},
        // The first space lies beyond the width: the long word is cut, the rest wraps on.
        Case{"abcdefghijklmno pq", 10, "abcdefghij\r\nklmno pq\r\n"},
        Case{"one twothreefourfive six", 10, "one \r\ntwothreefo\r\nurfive six\r\n"},
        Case{word73, 72, std::string(72, 'w') + "\r\nw\r\n"},
        // Width counts characters, not bytes.
        Case{"\xC3\xA0"
             "bcd\xC3\xA9"
             "fgh\xC3\xAD"
             "jklm",
             10,
             "\xC3\xA0"
             "bcd\xC3\xA9"
             "fgh\xC3\xAD"
             "j\r\nklm\r\n"},
        Case{"\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9", 8,
             "\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9\xC3\xA9 \r\n\xC3\xA9\r\n"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(WrapText(c.text, c.width), c.wrapped) << testing::PrintToString(c.text);
    }
}

} // namespace
} // namespace postrix
