// The HTTP channel against a real loopback server: what goes on the wire, and the status, log and report
// lines of a post that succeeds, one that has nothing to send and one the transport fails.
#include "core/submit/HttpChannel.h"
#include "core/workspace/GlobalWide.h"

#include "core/net/CurlHttpClient.h"
#include "core/ports/Messages.h"

#include "core/net/LoopbackHttpServer.h"
#include "core/net/TinyProxy.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace postrix {
namespace {

using Lines = std::vector<std::string>;

class HttpChannelTest : public testing::Test {
protected:
    HttpChannelTest() {
        app_.version = "1.0";
        site_.name = "Demo Site";
        site_.USE_HTTP_POST = true;
    }

    bool Post(bool is_new = true) {
        HttpChannel channel(inputs_, client_, settings_, skip_, cancel_,
                            ChannelOutput{[this](std::string_view t) { log_.emplace_back(t); },
                                          [this](std::string_view t) { page_.emplace_back(t); },
                                          [this](std::string_view t) { status_.emplace_back(t); },
                                          [](std::uint64_t) {}, nullptr, nullptr});
        return channel.PostHttp(is_new, reply_);
    }

    test::TempDir root_;
    TGWide gwide_{root_.path()};
    ExpansionInputs inputs_{.app_name = "My Tool", .company_name = "Acme"};
    AppRecord& app_ = inputs_.app;
    CompanyRecord& company_ = inputs_.company;
    SiteDefinition& site_ = inputs_.site;
    CurlHttpClient client_;
    Settings settings_;
    std::atomic<bool> skip_{false};
    std::atomic<bool> cancel_{false};
    Lines log_, page_, status_, reply_;
};

TEST_F(HttpChannelTest, PostSendsTheEncodedScriptAndKeepsTheReplyWhateverItsStatus) {
    test::LoopbackHttpServer server({404, "<html>\r\nNo such form\r\n</html>"});
    site_.HTTP_NEW_SCRIPT_URL = server.Url("/submit.php");
    site_.script(ScriptKind::HTTP_NEW) = "a=1&b=x y";
    site_.script(ScriptKind::HTTP_UPDATE) = "wrong=1";

    ASSERT_TRUE(Post());

    auto const requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("POST /submit.php HTTP/1.1\r\n", 0), 0u) << requests[0];
    EXPECT_NE(requests[0].find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    // The one-line script, its space encoded, ended by CR LF: 13 bytes.
    EXPECT_NE(requests[0].find("Content-Length: 13\r\n"), std::string::npos);
    EXPECT_EQ(requests[0].substr(requests[0].size() - 13), "a=1&b=x%20y\r\n");
    EXPECT_EQ(page_, (Lines{"Post Data: a=1&b=x%20y", "[Starting Transfer]", "[End Transfer]",
                            "Completed HTTP Post to: Demo Site"}));
    EXPECT_EQ(log_, Lines{"Completed HTTP Post to: Demo Site"});
    EXPECT_EQ(reply_, (Lines{"<html>", "No such form", "</html>"}));
    EXPECT_EQ(status_, (Lines{"Preparing to Post to Demo Site", "HTTP Posting: Demo Site",
                              "Posted on Demo Site", "Idle"}));
}

TEST_F(HttpChannelTest, GetFoldsTheScriptIntoTheUrl) {
    test::LoopbackHttpServer server;
    site_.HTTP_POST_TYPE = 2;
    site_.HTTP_UPDATE_SCRIPT_URL = server.Url("/add?");
    site_.script(ScriptKind::HTTP_UPDATE) = "v=%APPVERSION%\r\nn=My Tool\r\n";

    ASSERT_TRUE(Post(false));
    auto const requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /add?v=1.0%20n=My%20Tool%20 HTTP/1.1\r\n", 0), 0u) << requests[0];
    EXPECT_EQ(page_.front(), "Post Data: v=1.0\r\nn=My%20Tool\r\n");
}

TEST_F(HttpChannelTest, FailuresAreLoggedAndSendNothing) {
    test::LoopbackHttpServer server;
    struct Case {
        const char* what;
        std::string url, script;
        bool skip;
        Lines log, page;
    };
    std::string const site = "Demo Site";
    for (auto const& c : std::vector<Case>{
             {"no script",
              server.Url("/"),
              "   ",
              false,
              {"No Engine Script For HTTP Post For: " + site, "Unable to post HTTP to: " + site},
              {"No Engine Script For HTTP Post For: " + site}},
             {"script error",
              server.Url("/"),
              "a=%NOSUCH%",
              false,
              {"Unable to post HTTP to: " + site},
              {"SCRIPT ERROR FOR " + site}},
             {"a scheme the client refuses",
              "ftp://127.0.0.1/x",
              "a=1",
              false,
              {"ERROR:  [Invalid URL]", "Posting Error - (" + site + ")"},
              {"Post Data: a=1", "ERROR:  [Invalid URL]", "Posting Error - (" + site + ")"}},
             {"skipped",
              server.Url("/"),
              "a=1",
              true,
              {"ERROR:  [Operation has been canceled]", "Posting Error - (" + site + ")"},
              {"Post Data: a=1", "ERROR:  [Operation has been canceled]", "Posting Error - (" + site + ")"}},
         }) {
        log_.clear();
        page_.clear();
        skip_ = c.skip;
        site_.HTTP_NEW_SCRIPT_URL = c.url;
        site_.script(ScriptKind::HTTP_NEW) = c.script;

        EXPECT_FALSE(Post()) << c.what;

        EXPECT_EQ(log_, c.log) << c.what;
        EXPECT_EQ(page_, c.page) << c.what;
        EXPECT_TRUE(reply_.empty()) << c.what;
    }
    EXPECT_TRUE(server.Requests().empty());
}

// A long reply reaches the report as its head alone, in whole lines, and a line saying how much is missing.
TEST_F(HttpChannelTest, OnlyTheHeadOfALongReplyIsKeptForTheReport) {
    std::string body;
    for (int i = 0; body.size() < 3 * 1024 * 1024; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "reply line %07d\r\n", i); // 20 bytes
        body += line;
    }
    test::LoopbackHttpServer server({200, body, std::chrono::milliseconds(0), 65536});
    site_.HTTP_NEW_SCRIPT_URL = server.Url("/submit.php");
    site_.script(ScriptKind::HTTP_NEW) = "a=1";

