#include "core/workspace/SettingChecks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace postrix {
namespace {

TEST(SettingChecks, EachKeyTakesWhatTheDialogTakes) {
    struct Case {
        const char* key;
        const char* text;
        std::function<bool(const Settings&)> holds; // nullptr: refused
    };
    for (auto const& c : std::initializer_list<Case>{
             {"SMTP", "mail.example:587", [](const Settings& s) { return s.SMTP == "mail.example:587"; }},
             {"NAME", "Ann \xC3\x85str\xC3\xB6m",
              [](const Settings& s) { return s.NAME == "Ann \xC3\x85str\xC3\xB6m"; }},
             {"EMAIL", "a@b.example\r\nBcc: x", nullptr},
             {"PORT", " 08080 ", [](const Settings& s) { return s.PORT == "8080"; }},
             {"PORT", "0", nullptr},
             {"PORT", "65536", nullptr},
             {"FTPRetries", "0", [](const Settings& s) { return s.FTPRetries == 0; }},
             {"FTPRetries", "50", [](const Settings& s) { return s.FTPRetries == 50; }},
             {"FTPRetries", "51", nullptr},
             {"FTPRetries", "-1", nullptr},
             {"HTTPTimeOut", "9", nullptr},
             {"HTTPTimeOut", "10", [](const Settings& s) { return s.HTTPTimeOut == 10; }},
             {"HTTPTimeOut", "60", [](const Settings& s) { return s.HTTPTimeOut == 60; }},
             {"HTTPTimeOut", "61", nullptr},
             {"HTTPTimeOut", "30s", nullptr},
             {"HTTPTimeOut", "", nullptr},
             {"ParallelSites", "16", [](const Settings& s) { return s.ParallelSites == 16; }},
             {"ParallelSites", "17", nullptr},
             {"ParallelSites", "0", nullptr},
             {"HostGapMs", "60000", [](const Settings& s) { return s.HostGapMs == 60000; }},
             {"HostGapMs", "60001", nullptr},
             {"UpdateLimitMB", "0", nullptr},
             {"ShowHints", "no", [](const Settings& s) { return !s.ShowHints; }},
             {"ResetToNoPost", "false", [](const Settings& s) { return !s.ResetToNoPost; }},
             {"FTPPassiveMode", "TRUE", [](const Settings& s) { return s.FTPPassiveMode; }},
             {"FTPPassiveMode", "1", [](const Settings& s) { return s.FTPPassiveMode; }},
             {"FTPPassiveMode", "2", nullptr},
             {"UseGridLines", "yes", [](const Settings& s) { return s.UseGridLines; }},
             {"SMTPSECURITY", "STARTTLS", [](const Settings& s) { return s.SMTPSECURITY == "starttls"; }},
             {"SMTPSECURITY", "ssl", nullptr},
             {"SMTPSECURITY", "", nullptr},
             {"PROXYPASSWORD", "secret", nullptr},
             {"SMTPPASSWORD", "secret", nullptr},
             {"LastAppLoaded", "Zip Tool", nullptr},
             {"WorkspaceId", "0123", nullptr},
             {"smtp", "mail.example", nullptr},
         }) {
        Settings settings;
        auto const refusal = SetSettingText(settings, c.key, c.text);
        if (c.holds == nullptr) {
            EXPECT_TRUE(refusal.has_value()) << c.key << "=" << c.text;
            EXPECT_EQ(settings, Settings{}) << c.key << "=" << c.text;
        } else {
            EXPECT_EQ(refusal.value_or(""), "") << c.key << "=" << c.text;
            EXPECT_TRUE(c.holds(settings)) << c.key << "=" << c.text;
        }
    }
}

TEST(SettingChecks, ThePasswordsAreSentToTheSecretStore) {
    for (auto const* key : {"PROXYPASSWORD", "SMTPPASSWORD"}) {
        Settings settings;
        EXPECT_NE(SetSettingText(settings, key, "x").value_or("").find("secret store"), std::string::npos)
            << key;
    }
}

TEST(SettingChecks, AnSmtpLogOnNeedsStartTlsOrTls) {
    struct Case {
        const char *user, *security;
        bool lacks;
    };
    for (auto const& c : {Case{"", "none", false}, Case{"ann", "none", true}, Case{"ann", "", true},
                          Case{"ann", "NONE", true}, Case{"ann", "starttls", false},
                          Case{"ann", "tls", false}, Case{"ann", "ssl", false}}) {
        Settings settings;
        settings.SMTPUSER = c.user;
        settings.SMTPSECURITY = c.security;
        EXPECT_EQ(SmtpLogonLacksTls(settings), c.lacks) << c.user << "/" << c.security;
    }
}

} // namespace
} // namespace postrix
