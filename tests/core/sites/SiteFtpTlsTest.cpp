// A site's choice of FTP over TLS: off for site files without the key, kept by a save, and cleared again.
#include "core/sites/EngineBuilder.h"
#include "core/workspace/ProfileFile.h"

#include "core/FileBytes.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace postrix {
namespace {

class SiteFtpTls : public testing::Test {
protected:
    SiteFtpTls() : gwide_(root_.path()), engine_(gwide_, prompts_) { gwide_.CreateDirectories(); }

    std::string Stored() const {
        return ProfileFile(gwide_.SitesDir() / "Files.ini").ReadText("SETTINGS", "FTP_TLS", "absent");
    }

    test::TempDir root_;
    TGWide gwide_;
    test::ScriptedPrompts prompts_;
    TEngBuild engine_;
};

TEST_F(SiteFtpTls, OptInPerSiteAndSavedOnlyOnceUsed) {
    test::WriteBytes(gwide_.SitesDir() / "Files.ini",
                     "[SETTINGS]\r\nUSE_FTP_UPLOAD=1\r\nFTP_SERVER=ftp.x\r\n");
    engine_.LoadSite("Files");
    EXPECT_FALSE(engine_.site.FTP_TLS);
    engine_.SaveSite();
    EXPECT_EQ(Stored(), "absent");

    engine_.site.FTP_TLS = true;
    engine_.SaveSite();
    EXPECT_EQ(Stored(), "1");
    engine_.LoadSite("Files");
    EXPECT_TRUE(engine_.site.FTP_TLS);

    engine_.site.FTP_TLS = false;
    engine_.SaveSite();
    EXPECT_EQ(Stored(), "0");
    engine_.LoadSite("Files");
    EXPECT_FALSE(engine_.site.FTP_TLS);
}

} // namespace
} // namespace postrix
