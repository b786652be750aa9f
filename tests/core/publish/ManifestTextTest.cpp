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
