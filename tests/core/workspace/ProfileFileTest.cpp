#include "core/workspace/ProfileFile.h"
#include "core/workspace/CodePage.h"
#include "core/workspace/ProfileReader.h"

#include "core/FileBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace postrix {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// The piece may be several bytes long, so times counts characters when the piece is one UTF-8
// character.
std::string Repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

TEST(ProfileFile, ReadsNeverCreateTheFile) {
    TempDir tmp;
    ProfileFile const ini(tmp / "settings.dat");

    // The file does not exist, so these reads must return the caller's default, and the last check
    // makes sure that none of them created it.
    EXPECT_EQ(ini.ReadText("SETTINGS", "SMTP", "fallback"), "fallback");
    EXPECT_EQ(ini.ReadNumber("SETTINGS", "FTPRetries", 3), 3);
    EXPECT_TRUE(ini.ReadFlag("SETTINGS", "ShowHints", true));
    EXPECT_FALSE(ini.ReadFlag("SETTINGS", "UseGridLines", false));
    EXPECT_FALSE(std::filesystem::exists(ini.path()));
}

TEST(ProfileFile, FirstWriteCreatesFileAndSectionWithCrLf) {
    TempDir tmp;
    ProfileFile const ini(tmp / "new.dat");

    ini.WriteText("App", "Name", "Foo");
    EXPECT_EQ(ReadBytes(ini.path()), "[App]\r\nName=Foo\r\n");

    // New keys are appended to the section in the order they are written, and flags are stored as
    // 1 and 0.
    ini.WriteNumber("App", "Count", -1);
    ini.WriteFlag("App", "On", true);
    ini.WriteFlag("App", "Off", false);
    EXPECT_EQ(ReadBytes(ini.path()), "[App]\r\nName=Foo\r\nCount=-1\r\nOn=1\r\nOff=0\r\n");
}

