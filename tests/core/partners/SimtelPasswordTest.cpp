#include "core/partners/SimtelPassword.h"
#include "core/workspace/ProfileFile.h"

#include "core/FileBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace postrix {
namespace {

TEST(SimtelPassword, LoadsFromEitherSiteAndStoresIntoBoth) {
    test::TempDir root;
    TGWide gwide(root.path());
    gwide.CreateDirectories();
    auto const simtel = gwide.SitesDir() / "Simtel.ini";
    auto const simtel16 = gwide.SitesDir() / "Simtel 16bit.ini";

    EXPECT_EQ(LoadSimtelPassword(gwide), "");
    test::WriteBytes(simtel16, "[SETTINGS]\r\nFTP_SERVER=ftp.example.org\r\nLOGIN_PASSWORD=from16\r\n");
    EXPECT_EQ(LoadSimtelPassword(gwide), "from16");
    // With both files holding a password, Simtel.ini wins over the 16-bit one.
    test::WriteBytes(simtel, "[SETTINGS]\r\nLOGIN_PASSWORD=from32\r\n");
    EXPECT_EQ(LoadSimtelPassword(gwide), "from32");

    StoreSimtelPassword(gwide, "new pw");
    EXPECT_EQ(ProfileFile(simtel).ReadText("SETTINGS", "LOGIN_PASSWORD", ""), "new pw");
    EXPECT_EQ(ProfileFile(simtel16).ReadText("SETTINGS", "LOGIN_PASSWORD", ""), "new pw");
    // Storing replaces one key and leaves the rest of the section alone.
    EXPECT_EQ(ProfileFile(simtel16).ReadText("SETTINGS", "FTP_SERVER", ""), "ftp.example.org");

    StoreSimtelPassword(gwide, ""); // an empty password is stored too
    // The default "?" would show up if the key were missing, so "" proves an empty value was
    // written.
    EXPECT_EQ(ProfileFile(simtel).ReadText("SETTINGS", "LOGIN_PASSWORD", "?"), "");

    EXPECT_TRUE(IsSimtelSite("Simtel"));
    EXPECT_TRUE(IsSimtelSite("Simtel 16bit"));
    EXPECT_FALSE(IsSimtelSite("simtel"));
}

TEST(SimtelPassword, StoringWhatIsThereAlreadyWritesNothing) {
    test::TempDir root;
    TGWide gwide(root.path());
    gwide.CreateDirectories();
    auto const simtel = gwide.SitesDir() / "Simtel.ini";
    auto const simtel16 = gwide.SitesDir() / "Simtel 16bit.ini";

    // A library without the Simtel sites gains no file for an empty password.
    StoreSimtelPassword(gwide, "");
    EXPECT_FALSE(std::filesystem::exists(simtel));
    EXPECT_FALSE(std::filesystem::exists(simtel16));

    // The same password again leaves the file's bytes alone; another one is written.
    test::WriteBytes(simtel, "[SETTINGS]\r\nLOGIN_PASSWORD=pw\r\n");
    std::filesystem::last_write_time(simtel,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
    auto const stamp = std::filesystem::last_write_time(simtel);
    StoreSimtelPassword(gwide, "pw");
    EXPECT_EQ(std::filesystem::last_write_time(simtel), stamp);
    EXPECT_EQ(ProfileFile(simtel16).ReadText("SETTINGS", "LOGIN_PASSWORD", ""), "pw"); // the other one made
    StoreSimtelPassword(gwide, "");
    EXPECT_EQ(ProfileFile(simtel).ReadText("SETTINGS", "LOGIN_PASSWORD", "?"), "");
    EXPECT_EQ(ProfileFile(simtel16).ReadText("SETTINGS", "LOGIN_PASSWORD", "?"), "");
}

TEST(SimtelPassword, LowerCaseFileOfAnOlderWorkspaceIsUsed) {
    test::TempDir root;
    TGWide gwide(root.path());
    gwide.CreateDirectories();
    test::WriteBytes(gwide.SitesDir() / "simtel.ini", "[SETTINGS]\r\nLOGIN_PASSWORD=old\r\n");
    EXPECT_EQ(LoadSimtelPassword(gwide), "old");
    StoreSimtelPassword(gwide, "newer");
    EXPECT_EQ(ProfileFile(gwide.SitesDir() / "simtel.ini").ReadText("SETTINGS", "LOGIN_PASSWORD", ""),
              "newer");
    // The existing lower-case file is updated in place; no second file appears beside it.
    EXPECT_FALSE(std::filesystem::exists(gwide.SitesDir() / "Simtel.ini"));
}

} // namespace
} // namespace postrix
