// A site's choice of FTP over TLS: off for site files without the key, kept by a save, and cleared again.
#include "core/sites/SiteLibrary.h"
#include "core/workspace/ProfileFile.h"

#include "core/FileBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace postrix {
namespace {

class SiteFtpTls : public testing::Test {
protected:
    SiteFtpTls() : gwide_(root_.path()) { gwide_.CreateDirectories(); }

    // Reads the key from the file itself, not from the engine; the fallback "absent" tells a key
    // that was never written from one stored as 0.
    std::string Stored() const {
        return ProfileFile(gwide_.SitesDir() / "Files.ini").ReadText("SETTINGS", "FTP_TLS", "absent");
    }

    test::TempDir root_;
    TGWide gwide_;
    SiteLibrary library_{gwide_};
    SiteDefinition site_;
};

TEST_F(SiteFtpTls, OptInPerSiteAndSavedOnlyOnceUsed) {
    test::WriteBytes(gwide_.SitesDir() / "Files.ini",
                     "[SETTINGS]\r\nUSE_FTP_UPLOAD=1\r\nFTP_SERVER=ftp.x\r\n");
    site_ = library_.LoadSite("Files");
    EXPECT_FALSE(site_.FTP_TLS);
    library_.SaveSite(site_);
    EXPECT_EQ(Stored(), "absent");

    site_.FTP_TLS = true;
    library_.SaveSite(site_);
    EXPECT_EQ(Stored(), "1");
    site_ = library_.LoadSite("Files");
    EXPECT_TRUE(site_.FTP_TLS);

    site_.FTP_TLS = false;
    library_.SaveSite(site_);
    EXPECT_EQ(Stored(), "0");
    site_ = library_.LoadSite("Files");
    EXPECT_FALSE(site_.FTP_TLS);
}

} // namespace
} // namespace postrix