TEST(ProfileFile, ReadsValuesByTheFileRules) {
    TempDir tmp;
    auto const path = tmp / "rec.dat";
    WriteBytes(path, "[Main]\r\n"
                     "Plain=abc\r\n"
                     "Spaced =   padded value  \r\n"
                     "Tabbed=\t tabbed\t\r\n"
                     "Double=\"quoted value\"\r\n"
                     "Single='single'\r\n"
                     "Inner=\" keep inner blanks \"\r\n"
                     "BlankQuoted=  \"x\"  \r\n"
                     "Mismatched=\"abc'\r\n"
                     "OneQuote=\"\r\n"
                     "Lopsided=\"abc\r\n"
                     "TwoPairs=\"\"x\"\"\r\n"
                     "Equals=a=b=c\r\n"
                     "Empty=\r\n"
                     "QuotedEmpty=\"\"\r\n"
                     "NoEquals\r\n"
                     "\r\n"
                     "[Other]\r\n"
                     "Plain=other section\r\n");
    ProfileFile const ini(path);

    struct Case {
        std::string_view section, key, expected;
    };
    // A line is split at its first "=", so "a=b=c" stays whole. Blanks around the value go first,
    // then one pair of equal quotes: BlankQuoted gives x, Inner keeps the blanks inside its
    // quotes, and ""x"" still has one pair left. Quotes that differ, or a single one, stay. An
    // empty value counts as found, but a line without "=" does not, so NoEquals gives the default.
    constexpr std::array cases{
        Case{"Main", "Plain", "abc"},
        Case{"MAIN", "plain", "abc"},
        Case{"main", "PLAIN", "abc"},
        Case{"other", "plain", "other section"},
        Case{"Main", "spaced", "padded value"},
        Case{"Main", "Tabbed", "tabbed"},
        Case{"Main", "Double", "quoted value"},
        Case{"Main", "Single", "single"},
        Case{"Main", "Inner", " keep inner blanks "},
        Case{"Main", "BlankQuoted", "x"},
        Case{"Main", "Mismatched", "\"abc'"},
        Case{"Main", "OneQuote", "\""},
        Case{"Main", "Lopsided", "\"abc"},
        Case{"Main", "TwoPairs", "\"x\""},
        Case{"Main", "Equals", "a=b=c"},
        Case{"Main", "Empty", ""},
        Case{"Main", "QuotedEmpty", ""},
        Case{"Main", "NoEquals", "<default>"},
        Case{"Main", "Missing", "<default>"},
        Case{"Nowhere", "Plain", "<default>"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(ini.ReadText(c.section, c.key, "<default>"), c.expected)
            << "[" << c.section << "] " << c.key;
    }
}

TEST(ProfileFile, ReadCutsLongValuesToTheirFirst1023Characters) {
    TempDir tmp;
    ProfileFile const ini(tmp / "long.dat");

    struct Case {
        std::string_view name, character;
    };
    // "Ł" is outside Windows-1252, so that file is UTF-8 and a byte-counting cut would show.
    for (auto const& c : {Case{"ascii", "x"}, Case{"latin", "\xC3\xA9"}, Case{"utf8", "\xC5\x81"}}) {
        // The three keys share one file. It stays Windows-1252 until the last character goes in,
        // so the limit is tried on single bytes and on characters of two bytes.
        std::string const long_value = Repeat(c.character, 1500);
        ini.WriteText("S", c.name, long_value);
        // The limit counts characters, not bytes: for the last case, 1023 characters are 2046
        // bytes in the file.
        EXPECT_EQ(ini.ReadText("S", c.name, ""), Repeat(c.character, 1023)) << c.name;

        // Exactly 1023 characters is the longest value that is read back whole.
        std::string const exact = Repeat(c.character, 1023);
        ini.WriteText("S", c.name, exact);
        EXPECT_EQ(ini.ReadText("S", c.name, ""), exact) << c.name;
    }
    // The write itself keeps the whole value; only reads are limited.
    ini.WriteText("S", "whole", Repeat("y", 1500));
    EXPECT_NE(ReadBytes(ini.path()).find("whole=" + Repeat("y", 1500) + "\r\n"), std::string::npos);
}

TEST(ProfileFile, ReadsNumbersOrTheDefault) {
    TempDir tmp;
    ProfileFile const ini(tmp / "numbers.dat");

    struct Case {
        std::string_view stored;
        int expected;
    };
    // No stored text in the table stands for 7, so a result of 7 can only be the default.
    constexpr int kDefault = 7;
    // The whole text has to be one number with at most one sign, so "12abc", "1.5" and "+-5" give
    // the default. 0x1F is 16 + 15 = 31. What does not fit an int gives the default rather than
    // wrapping round: 0x7FFFFFFF is the largest value accepted, and 0x80000000 is one too many.
    constexpr std::array cases{
        Case{"60", 60},
        Case{"-1", -1},
        Case{"+5", 5},
        Case{"+-5", kDefault},
        Case{"0", 0},
        Case{" 42 ", 42},
        Case{"\"5\"", 5},
        Case{"0x1F", 31},
        Case{"0X1f", 31},
        Case{"0x7FFFFFFF", 2147483647},
        Case{"2147483647", 2147483647},
        Case{"-2147483648", -2147483647 - 1},
        Case{"2147483648", kDefault},
        Case{"-2147483649", kDefault},
        Case{"0x80000000", kDefault},
        Case{"99999999999999999999999", kDefault},
        Case{"0x", kDefault},
        Case{"0xZZ", kDefault},
        Case{"abc", kDefault},
        Case{"12abc", kDefault},
        Case{"1.5", kDefault},
        Case{"1 2", kDefault},
        Case{"", kDefault},
    };
    for (auto const& c : cases) {
        // The stored text passes the value rules first, so " 42 " loses its blanks and "5" its
        // quotes before it is read as a number.
        ini.WriteText("N", "Value", c.stored);
        EXPECT_EQ(ini.ReadNumber("N", "Value", kDefault), c.expected) << "stored: '" << c.stored << "'";
    }
    EXPECT_EQ(ini.ReadNumber("N", "Absent", kDefault), kDefault);

    // The smallest int is written as a subtraction because 2147483648 alone does not fit an int.
    ini.WriteNumber("N", "Written", -2147483647 - 1);
    EXPECT_EQ(ini.ReadText("N", "Written", ""), "-2147483648");
    EXPECT_EQ(ini.ReadNumber("N", "Written", 0), -2147483647 - 1);
}

TEST(ProfileFile, ReadsFlagsAsNonZeroNumbers) {
    TempDir tmp;
    ProfileFile const ini(tmp / "flags.dat");

    struct Case {
        std::string_view stored;
        bool when_default_false, when_default_true;
    };
    // A text that is a number gives the same flag for both defaults. "abc", "true" and the empty
    // text are no numbers, so they return the default and the two columns differ. A flag stored as
    // the word "true" therefore does not count as set.
    constexpr std::array cases{
        Case{"1", true, true},     Case{"0", false, false},   Case{"2", true, true},
        Case{"-1", true, true},    Case{"0x0", false, false}, Case{"abc", false, true},
        Case{"true", false, true}, Case{"", false, true},
    };
    for (auto const& c : cases) {
        ini.WriteText("F", "Flag", c.stored);
        EXPECT_EQ(ini.ReadFlag("F", "Flag", false), c.when_default_false) << "stored: '" << c.stored << "'";
        EXPECT_EQ(ini.ReadFlag("F", "Flag", true), c.when_default_true) << "stored: '" << c.stored << "'";
    }
    EXPECT_FALSE(ini.ReadFlag("F", "Absent", false));
    EXPECT_TRUE(ini.ReadFlag("F", "Absent", true));
}

TEST(ProfileFile, WriteTouchesOnlyItsOwnLine) {
    TempDir tmp;
    auto const path = tmp / "app.dat";
    // Holds what a careless rewrite would damage: a comment line, a key with odd spacing, a quoted
    // value, and a second section that also has a key "Name".
    std::string const before = "; written by hand\r\n"
                               "[App]\r\n"
                               "Name=Old\r\n"
                               "  Unknown Key = odd  spacing \r\n"
                               "Version=1.0\r\n"
                               "\r\n"
                               "[Other]\r\n"
                               "Name=Other's name\r\n"
                               "Extra=\"kept\"\r\n";
    WriteBytes(path, before);
    ProfileFile const ini(path);

    // Same key in another case: its line is replaced where it stands, in the caller's spelling.
    ini.WriteText("APP", "name", "New");
    // The header keeps its own spelling "[App]" though the caller passed "APP"; only the key takes
    // over the caller's case. The "Name" in the other section must stay.
    std::string expected = "; written by hand\r\n"
                           "[App]\r\n"
                           "name=New\r\n"
                           "  Unknown Key = odd  spacing \r\n"
                           "Version=1.0\r\n"
                           "\r\n"
                           "[Other]\r\n"
                           "Name=Other's name\r\n"
                           "Extra=\"kept\"\r\n";
    EXPECT_EQ(ReadBytes(path), expected);

    // A new key goes to the end of its own section, not after the section that follows.
    ini.WriteText("app", "Added", "yes");
    // The new line goes after the last line of the section that is not empty, so the blank line
    // still separates it from the next header.
    expected = "; written by hand\r\n"
               "[App]\r\n"
               "name=New\r\n"
               "  Unknown Key = odd  spacing \r\n"
               "Version=1.0\r\n"
               "Added=yes\r\n"
               "\r\n"
               "[Other]\r\n"
               "Name=Other's name\r\n"
               "Extra=\"kept\"\r\n";
    EXPECT_EQ(ReadBytes(path), expected);

    // A new section goes to the end of the file.
    ini.WriteText("Third", "Key", "v");
    EXPECT_EQ(ReadBytes(path), expected + "[Third]\r\nKey=v\r\n");

    EXPECT_EQ(ini.ReadText("Other", "Name", ""), "Other's name");
    EXPECT_EQ(ini.ReadText("App", "Name", ""), "New");
}

TEST(ProfileFile, NewKeyInAnEmptySectionGoesRightBelowItsHeader) {
    TempDir tmp;
    auto const path = tmp / "empty-section.dat";
    WriteBytes(path, "[Empty]\r\n\r\n[Other]\r\nKey=v\r\n");

    ProfileFile(path).WriteText("empty", "New", "1");

    // The header is the last line of this section that is not empty, so the key comes directly
    // after it and the blank line moves down.
    EXPECT_EQ(ReadBytes(path), "[Empty]\r\nNew=1\r\n\r\n[Other]\r\nKey=v\r\n");
}

TEST(ProfileFile, ValueWithLineBreaksStaysOneLine) {
    TempDir tmp;
    ProfileFile const ini(tmp / "one-line.dat");

    // Written as it is, this value would add a line "Evil=1" to the section, and a later read
    // would take it for a real key.
    ini.WriteText("S", "Text", "first\r\nEvil=1\rsecond\nthird");
    ini.WriteText("S", "After", "next");

    std::string const value = ini.ReadText("S", "Text", "");
    // What takes the place of the breaks is left open; only the absence of CR and LF and the two
    // ends of the text are checked.
    EXPECT_EQ(value.find_first_of("\r\n"), std::string::npos) << value;
    EXPECT_EQ(value.substr(0, 5), "first");
    EXPECT_EQ(value.substr(value.size() - 5), "third");
    EXPECT_EQ(ini.ReadText("S", "Evil", "<none>"), "<none>");
    EXPECT_EQ(ini.ReadText("S", "After", ""), "next");

    // Three lines in the file: the section, the folded value and the key after it.
    std::string const bytes = ReadBytes(ini.path());
    EXPECT_EQ(bytes, "[S]\r\nText=" + value + "\r\nAfter=next\r\n");
}

// A file is read whole once and its lines found in place: every kind of line break, where sections begin
// and which of them count must come out as the writer sees the same text.
TEST(ProfileFile, ReadsFindKeysAsTheWriterLocatesThem) {
    TempDir tmp;
    auto const path = tmp / "shapes.dat";
    struct Case {
        std::string_view text, section, key, expected; // expected "<default>": not found
    };
    // Only the first section of a given name counts, even when it is empty, so a key in a later
    // "[a]" is not found. The first of two equal keys wins. Lines before the first header belong
    // to no section, not even to the empty name, which stands for "[]". A header needs its closing
    // bracket: "[Key=not a section" is an ordinary key line. Blanks around the section name and
    // text after the bracket are ignored.
    constexpr std::array cases{
        Case{"[A]\rKey=cr only\rNext=2", "A", "Key", "cr only"},
        Case{"[A]\nKey=lf only\nNext=2\n", "a", "NEXT", "2"},
        Case{"[A]\r\n\r\nKey=last line without a break", "A", "Key", "last line without a break"},
        Case{"[A]\r\n\n\rKey=after mixed empty lines\r\n", "A", "Key", "after mixed empty lines"},
        Case{"Key=before any section\r\n[A]\r\n", "A", "Key", "<default>"},
        Case{"Key=before any section\r\n[A]\r\n", "", "Key", "<default>"},
        Case{"[]\r\nKey=unnamed section\r\n", "", "Key", "unnamed section"},
        Case{"  [ Spaced ] trailing text\r\n  Key\t= v \r\n", "spaced", "key", "v"},
        Case{"[A]\r\nKey=first\r\n[B]\r\nKey=b\r\n[a]\r\nKey=repeated section\r\n", "A", "Key", "first"},
        Case{"[A]\r\n[B]\r\nKey=b\r\n[a]\r\nKey=repeated section\r\n", "A", "Key", "<default>"},
        Case{"[A]\r\nKey=first\r\nKEY=second\r\n", "A", "key", "first"},
        Case{"[A]\r\n[Key=not a section\r\n", "A", "[Key", "not a section"},
        Case{"[A]\r\nKe y=inner blank\r\n", "A", "Ke y", "inner blank"},
        Case{"[A]\r\nKey\r\nKey=after a line without equals\r\n", "A", "Key", "after a line without equals"},
        Case{"[A]\r\n=no name\r\n", "A", "", "no name"},
        Case{"[A]\r\nK=\xE9t\xE9\r\n", "A", "K", "\xC3\xA9t\xC3\xA9"},
        Case{"", "A", "Key", "<default>"},
        Case{"\r\n", "A", "Key", "<default>"},
    };
    for (auto const& c : cases) {
        WriteBytes(path, c.text);
        std::string const where =
            "[" + std::string(c.section) + "] " + std::string(c.key) + " in '" + std::string(c.text) + "'";
        EXPECT_EQ(ProfileFile(path).ReadText(c.section, c.key, "<default>"), c.expected) << where;
        // Find works on text, so the bytes are decoded first, as the Windows-1252 case needs. If
        // the two lookups disagreed, a write could change one line while reads took the value from
        // another.
        auto const located = profile_text::Find(DecodeFileText(ReadBytes(path)), c.section, c.key);
        // value_or gives a failed lookup the same mark that ReadText returns, so one expected
        // value serves both checks.
        EXPECT_EQ(located.value_or("<default>"), c.expected) << where;
    }
}

// What is not a plain file reads as missing, at once: a folder, and a pipe no one writes to.
TEST(ProfileFile, ReadsOfWhatIsNotAFileGiveTheDefault) {
    TempDir tmp;
    std::filesystem::create_directory(tmp / "folder.ini");
    // Opening a pipe for reading normally blocks until someone opens it for writing. A reader that
    // simply opened the path would hang the test here.
    ASSERT_EQ(::mkfifo((tmp / "pipe.ini").c_str(), 0600), 0);
    for (auto const* name : {"folder.ini", "pipe.ini"}) {
        EXPECT_EQ(ProfileFile(tmp / name).ReadText("A", "Key", "<default>"), "<default>") << name;
        // exists() must be false although the path is there: it tells whether there is a plain
        // file to read.
        EXPECT_FALSE(ProfileReader(tmp / name).exists()) << name;
    }
}

} // namespace
} // namespace postrix
