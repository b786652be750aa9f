// The HTTP channel posting to an https form whose certificate comes from an authority the user added: the
// CA file from the settings reaches the transport.
#include "core/submit/HttpChannel.h"

#include "core/net/CurlHttpClient.h"

#include "support/ScriptedPrompts.h"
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
    test::ScriptedPrompts prompts;
    TEngBuild engine{gwide, prompts};
    AppRecord app;
    std::string app_name = "My Tool";
    CompanyRecord company;
    std::string company_name = "Acme";
    engine.sources.app = &app;
    engine.sources.app_name = &app_name;
    engine.sources.company = &company;
    engine.sources.company_name = &company_name;
    engine.site.name = "Secure Site";
    engine.site.USE_HTTP_POST = true;
    engine.site.HTTP_NEW_SCRIPT_URL = "https://" + server.Address() + "/submit.php";
    engine.site.script(ScriptKind::HTTP_NEW) = "name=%APPNAME%";
    Settings settings;
    CurlHttpClient client;
    std::atomic<bool> skip{false};
    std::atomic<bool> cancel{false};
    std::vector<std::string> log;
    std::vector<std::string> reply;
    HttpChannel channel(engine, client, settings, skip, cancel,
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
