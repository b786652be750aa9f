// The HTTP channel posting to an https form whose certificate comes from an authority the user added: the
// CA file from the settings reaches the transport.
#include "core/submit/HttpChannel.h"
#include "core/workspace/GlobalWide.h"

#include "core/net/CurlHttpClient.h"

#include "support/TempDir.h"
#include "support/TlsServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace postrix {
namespace {

using test::TlsServer;

TEST(HttpsChannel, TheSettingsCaFileVerifiesTheSite) {
    test::TempDir root;
    TlsServer server(root / "server", "https");
    TGWide gwide{root.path()};
    ExpansionInputs inputs{.app_name = "My Tool", .company_name = "Acme"};
    SiteDefinition& site = inputs.site;
    site.name = "Secure Site";
    site.USE_HTTP_POST = true;
    site.HTTP_NEW_SCRIPT_URL = "https://" + server.Address() + "/submit.php";
    site.script(ScriptKind::HTTP_NEW) = "name=%APPNAME%";
    Settings settings;
    CurlHttpClient client;
    std::atomic<bool> skip{false};
    std::atomic<bool> cancel{false};
    std::vector<std::string> log;
    std::vector<std::string> reply;
    HttpChannel channel(inputs, client, settings, skip, cancel,
                        ChannelOutput{[&](std::string_view t) { log.emplace_back(t); }, nullptr, nullptr,
                                      nullptr, nullptr, nullptr});

    // The test authority is no system one: without the CA file the certificate does not verify.
    EXPECT_FALSE(channel.PostHttp(true, reply));
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.front().find("SSL certificate problem"), std::string::npos) << log.front();
    EXPECT_EQ(server.Log(), "");

    settings.CAFILE = test::TlsFixture("ca.pem").string();
    ASSERT_TRUE(channel.PostHttp(true, reply)) << log.back();
    EXPECT_EQ(reply, std::vector<std::string>{"thanks"});
    EXPECT_EQ(server.Log(), "POST /submit.php name=My%20Tool\n");
}

} // namespace
} // namespace postrix
