// The HTTP transport and the pre-flight check's address probes through a real tinyproxy with basic
// authentication, in front of the loopback server.
#include "core/net/CurlHttpClient.h"
#include "core/submit/Preflight.h"

#include "core/net/LoopbackHttpServer.h"
#include "core/net/TinyProxy.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace postrix {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::TinyProxy;

HttpClientRequest Through(const TinyProxy& proxy, std::string password, HttpMethod method, std::string url) {
    HttpClientRequest request;
    request.method = method;
    request.url = std::move(url);
    request.body = "a=1&b=x%20y\r\n";
    request.timeout_seconds = 10;
    request.proxy = proxy.As(std::move(password));
    return request;
}

TEST(HttpThroughTinyproxy, RightCredentialsReachTheServer) {
    TinyProxy const proxy;
    ASSERT_TRUE(proxy.Running());
    LoopbackHttpServer server({404, "no such form", 0ms});
    for (HttpMethod const method : {HttpMethod::Post, HttpMethod::Get}) {
        HttpClientResponse const response =
            CurlHttpClient().Send(Through(proxy, "right", method, server.Url("/add")));
        ASSERT_TRUE(response.ok) << response.error;
        EXPECT_EQ(response.status, 404);
        EXPECT_FALSE(response.from_proxy); // the site's own error, forwarded
        EXPECT_EQ(response.body, "no such form");
    }
    auto const requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].substr(requests[0].size() - 13), "a=1&b=x%20y\r\n");
}

// tinyproxy answers wrong credentials with 401 and closes on the unread POST body, so libcurl often
// reports a receive failure after reading that answer. The answer is what the user must see, every time.
TEST(HttpThroughTinyproxy, WrongCredentialsGiveTheProxysAnswer) {
    TinyProxy const proxy;
    ASSERT_TRUE(proxy.Running());
    LoopbackHttpServer server;
    for (int attempt = 0; attempt < 8; ++attempt) {
        HttpMethod const method = attempt == 0 ? HttpMethod::Get : HttpMethod::Post;
        HttpClientResponse const response =
            CurlHttpClient().Send(Through(proxy, "wrong", method, server.Url("/add")));
        EXPECT_TRUE(response.ok) << attempt << " " << response.error;
        EXPECT_EQ(response.status, 401) << attempt;
        EXPECT_FALSE(response.body.empty()) << attempt;
        EXPECT_TRUE(response.from_proxy) << attempt;
    }
    EXPECT_TRUE(server.Requests().empty());
}

// The pre-flight check probes the download address with the proxy of the settings, as the run posts.
TEST(PreflightThroughTinyproxy, TheDownloadAddressIsProbedThroughTheSettingsProxy) {
    TinyProxy const proxy;
    ASSERT_TRUE(proxy.Running());
    test::RefusingPort const closed;
    test::TempDir root;
    TGWide gwide{root.path()};
    gwide.CreateDirectories();
    RunInput input;
    input.app.localpath = (root / "tool.zip").string();
    std::ofstream(input.app.localpath) << "PK";
    struct Case {
        const char* name;
        std::string proxy, port, password;
        std::string problem;  // after the address; empty: none
        std::size_t requests; // that reached the server
        bool via_proxy;
    };
    std::string const port = std::to_string(proxy.Port());
    std::vector<Case> const cases = {
        {"through the proxy", "127.0.0.1", port, "right", "", 1, true},
        {"nothing listens on the proxy port", "127.0.0.1", std::to_string(closed.Port()), "right",
         " does not answer: ", 0, false},
        {"credentials the proxy refuses", "127.0.0.1", port, "wrong", " answers with status 401", 0, false},
        {"a name too short to be a proxy: no proxy", "abc", port, "right", "", 1, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server({200, "PK", 0ms});
        input.app.dl1_32 = server.Url("/tool.zip");
        input.settings.PROXY = c.proxy;
        input.settings.PORT = c.port;
        input.settings.PROXYUSERNAME = "user";
        input.settings.PROXYPASSWORD = c.password;
        CurlHttpClient http;
        PreflightReport const report = RunPreflight(gwide, input, http);

        if (c.problem.empty()) {
            EXPECT_TRUE(report.problems.empty()) << report.problems.front().problem;
        } else {
            ASSERT_EQ(report.problems.size(), 1u);
            EXPECT_EQ(report.problems[0].problem.rfind(input.app.dl1_32 + c.problem, 0), 0u)
                << report.problems[0].problem;
            EXPECT_EQ(report.problems[0].problem.find("right"), std::string::npos);
        }
        auto const requests = server.Requests();
        ASSERT_EQ(requests.size(), c.requests);
        if (!requests.empty()) {
            EXPECT_EQ(requests[0].rfind("HEAD /tool.zip ", 0), 0u) << requests[0];
            // tinyproxy names itself in a Via header ("Via: 1.1 host (tinyproxy/1.11.1)") on what it
            // forwards.
            EXPECT_EQ(requests[0].find("(tinyproxy/") != std::string::npos, c.via_proxy) << requests[0];
        }
    }
}

} // namespace
} // namespace postrix
