#include "core/publish/ManifestText.h"

#include <gtest/gtest.h>

#include <array>

namespace postrix {
namespace {

TEST(ManifestText, YamlScalarsEscapeEverythingAReaderWouldChange) {
    struct Case {
        std::string_view value, quoted;
    };
    std::array<Case, 12> const cases = {{
        {"", R"("")"},
        {"plain", R"("plain")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\Tools\)", R"("C:\\Tools\\")"},
        {"key: value # not a comment", R"("key: value # not a comment")"},
        {"two\nlines\r\n", R"("two\nlines\r\n")"},
        {"tab\there", R"("tab\there")"},
        {std::string_view("nul\0bell\x07", 9), R"("nul\x00bell\x07")"},
        {"\x7f", R"("\x7F")"},
        {"next\xC2\x85line\xE2\x80\xA8sep\xE2\x80\xA9para", R"("next\Nline\Lsep\Ppara")"},
        {"\xEF\xBB\xBF"
         "bom",
         R"("\uFEFFbom")"},
        {"caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x93\xA6", "\"caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x93\xA6\""},
    }};
    for (const Case& c : cases) {
        EXPECT_EQ(YamlQuoted(c.value), c.quoted) << c.value;
    }
    // A byte that starts no character is replaced, so the file stays UTF-8.
    EXPECT_EQ(YamlQuoted("a\xFF"
                         "b\xC3"),
              "\"a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\"");
}

// Every well-formed character stays, at each edge of its length's range; a byte that starts none becomes
// U+FFFD and the reading goes on with the next byte.
TEST(ManifestText, ValidUtf8KeepsEveryCharacterAndReplacesEveryBrokenByte) {
    constexpr std::string_view kBad = "\xEF\xBF\xBD";
    struct Case {
        std::string_view text;
        std::string expected;
    };
    std::array<Case, 12> const cases = {{
        {"\xC2\x80 \xDF\xBF", "\xC2\x80 \xDF\xBF"},
        {"\xE0\xA0\x80 \xE0\xA4\x85 \xEF\xBF\xBF", "\xE0\xA0\x80 \xE0\xA4\x85 \xEF\xBF\xBF"},
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", "\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF"},
        {"\xC0\x80", std::string(kBad) + std::string(kBad)},
        {"\xE0\x80\x80", std::string(kBad) + std::string(kBad) + std::string(kBad)},
        {"\xED\xA0\x80", std::string(kBad) + std::string(kBad) + std::string(kBad)},
        {"\xF0\x80\x80\x80", std::string(kBad) + std::string(kBad) + std::string(kBad) + std::string(kBad)},
        {"\xF4\x90\x80\x80", std::string(kBad) + std::string(kBad) + std::string(kBad) + std::string(kBad)},
        {"\xF5\x80", std::string(kBad) + std::string(kBad)},
        {"a\xE2\x82", "a" + std::string(kBad) + std::string(kBad)},
        {"\xE2\x82"
         "b",
         std::string(kBad) + std::string(kBad) + "b"},
    }};
    for (const Case& c : cases) {
        EXPECT_EQ(ValidUtf8(c.text), c.expected) << c.text;
    }
}

TEST(ManifestText, PowerShellLiteralsHaveOnlyDoubledQuotesAndNoLineBreaks) {
    struct Case {
        std::string_view value, literal;
    };
    std::array<Case, 7> const cases = {{
        {"", "''"},
        {"$(Remove-Item C:\\) `whoami` $env:PATH", "'$(Remove-Item C:\\) `whoami` $env:PATH'"},
        {"'; Remove-Item -Recurse C:\\; '", "'''; Remove-Item -Recurse C:\\; '''"},
        {"it\xE2\x80\x99s \xE2\x80\x98quoted\xE2\x80\x99",
         "'it\xE2\x80\x99\xE2\x80\x99s \xE2\x80\x98\xE2\x80\x98quoted\xE2\x80\x99\xE2\x80\x99'"},
        {"\xE2\x80\x9A\xE2\x80\x9B", "'\xE2\x80\x9A\xE2\x80\x9A\xE2\x80\x9B\xE2\x80\x9B'"},
        {"one\r\ntwo\nthree\xE2\x80\xA8"
         "four",
         "'one  two three four'"},
        {"\"double\" stays", "'\"double\" stays'"},
    }};
    for (const Case& c : cases) {
        EXPECT_EQ(PowerShellQuoted(c.value), c.literal) << c.value;
    }
}

TEST(ManifestText, XmlTextDropsWhatXmlCannotHoldAndKeepsTheRest) {
    EXPECT_EQ(XmlText(std::string_view("a\0b\x01\x1f"
                                       "c\td\ne\rf\r\ng",
                                       15)),
              "abc\td\ne\nf\ng");
    EXPECT_EQ(XmlText("<&>\"'"), "<&>\"'") << "the XML writer escapes these";
    EXPECT_EQ(XmlText("x\xEF\xBF\xBEy\xEF\xBF\xBFz"), "xyz");
    EXPECT_EQ(XmlText("\xC3"), "\xEF\xBF\xBD");
}

TEST(ManifestText, LineBreaksOfEveryKindAreFound) {
    for (std::string_view text : {"a\nb", "a\rb",
                                  "a\xC2\x85"
                                  "b",
                                  "a\xE2\x80\xA8"
                                  "b",
                                  "a\xE2\x80\xA9"
                                  "b"}) {
        EXPECT_TRUE(HasLineBreak(text)) << text;
        EXPECT_FALSE(HasLineBreak(SingleLine(text))) << text;
    }
    EXPECT_FALSE(HasLineBreak("a\tb c"));
}

} // namespace
} // namespace postrix
