// The secure mail settings: stored only once used, the SMTP password in the per-user secret store alone, and
// the transport the mail channel builds from them.
#include "core/submit/MailChannel.h"
#include "core/workspace/FileSecretStore.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/Settings.h"

#include "core/FileBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace postrix {
namespace {

using Lines = std::vector<std::string>;

class SecureMailSettings : public testing::Test {
protected:
    SecureMailSettings() : secrets_(user_.path() / "secrets.dat"), store_(root_.path(), secrets_) {}

    Lines Keys() const {
        Lines keys;
        for (const std::string& line : LoadLineList(root_ / "settings.dat")) {
            keys.push_back(line.substr(0, line.find('=')));
        }
        return keys;
    }

    test::TempDir root_;
    test::TempDir user_;
    FileSecretStore secrets_;
    SettingsStore store_;
};

TEST_F(SecureMailSettings, WrittenOnlyOnceUsedAndThePasswordNeverInTheWorkspace) {
    Settings s;
    store_.SaveSettings(s);
    Lines const plain = Keys();
    EXPECT_EQ(std::count(plain.begin(), plain.end(), "SMTPSECURITY"), 0);
    EXPECT_EQ(std::count(plain.begin(), plain.end(), "CAFILE"), 0);
    // No SMTP password and none to clear: the secret store holds none.
    EXPECT_FALSE(secrets_.Read(store_.SmtpSecretKey()).has_value());

    s.SMTPSECURITY = "starttls";
    s.SMTPUSER = "jo@example.com";
    s.SMTPPASSWORD = "m@il pass";
    s.CAFILE = "/etc/company-ca.pem";
    store_.SaveSettings(s);
    Lines const secure = LoadLineList(root_ / "settings.dat");
    Lines const tail(secure.end() - 3, secure.end());
    EXPECT_EQ(tail,
              (Lines{"SMTPSECURITY=starttls", "SMTPUSER=jo@example.com", "CAFILE=/etc/company-ca.pem"}));
    EXPECT_EQ(test::ReadBytes(root_ / "settings.dat").find("m@il"), std::string::npos);
    EXPECT_EQ(test::ReadBytes(secrets_.file()).find("m@il"), std::string::npos);
    EXPECT_EQ(store_.SmtpSecretKey(), "SMTPPASSWORD#" + store_.WorkspaceId());
    EXPECT_EQ(secrets_.Read(store_.SmtpSecretKey()), "m@il pass");
    // The proxy password has its own entry.
    EXPECT_EQ(store_.LoadSettings().PROXYPASSWORD, "");
    Settings loaded = store_.LoadSettings();
    EXPECT_EQ(loaded, s);

    // Back to the defaults: the keys stay, cleared, and the password goes from the store.
    store_.SaveSettings(Settings{});
    loaded = store_.LoadSettings();
    EXPECT_EQ(loaded, Settings{});
    EXPECT_FALSE(secrets_.Read("SMTPPASSWORD#" + store_.WorkspaceId()).has_value());
}

TEST(SmtpTransport, ComesFromTheSettingsAndRefusesAnUnknownSecurity) {
    Settings s;
    MailTransport transport;
    EXPECT_EQ(SmtpTransportFrom(s, transport), "");
    EXPECT_EQ(transport.security, MailSecurity::None);
    EXPECT_EQ(transport.user, "");

    s.SMTPSECURITY = "TLS";
    s.SMTPUSER = "jo";
    s.SMTPPASSWORD = "pw";
    s.CAFILE = "/ca.pem";
    EXPECT_EQ(SmtpTransportFrom(s, transport), "");
    EXPECT_EQ(transport.security, MailSecurity::Tls);
    EXPECT_EQ(transport.user, "jo");
    EXPECT_EQ(transport.password, "pw");
    EXPECT_EQ(transport.ca_file, "/ca.pem");

    s.SMTPSECURITY = "ssl";
    EXPECT_EQ(SmtpTransportFrom(s, transport),
              "Unknown SMTP security \"ssl\": none, starttls or tls expected");
}

} // namespace
} // namespace postrix
