// The FTP channel for a site that uploads over TLS: the site's choice and the user's extra CA file reach the
// transport, which logs on to a server that takes nothing in the clear.
#include "core/submit/FtpChannel.h"

#include "core/net/CurlFtpClient.h"

#include "support/TempDir.h"
#include "support/TlsServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <vector>

namespace postrix {
namespace {

using test::TlsServer;

TEST(FtpsChannel, SiteChoiceAndCaFileReachTheTransport) {
    test::TempDir root;
    TlsServer server(root / "server", "ftps");
    TGWide gwide{root.path()};
    gwide.CreateDirectories();
    ExpansionInputs inputs{.app_name = "My Tool", .company_name = "Acme"};
    AppRecord& app = inputs.app;
    SiteDefinition& site = inputs.site;
    app.localpath = (root / "tool.exe").string();
    app.filename = "tool10.exe";
    std::ofstream(app.localpath, std::ios::binary) << "MZ program bytes";
    site.name = "Secure FTP";
    site.USE_FTP_UPLOAD = true;
    site.FTP_SERVER = server.Address();
    site.LOGIN_NAME = TlsServer::kUser;
    site.LOGIN_PASSWORD = TlsServer::kPassword;
    Settings settings;
    settings.FTPPassiveMode = false; // see tls_servers.py
    settings.FTPRetries = 0;
    CurlFtpClient client;
    std::atomic<bool> skip{false};
    std::atomic<bool> cancel{false};
    std::vector<std::string> log;
    std::vector<std::string> list;
    FtpChannel channel{inputs,
                       gwide,
                       client,
                       settings,
                       skip,
                       cancel,
                       ChannelOutput{[&](std::string_view t) { log.emplace_back(t); }, nullptr, nullptr,
                                     nullptr,
                                     [&](std::string_view t) {
                                         list.emplace_back(t);
                                         // The log-on is what this test is about: the run stops there.
                                         if (t == "SERVER: 230 Login successful.") {
                                             cancel = true;
                                         }
                                     },
                                     nullptr}};
    std::string error;

    // The site left at plain FTP: this server turns the log-on away.
    EXPECT_FALSE(channel.UploadAttempt(error));
    site.FTP_TLS = true;
    skip = false;
    // The test authority is no system one: without the CA file the certificate does not verify.
    EXPECT_FALSE(channel.UploadAttempt(error));
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const std::string& line) {
        return line.find("SSL certificate problem") != std::string::npos;
    }));
    settings.CAFILE = test::TlsFixture("ca.pem").string();
    skip = false;
    log.clear();
    list.clear();
    channel.UploadAttempt(error);

    // Logged on over TLS with the certificate verified against the added authority.
    auto const listed = [&](std::string_view line) {
        return std::find(list.begin(), list.end(), line) != list.end();
    };
    EXPECT_TRUE(listed("CLIENT: AUTH TLS"));
    EXPECT_TRUE(listed("SERVER: 230 Login successful."));
    for (const std::string& line : list) {
        EXPECT_EQ(line.find(TlsServer::kPassword), std::string::npos) << line;
    }
    for (const std::string& line : log) {
        EXPECT_EQ(line.find(TlsServer::kPassword), std::string::npos) << line;
    }
}

} // namespace
} // namespace postrix
