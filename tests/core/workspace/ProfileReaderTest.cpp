#include "workspace/ProfileReader.h"
#include "workspace/ProfileFile.h"

#include "core/FileBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace postrix {
namespace {

// The one-read lookup must answer exactly as the key-by-key reads do, on every odd shape of file.
TEST(ProfileReader, AnswersAsProfileFileDoes) {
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
    ProfileFile const one_by_one(file);
    ProfileReader const at_once(file);
    ASSERT_TRUE(at_once.exists());
    for (auto const& [section, key] :
         std::vector<std::pair<const char*, const char*>>{{"settings", "KEY"},
                                                          {"Settings", "num"},
                                                          {"Settings", "Bad"},
                                                          {"Settings", "Flag"},
                                                          {"Settings", "novalue"},
                                                          {"Settings", "Empty"},
                                                          {"Settings", "Eq"},
                                                          {"Settings", "Long"},
                                                          {"OTHER", "key"},
                                                          {"Settings", "late"},
                                                          {"", "key"},
                                                          {"missing", "key"}}) {
        EXPECT_EQ(at_once.ReadText(section, key, "<def>"), one_by_one.ReadText(section, key, "<def>"))
            << section << "/" << key;
        EXPECT_EQ(at_once.ReadNumber(section, key, -7), one_by_one.ReadNumber(section, key, -7))
            << section << "/" << key;
        EXPECT_EQ(at_once.ReadFlag(section, key, true), one_by_one.ReadFlag(section, key, true))
            << section << "/" << key;
    }
    EXPECT_EQ(at_once.ReadText("Settings", "key", ""), "quoted value");

    ProfileReader const missing(tmp / "none.ini");
    EXPECT_FALSE(missing.exists());
    EXPECT_EQ(missing.ReadText("a", "b", "def"), "def");
    EXPECT_FALSE(std::filesystem::exists(tmp / "none.ini"));
}

} // namespace
} // namespace postrix