    ASSERT_TRUE(Post());

    // 1 MiB holds 52428 whole lines and the start of one more, which goes with the rest.
    std::size_t const kept = 52428 * 20;
    ASSERT_EQ(reply_.size(), 52429u);
    EXPECT_EQ(reply_.front(), "reply line 0000000");
    EXPECT_EQ(reply_[52427], "reply line 0052427");
    EXPECT_EQ(reply_.back(), msg::HttpReplyCut(kept, body.size() - kept));
    EXPECT_NE(reply_.back().find(std::to_string(body.size() - kept) + " more bytes"), std::string::npos);
}

// Through a real proxy: an answer the proxy wrote in the site's place (it refused the credentials, or could
// not reach the site) fails the post, as the site received nothing; the site's own refusal is an answer.
TEST_F(HttpChannelTest, AnAnswerFromTheProxyInsteadOfTheSiteIsNoPost) {
    test::TinyProxy const proxy;
    ASSERT_TRUE(proxy.Running());
    test::LoopbackHttpServer site([](const std::string&) {
        return std::string("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"site\"\r\n"
                           "Content-Length: 11\r\nConnection: close\r\n\r\nWho are you");
    });
    test::RefusingPort const down;
    struct Case {
        const char* what;
        std::string password, url;
        bool posted;
        std::string error;   // the run log's error line of a failed post
        std::size_t reached; // requests the site received
    };
    std::vector<Case> const cases = {
        {"wrong proxy password", "wrong", site.Url("/form"), false,
         "ERROR:  [The proxy answered instead of the site: 401 Unauthorized]", 0},
        {"wrong proxy password for an https tunnel", "wrong", "https://" + site.HostPort() + "/form", false,
         "ERROR:  [The proxy answered instead of the site: 401 Unauthorized]", 0},
        {"the site cannot be reached", "right", "http://127.0.0.1:" + std::to_string(down.Port()) + "/form",
         false, "ERROR:  [The proxy answered instead of the site: 500 Unable to connect]", 0},
        {"the site's own refusal", "right", site.Url("/form"), true, "", 1},
    };
    settings_.PROXY = "127.0.0.1";
    settings_.PORT = std::to_string(proxy.Port());
    settings_.PROXYUSERNAME = "user";
    site_.script(ScriptKind::HTTP_NEW) = "a=1";
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        log_.clear();
        std::size_t const before = site.Requests().size();
        settings_.PROXYPASSWORD = c.password;
        site_.HTTP_NEW_SCRIPT_URL = c.url;

        EXPECT_EQ(Post(), c.posted);

        EXPECT_EQ(site.Requests().size() - before, c.reached);
        if (c.posted) {
            EXPECT_EQ(log_, Lines{"Completed HTTP Post to: Demo Site"});
            EXPECT_EQ(reply_, Lines{"Who are you"});
        } else {
            EXPECT_EQ(log_, (Lines{c.error, "Posting Error - (Demo Site)"}));
        }
    }
}

} // namespace
} // namespace postrix
