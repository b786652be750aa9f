#include "core/workspace/LineFile.h"
#include "core/workspace/FileErrors.h"

#include "core/FileBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace postrix {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Lines = std::vector<std::string>;

TEST(LineFile, LoadSplitsAtEveryKindOfLineBreak) {
    TempDir tmp;
    auto const path = tmp / "list.dat";

    struct Case {
        std::string_view bytes;
        Lines expected;
    };
    // CR LF counts as one break but LF CR as two. In "a\r\r\nb" the first CR ends "a" and the CR
    // LF after it ends an empty line. A break at the very end opens no further line, so "a\r\nb"
    // and "a\r\nb\r\n" load alike. Blanks around a line are kept.
    std::vector<Case> const cases{
        {"", {}},
        {"one", {"one"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {" padded \t\r\n", {" padded \t"}},
    };
    for (auto const& c : cases) {
        WriteBytes(path, c.bytes);
        EXPECT_EQ(LoadLineList(path), c.expected) << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(LineFile, LoadingAMissingFileFails) {
    TempDir tmp;
    EXPECT_THROW(LoadLineList(tmp / "absent.dat"), ReadError);
}

TEST(LineFile, SaveEndsEveryLineWithCrLfAndReplacesTheFile) {
    TempDir tmp;
    auto const path = tmp / "list.dat";
    // The old content is longer than the new, so bytes left over from it would show.
    WriteBytes(path, "old content that is longer than the new one\n");

    SaveLineList(path, {"first", "", "  third  "});
    EXPECT_EQ(ReadBytes(path), "first\r\n\r\n  third  \r\n");
    EXPECT_EQ(LoadLineList(path), (Lines{"first", "", "  third  "}));

    // An empty list gives a file of zero bytes; it neither deletes the file nor writes a lone line
    // break.
    SaveLineList(path, {});
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(ReadBytes(path), "");
    EXPECT_EQ(LoadLineList(path), Lines{});

    auto const fresh = tmp / "fresh.dat";
    SaveLineList(fresh, {});
    EXPECT_TRUE(std::filesystem::exists(fresh));
    EXPECT_EQ(std::filesystem::file_size(fresh), 0u);
}

} // namespace
} // namespace postrix
