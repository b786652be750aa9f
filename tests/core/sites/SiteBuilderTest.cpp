#include "core/sites/SiteBuilder.h"

#include "core/ports/Messages.h"
#include "core/workspace/ProfileFile.h"

#include "core/FileBytes.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace postrix {
namespace {

using test::TempDir;
using test::WriteBytes;

// A builder over a library of "Alpha" and "Simtel", counting the rebuilds it asks for.
class SiteBuilderTest : public testing::Test {
protected:
    SiteBuilderTest()
        : gwide_(root_.path()), library_(gwide_),
          builder_(library_, prompts_, simtel_password_, [this] { ++rebuilds_; }) {
        gwide_.CreateDirectories();
        WriteBytes(gwide_.SitesDir() / "Sites.dat", "Alpha\r\nSimtel\r\n");
        WriteBytes(gwide_.SitesDir() / "Alpha.ini", "[SETTINGS]\r\nFTP_SERVER=ftp.alpha\r\n");
        WriteBytes(gwide_.SitesDir() / "Simtel.ini", "[SETTINGS]\r\nLOGIN_PASSWORD=stored-pw\r\n");
        library_.LoadSiteLists();
    }

    std::string Stored(const std::string& site, const char* key) const {
        return ProfileFile(gwide_.SitesDir() / (site + ".ini")).ReadText("SETTINGS", key, "none");
    }

    TempDir root_;
    TGWide gwide_;
    test::ScriptedPrompts prompts_;
    SiteLibrary library_;
    std::string simtel_password_ = "kept-pw";
    int rebuilds_ = 0;
    SiteBuilder builder_;
};

TEST_F(SiteBuilderTest, SelectingDropsEditsAndSavingWritesThemAndRebuilds) {
    builder_.Select("Alpha");
    builder_.site().FTP_SERVER = "ftp.edited";
    builder_.Edited();
    ASSERT_TRUE(builder_.changed());

    builder_.Select("Alpha");
    EXPECT_FALSE(builder_.changed());
    EXPECT_EQ(builder_.site().FTP_SERVER, "ftp.alpha");

    builder_.site().FTP_SERVER = "ftp.edited";
    builder_.Edited();
    builder_.Save();
    EXPECT_FALSE(builder_.changed());
    EXPECT_EQ(Stored("Alpha", "FTP_SERVER"), "ftp.edited");
    EXPECT_EQ(rebuilds_, 1);
    EXPECT_TRUE(prompts_.log.empty());
}

TEST_F(SiteBuilderTest, SavingWithNoSiteShownDoesNothing) {
    builder_.MarkChanged();
    builder_.Save();
    EXPECT_TRUE(builder_.changed());
    EXPECT_EQ(rebuilds_, 0);
    EXPECT_FALSE(std::filesystem::exists(gwide_.SitesDir() / ".ini"));
}

TEST_F(SiteBuilderTest, AnEditOfTheSimtelSiteKeepsItsPasswordAsTheSimtelOne) {
    struct Case {
        const char* site;
        const char* kept; // the Simtel password after the edit
    };
    for (auto const& c : {Case{"Alpha", "kept-pw"}, Case{"Simtel", "typed-pw"}}) {
        simtel_password_ = "kept-pw";
        builder_.Select(c.site);
        builder_.site().LOGIN_PASSWORD = "typed-pw";
        builder_.Edited();
        EXPECT_EQ(simtel_password_, c.kept) << c.site;
        EXPECT_TRUE(builder_.changed()) << c.site;
    }
}

TEST_F(SiteBuilderTest, NewAsksUntilANameIsAddedAndSavesTheClearedSite) {
    builder_.Select("Alpha");
    prompts_.names = {std::string("Alpha"), std::string("Beta")};

    ASSERT_TRUE(builder_.New());

    EXPECT_EQ(prompts_.log,
              (std::vector<std::string>{"name:New Site Name:",
                                        "error:SITE NAME DUPLICATE|" + std::string(msg::kSiteDuplicate) + "|",
                                        "name:New Site Name:"}));
    EXPECT_EQ(builder_.site().name, "Beta");
    EXPECT_TRUE(builder_.site().FTP_SERVER.empty());
    EXPECT_TRUE(builder_.changed());
    EXPECT_TRUE(std::filesystem::exists(gwide_.SitesDir() / "Beta.ini"));
    EXPECT_EQ(rebuilds_, 1);

    for (auto const& given_up : {std::optional<std::string>(), std::optional<std::string>("")}) {
        builder_.Select("Alpha");
        prompts_.names = {given_up};
        EXPECT_FALSE(builder_.New());
        EXPECT_EQ(builder_.site().name, "Alpha");
        EXPECT_FALSE(builder_.changed());
        EXPECT_EQ(rebuilds_, 1);
    }
}

TEST_F(SiteBuilderTest, DeleteAsksFirstAndShowsTheFirstSiteLeft) {
    builder_.Select("Simtel");
    builder_.MarkChanged();
    prompts_.answers = {Answer::No};
    builder_.Delete();
    EXPECT_EQ(builder_.site().name, "Simtel");
    EXPECT_TRUE(builder_.changed());
    EXPECT_EQ(rebuilds_, 0);

    prompts_.answers = {Answer::Yes};
    builder_.Delete();
    EXPECT_EQ(builder_.site().name, "Alpha");
    EXPECT_EQ(builder_.lists().SiteList(), (std::vector<std::string>{"Alpha"}));
    EXPECT_FALSE(std::filesystem::exists(gwide_.SitesDir() / "Simtel.ini"));
    EXPECT_FALSE(builder_.changed());
    EXPECT_EQ(rebuilds_, 1);
}

TEST_F(SiteBuilderTest, TheAddedTextFileGoesIntoAZipFileOnlyWhenTheSiteHasOne) {
    struct Case {
        bool zip;
        Placement clicked, placed;
    };
    for (auto const& c : {Case{true, Placement::IncludeInZip, Placement::IncludeInZip},
                          Case{true, Placement::Both, Placement::Both},
                          Case{false, Placement::IncludeInZip, Placement::AddToUpload},
                          Case{false, Placement::Both, Placement::AddToUpload}}) {
        builder_.Select("Alpha");
        builder_.site().USE_ZIP_FILE = c.zip;
        EXPECT_EQ(builder_.PlaceAddedText(c.clicked), c.placed);
        EXPECT_EQ(builder_.site().placement, c.placed);
        EXPECT_TRUE(builder_.changed());
    }

    for (bool const zip : {true, false}) {
        builder_.Select("Alpha");
        builder_.site().placement = Placement::Both;
        builder_.site().USE_ZIP_FILE = zip;
        builder_.ZipChoiceChanged();
        EXPECT_EQ(builder_.site().placement, zip ? Placement::Both : Placement::AddToUpload) << zip;
        EXPECT_TRUE(builder_.changed()) << zip;
    }
}

} // namespace
} // namespace postrix
