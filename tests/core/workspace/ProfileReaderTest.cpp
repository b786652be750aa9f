#include "core/workspace/ProfileReader.h"
#include "core/workspace/ProfileFile.h"

#include "core/FileBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace postrix {
namespace {

// The one-read lookup on the odd shapes a hand-edited file takes.
TEST(ProfileReader, ReadsTheShapesOfHandEditedFiles) {
    test::TempDir tmp;
    auto const file = tmp / "probe.ini";
    std::string const text = "key=before any section\r\n"
                             "[Settings]\r\n"
                             "  Key  =  \"quoted value\"  \r\n"
                             "key=second of the same key\r\n"
                             "Num=0x1F\r\n"
                             "Bad=12abc\r\n"
                             "Flag=2\r\n"
                             "novalue\r\n"
                             "Empty=\r\n"
                             "Eq=a=b\r\n"
                             "Long=" +
                             std::string(1500, 'y') +
                             "\r\n"
                             "[other]\r\n"
                             "key=other section\r\n"
                             "[SETTINGS]\r\n"
                             "late=in a repeated section\r\n";
    test::WriteBytes(file, text);
    ProfileReader const at_once(file);
    ASSERT_TRUE(at_once.exists());
    struct Case {
        const char* section;
        const char* key;
        std::string text; // "<def>" when the key is not found
        int number;       // -7 when not found or not a number
        bool flag;        // false (the default) when not found or not a number
    };
    for (auto const& c : std::vector<Case>{
             {"settings", "KEY", "quoted value", -7, false}, // sections and keys without regard to case
             {"Settings", "num", "0x1F", 31, true},
             {"Settings", "Bad", "12abc", -7, false},
             {"Settings", "Flag", "2", 2, true},
             {"Settings", "novalue", "<def>", -7, false}, // a line without "=" is no key
             {"Settings", "Empty", "", -7, false},
             {"Settings", "Eq", "a=b", -7, false}, // the value starts after the first "="
             {"Settings", "Long", std::string(1023, 'y'), -7, false},
             {"OTHER", "key", "other section", -7, false},
             {"Settings", "late", "<def>", -7, false}, // only the first section of a name counts
             {"", "key", "<def>", -7, false},
             {"missing", "key", "<def>", -7, false},
         }) {
        EXPECT_EQ(at_once.ReadText(c.section, c.key, "<def>"), c.text) << c.section << "/" << c.key;
        EXPECT_EQ(at_once.ReadNumber(c.section, c.key, -7), c.number) << c.section << "/" << c.key;
        EXPECT_EQ(at_once.ReadFlag(c.section, c.key, false), c.flag) << c.section << "/" << c.key;
    }
    // ProfileFile's reads are the same lookup.
    EXPECT_EQ(ProfileFile(file).ReadText("Settings", "Eq", ""), "a=b");

    ProfileReader const missing(tmp / "none.ini");
    EXPECT_FALSE(missing.exists());
    EXPECT_EQ(missing.ReadText("a", "b", "def"), "def");
    EXPECT_FALSE(std::filesystem::exists(tmp / "none.ini"));
}

} // namespace
} // namespace postrix
