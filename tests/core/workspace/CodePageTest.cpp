#include "core/workspace/CodePage.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/ProfileFile.h"

#include "core/FileBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

TEST(CodePage, DecodesWindows1252AndKeepsUtf8) {
    struct Case {
        std::string_view bytes, utf8;
    };
    // The choice is made for the text as a whole, not for each character. "\xC0\x80" is an
    // overlong form and so not UTF-8: 0xC0 becomes U+00C0, stored as C3 80, and 0x80 becomes the
    // euro sign, stored as E2 82 AC.
    constexpr std::array cases{
        Case{"plain ascii\r\n", "plain ascii\r\n"},
        Case{"caf\xE9", "caf\xC3\xA9"},                               // é
        Case{"\x80", "\xE2\x82\xAC"},                                 // €
        Case{"\x81", "\xC2\x81"},                                     // undefined byte kept as U+0081
        Case{"\x8D\x8F\x90\x9D", "\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"}, // the other undefined bytes
        Case{"\x9F", "\xC5\xB8"},                                     // Ÿ
        Case{"\xB1", "\xC2\xB1"},                                     // ±, the site-selection separator
        Case{"\xFF", "\xC3\xBF"},                                     // ÿ
        Case{"caf\xC3\xA9", "caf\xC3\xA9"},                           // already UTF-8
        Case{"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"}, // 日本
        // Not UTF-8 after all (overlong form, surrogate, beyond U+10FFFF, cut short): Windows-1252.
        Case{"\xC0\x80", "\xC3\x80\xE2\x82\xAC"},
        Case{"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        Case{"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
        Case{"ok \xC3", "ok \xC3\x83"},
    };
    for (auto const& c : cases) {
        // PrintToString escapes bytes that cannot be printed, so a failing case can be recognised
        // in the output.
        EXPECT_EQ(DecodeFileText(c.bytes), c.utf8) << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(CodePage, EncodesToWindows1252OnlyWhenEveryCharacterFits) {
    struct Case {
        std::string_view utf8, bytes;
    };
    // A file holding both encodings could not be decoded again, so one character that does not fit
    // decides for the whole text. U+0081 goes back to the byte 0x81, the reverse of how decoding
    // keeps undefined bytes.
    constexpr std::array cases{
        Case{"plain", "plain"}, Case{"caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80"}, Case{"\xC2\x81", "\x81"},
        // One character outside Windows-1252 keeps the whole text UTF-8, accents included.
        Case{"\xC5\x81\xC3\xB3\x64\xC5\xBA", "\xC5\x81\xC3\xB3\x64\xC5\xBA"}, // Łódź
        Case{"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},
        Case{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}, // an emoji, beyond the BMP
    };
    for (auto const& c : cases) {
        EXPECT_EQ(EncodeFileText(c.utf8), c.bytes) << testing::PrintToString(std::string(c.utf8));
    }
}

TEST(CodePage, EveryByteOfAnOldFileSurvivesTheRoundTrip) {
    std::string all_bytes;
    // Starts at 1, so the zero byte is not part of the round trip.
    for (int b = 1; b < 256; ++b) {
        all_bytes += static_cast<char>(b);
    }
    // 0x80 comes right after 0x7F, a continuation byte with no lead byte, so the string is not
    // UTF-8 and is decoded as Windows-1252. Each byte then gives one character, hence the length
    // of 255.
    std::string const utf8 = DecodeFileText(all_bytes);
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_EQ(Utf8Length(utf8), 255u);
    EXPECT_EQ(EncodeFileText(utf8), all_bytes);
}

TEST(CodePage, OldWorkspaceFileStaysByteIdenticalAfterAWrite) {
    TempDir tmp;
    auto const path = tmp / "Caf\xC3\xA9.dat";
    // The literal is split after \xB1 because a hex escape takes in as many hex digits as follow,
    // and the "b" would become part of it.
    std::string const old_bytes = "[App]\r\n"
                                  "Name=Caf\xE9 \x80 \x81\r\n"
                                  "Sep=a\xB1"
                                  "b\r\n"
                                  "Version=1\r\n";
    WriteBytes(path, old_bytes);
    ProfileFile const ini(path);

    EXPECT_EQ(ini.ReadText("App", "Name", ""), "Caf\xC3\xA9 \xE2\x82\xAC \xC2\x81");
    EXPECT_EQ(ini.ReadText("App", "Sep", ""), "a\xC2\xB1"
                                              "b");

    ini.WriteText("App", "Version", "2");
    std::string expected = old_bytes;
    // 9 is the length of "Version=1". Building the expected bytes from the old ones makes a change
    // in another line fail the comparison.
    expected.replace(expected.find("Version=1"), 9, "Version=2");
    EXPECT_EQ(ReadBytes(path), expected);

    // A value outside Windows-1252 turns the file into UTF-8; nothing is lost or replaced by '?'.
    struct Case {
        std::string_view key, value;
    };
    constexpr std::array cases{
        Case{"City", "\xC5\x81\xC3\xB3\x64\xC5\xBA"}, // Łódź
        Case{"Land", "\xE6\x97\xA5\xE6\x9C\xAC"},     // 日本
    };
    // The first write turns the file into UTF-8, so the second has to read it as UTF-8. Both
    // values are checked after the loop, which also shows that the second write kept the first
    // value.
    for (auto const& c : cases) {
        ini.WriteText("App", c.key, c.value);
    }
    std::string const now = ReadBytes(path);
    EXPECT_TRUE(IsValidUtf8(now));
    EXPECT_EQ(now.find('?'), std::string::npos);
    for (auto const& c : cases) {
        EXPECT_EQ(ini.ReadText("App", c.key, ""), c.value) << c.key;
    }
    // These values were stored as single bytes before and are now in UTF-8, yet they must read the
    // same.
    EXPECT_EQ(ini.ReadText("App", "Name", ""), "Caf\xC3\xA9 \xE2\x82\xAC \xC2\x81");
    EXPECT_EQ(ini.ReadText("App", "Sep", ""), "a\xC2\xB1"
                                              "b");
}

TEST(CodePage, LineFilesDecodeAndReencodeTheSameWay) {
    TempDir tmp;
    auto const path = tmp / "Sites.dat";
    std::string const old_bytes = "Caf\xE9 Downloads\r\n\x80uro Soft\r\nplain\r\n";
    WriteBytes(path, old_bytes);

    auto const lines = LoadLineList(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Caf\xC3\xA9 Downloads");
    EXPECT_EQ(lines[1], "\xE2\x82\xACuro Soft");

    // Every character still fits Windows-1252, so saving unchanged lines must give back the old
    // bytes.
    SaveLineList(path, lines);
    EXPECT_EQ(ReadBytes(path), old_bytes);

    auto with_new = lines;
    with_new.push_back("\xE6\x97\xA5\xE6\x9C\xAC");
    SaveLineList(path, with_new);
    // The lines are compared rather than the bytes, because the added line switches the file to
    // UTF-8 and its accented lines are now stored differently.
    EXPECT_EQ(LoadLineList(path), with_new);
}

// Each text goes through a real file and comes back as it was, its first character included; a file that
// needs no mark is written without one, so older versions and other programs read it as before.
TEST(CodePage, AWrittenLineFileReadsBackAsWritten) {
    struct Case {
        std::string_view first_line, bytes;
    };
    constexpr std::array cases{
        Case{"\xEF\xBB\xBFSite", "\xEF\xBB\xBF\xEF\xBB\xBFSite\r\n"},                 // U+FEFF, then text
        Case{"\xEF\xBB\xBF", "\xEF\xBB\xBF\xEF\xBB\xBF\r\n"},                         // U+FEFF alone
        Case{"\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF\r\n"}, // two of them
        Case{"\xEF\xBB\xBF"
             "caf\xC3\xA9",
             "\xEF\xBB\xBF\xEF\xBB\xBF"
             "caf\xC3\xA9\r\n"},
        Case{"a\xEF\xBB\xBF", "a\xEF\xBB\xBF\r\n"},                               // U+FEFF not first: no mark
        Case{"\xC3\xAF\xC2\xBB\xC2\xBF!", "\xC3\xAF\xC2\xBB\xC2\xBF!\r\n"},       // "ï»¿!" stays UTF-8
        Case{"\xC5\x81\xC3\xB3\x64\xC5\xBA", "\xC5\x81\xC3\xB3\x64\xC5\xBA\r\n"}, // UTF-8, no mark
        Case{"caf\xC3\xA9", "caf\xE9\r\n"},                                       // Windows-1252, no mark
        Case{"", "\r\n"},
    };
    TempDir tmp;
    auto const path = tmp / "Sites.dat";
    for (auto const& c : cases) {
        std::vector<std::string> const lines{std::string(c.first_line), "second"};
        SaveLineList(path, lines);
        std::string const written = ReadBytes(path);
        EXPECT_EQ(written, std::string(c.bytes) + "second\r\n") << testing::PrintToString(lines[0]);
        EXPECT_EQ(LoadLineList(path), lines) << testing::PrintToString(lines[0]);
    }

    // A file another editor wrote with a mark before ordinary text still reads without it.
    WriteBytes(path, "\xEF\xBB\xBFSite\r\n");
    EXPECT_EQ(LoadLineList(path), std::vector<std::string>{"Site"});
}

} // namespace
} // namespace postrix
