#include "core/net/CurlHttpClient.h"

#include "core/net/LoopbackHttpServer.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace postrix {
namespace {

using namespace std::chrono_literals;
using test::BoundLoopbackSocket;
using test::LoopbackHttpServer;
using test::RefusingPort;

using Clock = std::chrono::steady_clock;

HttpClientRequest Get(std::string url) {
    HttpClientRequest request;
    request.method = HttpMethod::Get;
    request.url = std::move(url);
    request.timeout_seconds = 5;
    return request;
}

// The method is left at the request's default, which the tests below expect to be POST.
HttpClientRequest Post(std::string url, std::string body) {
    HttpClientRequest request;
    request.url = std::move(url);
    request.body = std::move(body);
    request.timeout_seconds = 5;
    return request;
}

// Returns the request line and headers with the last CR LF but without the blank line, so a search
// for "\r\nName: value\r\n" also finds the last header. The body starts 2 characters after the end
// of this text. The raw request must contain the blank line.
std::string Head(const std::string& raw) {
    return raw.substr(0, raw.find("\r\n\r\n") + 2);
}

TEST(CurlHttpClient, PostSendsTheBodyByteForByteAsAForm) {
    LoopbackHttpServer server({200, "Thank you\r\nfor submitting", 0ms});
    // The body is 13 bytes with its final CR LF. The %20 is already encoded and must arrive
    // untouched, not encoded a second time.
    HttpClientRequest request = Post(server.Url("/cgi-bin/add.cgi"), "a=1&b=x%20y\r\n");
    int sending = 0;
    std::vector<std::uint64_t> progress;
    request.on_sending = [&] { ++sending; };
    request.on_progress = [&](std::uint64_t transferred) { progress.push_back(transferred); };

    HttpClientResponse const response = CurlHttpClient().Send(request);

    ASSERT_TRUE(response.ok) << response.error;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "Thank you\r\nfor submitting");
    auto const requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    std::string const head = Head(requests[0]);
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST /cgi-bin/add.cgi HTTP/1.1");
    EXPECT_NE(head.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos)
        << head;
    EXPECT_NE(head.find("\r\nContent-Length: 13\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nConnection: close\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("User-Agent"), std::string::npos) << head;
    EXPECT_EQ(head.find("Expect"), std::string::npos) << head;
    // Adding 2 skips the blank line that Head leaves out, so what remains is the body alone.
    EXPECT_EQ(requests[0].substr(head.size() + 2), "a=1&b=x%20y\r\n");
    EXPECT_EQ(sending, 1);
    ASSERT_FALSE(progress.empty());
    // Progress is one running total over both directions: 13 bytes sent plus 25 received ends at
    // 38.
    EXPECT_EQ(progress.back(), 13u + response.body.size());
    // With less_equal, equal neighbours count as unsorted, so the totals must strictly rise: 13,
    // 38 passes and 13, 13, 38 fails.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end(), std::less_equal<>())) << "each count once";
}

TEST(CurlHttpClient, PutSendsItsBodyAndHeadersAsAPostDoes) {
    LoopbackHttpServer server({201, "", 0ms});
    HttpClientRequest request = Post(server.Url("/api/v2/package/"), std::string("PK\x03\x04\0body", 9));
    request.method = HttpMethod::Put;
    request.content_type = "multipart/form-data; boundary=b";
    request.headers = {{"X-NuGet-ApiKey", "k-123"}};

    HttpClientResponse const response = CurlHttpClient().Send(request);

    ASSERT_TRUE(response.ok) << response.error;
    EXPECT_EQ(response.status, 201);
    auto const requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    std::string const head = Head(requests[0]);
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "PUT /api/v2/package/ HTTP/1.1");
    EXPECT_NE(head.find("\r\nContent-Type: multipart/form-data; boundary=b\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nX-NuGet-ApiKey: k-123\r\n"), std::string::npos) << head;
    EXPECT_EQ(requests[0].substr(head.size() + 2), std::string("PK\x03\x04\0body", 9));
}

TEST(CurlHttpClient, GetSendsTheUrlAsGivenAndNoBody) {
    LoopbackHttpServer server;
    HttpClientResponse const response =
        CurlHttpClient().Send(Get(server.Url("/add?name=My%20App&v=1.0%20beta")));

    ASSERT_TRUE(response.ok) << response.error;
    auto const requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")),
              "GET /add?name=My%20App&v=1.0%20beta HTTP/1.1");
    EXPECT_EQ(requests[0].find("Content-Type"), std::string::npos) << requests[0];
    // The length is that of the headers plus the blank line, so nothing follows them.
    EXPECT_EQ(requests[0].size(), Head(requests[0]).size() + 2);
}

// Here ok means that a whole answer arrived, not that the server was content. Callers must look at
// status for that, and error stays empty even for a 500.
TEST(CurlHttpClient, AnErrorStatusIsStillACompleteResponse) {
    struct Case {
        int status;
        std::string body;
    };
    for (const auto& c :
         std::array<Case, 3>{{{404, "Not here"}, {500, "Script failed\nline 2"}, {204, ""}}}) {
        LoopbackHttpServer server({c.status, c.body, 0ms});
        for (const HttpClientRequest& request : {Post(server.Url("/p"), "x=1"), Get(server.Url("/g?x=1"))}) {
            HttpClientResponse const response = CurlHttpClient().Send(request);
            EXPECT_TRUE(response.ok) << c.status << " " << response.error;
            EXPECT_EQ(response.status, c.status);
            EXPECT_EQ(response.body, c.body);
            EXPECT_EQ(response.error, "");
        }
    }
}

// The status line's words reach log lines: they come as sent, but never with control characters or at
// any length.
TEST(CurlHttpClient, TheStatusLinesWordsComePrintableAndShort) {
    struct Case {
        std::string status_line, reason;
    };
    for (auto const& c :
         std::vector<Case>{{"HTTP/1.1 404 Not Found", "Not Found"},
                           {"HTTP/1.1 200", ""},
                           {"HTTP/1.1 418 I'm \x1b[31ma teapot\x7f", "I'm  [31ma teapot "},
                           {"HTTP/1.1 500 " + std::string(300, 'w'), std::string(100, 'w')}}) {
        LoopbackHttpServer server([&c](const std::string&) {
            return c.status_line + "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        });
        HttpClientResponse const response = CurlHttpClient().Send(Get(server.Url("/")));
        ASSERT_TRUE(response.ok) << response.error;
        EXPECT_EQ(response.reason, c.reason) << c.status_line;
    }
}

// A reply longer than the limit keeps its head, byte for byte, and counts the rest, by length or chunked.
TEST(CurlHttpClient, OnlyTheHeadOfALongReplyIsKept) {
    std::string body(3 * 1024 * 1024 + 5, 'x');
    for (std::size_t i = 0; i < body.size(); i += 997) {
        body[i] = static_cast<char>('a' + i % 26); // so a head taken from the wrong place shows
    }
    struct Case {
        std::size_t chunk_size, limit;
    };
    for (auto const& c : std::array<Case, 4>{{{0, 1024 * 1024}, {65536, 1024 * 1024}, {0, 10}, {4096, 0}}}) {
        SCOPED_TRACE(std::to_string(c.chunk_size) + " " + std::to_string(c.limit));
        LoopbackHttpServer server({200, body, 0ms, c.chunk_size});
        HttpClientRequest request = Get(server.Url("/big"));
        request.body_limit = c.limit;
        HttpClientResponse const response = CurlHttpClient().Send(request);
        ASSERT_TRUE(response.ok) << response.error;
        EXPECT_EQ(response.body, body.substr(0, c.limit));
        EXPECT_EQ(response.body_left_out, body.size() - c.limit);
    }
    LoopbackHttpServer server({200, "short", 0ms});
    HttpClientResponse const whole = CurlHttpClient().Send(Get(server.Url("/small")));
    EXPECT_EQ(whole.body, "short");
    EXPECT_EQ(whole.body_left_out, 0u);
    EXPECT_EQ(HttpClientRequest().body_limit, 1024u * 1024u);
}

TEST(CurlHttpClient, ASlowServerTimesOutAfterTheWholeRequestTime) {
    // The answer comes after 5 seconds, well past the 1 second limit set below.
    LoopbackHttpServer server({200, "late", 5s});
    HttpClientRequest request = Post(server.Url("/slow"), "x=1");
    request.timeout_seconds = 1;

    auto const start = Clock::now();
    HttpClientResponse const response = CurlHttpClient().Send(request);
    auto const took = Clock::now() - start;

    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.error, "Operation timed out");
    // The lower bound rules out an early failure of another kind and leaves a little room for
    // timer precision. The upper bound lies well before the server's answer.
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 2500ms);
}

TEST(CurlHttpClient, ATransferWithoutATimeLimitStillEndsWhenTheServerStalls) {
    // As the data-file download asks: no limit on the whole transfer, which may be long, but one on silence.
    LoopbackHttpServer server({200, "never", 20s});
    HttpClientRequest request = Post(server.Url("/stall"), "x=1");
    request.timeout_seconds = 0;
    request.stall_seconds = 1;

    auto const start = Clock::now();
    HttpClientResponse const response = CurlHttpClient().Send(request);

    EXPECT_FALSE(response.ok);
    EXPECT_FALSE(response.error.empty());
    EXPECT_LT(Clock::now() - start, 8s);
}

TEST(CurlHttpClient, AbortEndsAStalledRequestWithinASecond) {
    LoopbackHttpServer server({200, "never", 20s});
    HttpClientRequest request = Post(server.Url("/stall"), "x=1");
    // Both the 30 second limit and the server's 20 second delay lie far beyond the abort at 300
    // ms, so neither can be what ends the request.
    request.timeout_seconds = 30;
    auto const abort_at = Clock::now() + 300ms;
    request.should_abort = [abort_at] { return Clock::now() >= abort_at; };

    HttpClientResponse const response = CurlHttpClient().Send(request);
    auto const late_by = Clock::now() - abort_at;

    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.error, "Operation has been canceled");
    EXPECT_LT(late_by, 1s);
    // The request had reached the server, so the abort struck while the client was waiting for the
    // answer.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(CurlHttpClient, OnlyWebSchemesAreAccepted) {
    LoopbackHttpServer server;
    RefusingPort const closed;
    // Nothing listens on this port, so a connection error shows that the URL was accepted without
    // needing a TLS server.
    std::string const closed_https = "https://127.0.0.1:" + std::to_string(closed.Port()) + "/";
    struct Case {
        std::string url;
        bool reaches_server; // false: refused as "Invalid URL" before any connection
    };
    std::array<Case, 10> const cases{{
        {"ftp://" + server.HostPort() + "/", false},
        {"file:///etc/passwd", false},
        {server.HostPort() + "/no-scheme", false},
        {"", false},
        {" " + server.Url("/leading-space"), false},
        {"http:/" + server.HostPort() + "/", false},
        {"httpx://" + server.HostPort() + "/", false},
        {"HtTp://" + server.HostPort() + "/mixed", true},
        {"HTTP://" + server.HostPort() + "/upper", true},
        {"http://" + server.HostPort() + "/lower", true},
    }};
    for (const auto& c : cases) {
        // All rows share one server, so the count is taken before the request and compared
        // afterwards: one more for an accepted URL, the same for a refused one.
        auto const before = server.Requests().size();
        HttpClientResponse const response = CurlHttpClient().Send(Get(c.url));
        EXPECT_EQ(response.ok, c.reaches_server) << c.url << " " << response.error;
        EXPECT_EQ(server.Requests().size(), before + (c.reaches_server ? 1 : 0)) << c.url;
        if (!c.reaches_server) {
            EXPECT_EQ(response.error, "Invalid URL") << c.url;
        }
    }
    // https in any letter case gets past the scheme check and fails only at the closed port.
    for (const std::string& url : {closed_https, "HTTPS" + closed_https.substr(5)}) {
        HttpClientResponse const response = CurlHttpClient().Send(Get(url));
        EXPECT_FALSE(response.ok);
        EXPECT_NE(response.error.find("Failed to connect"), std::string::npos)
            << url << " " << response.error;
    }
}

// CR, LF and NUL in a field that reaches a request line or header would inject lines or cut the text.
TEST(CurlHttpClient, LineBreaksAndNulsInAnyFieldAreRefusedBeforeSending) {
    LoopbackHttpServer server;
    enum class Field { Url, ContentType, ProxyHost, ProxyUser, ProxyPassword, HeaderValue };
    struct FieldCase {
        Field field;
        std::string name;
    };
    std::array<FieldCase, 6> const fields{{{Field::Url, "The URL"},
                                           {Field::ContentType, "The content type"},
                                           {Field::ProxyHost, "The proxy"},
                                           {Field::ProxyUser, "The proxy user name"},
                                           {Field::ProxyPassword, "The proxy password"},
                                           {Field::HeaderValue, "The header X-NuGet-ApiKey"}}};
    struct BadChar {
        std::string text;
        std::string complaint;
    };
    std::array<BadChar, 4> const bad_chars{{{"\r", " contains a line break"},
                                            {"\n", " contains a line break"},
                                            {"\r\n", " contains a line break"},
                                            {std::string(1, '\0'), " contains a null character"}}};
    for (const auto& f : fields) {
        for (const auto& bad : bad_chars) {
            HttpClientRequest request = Post(server.Url("/form"), "x=1");
            bool const via_proxy = f.field >= Field::ProxyHost && f.field <= Field::ProxyPassword;
            if (via_proxy) {
                request.url = "http://example.invalid/form";
                request.proxy = HttpProxy{server.HostPort(), "user", "Secret"};
            }
            std::string const injected = bad.text + "X-Injected: 1";
            switch (f.field) {
            case Field::Url:
                request.url += injected;
                break;
            case Field::ContentType:
                request.content_type += injected;
                break;
            case Field::ProxyHost:
                request.proxy->host_port += injected;
                break;
            case Field::ProxyUser:
                request.proxy->user += injected;
                break;
            case Field::ProxyPassword:
                request.proxy->password += injected;
                break;
            case Field::HeaderValue:
                request.headers = {{"X-NuGet-ApiKey", "Secret" + injected}};
                break;
            }
            bool sent = false;
            request.on_sending = [&sent] { sent = true; };

            HttpClientResponse const response = CurlHttpClient().Send(request);

            std::string const label = f.name + " with byte " + std::to_string(static_cast<int>(bad.text[0]));
            EXPECT_FALSE(response.ok) << label;
            EXPECT_EQ(response.error, f.name + bad.complaint) << label;
            EXPECT_EQ(response.error.find("Secret"), std::string::npos) << label;
            EXPECT_FALSE(sent) << label;
            EXPECT_TRUE(server.Requests().empty()) << label;
        }
    }
}

TEST(CurlHttpClient, AClosedPortGivesTheTransportsOwnError) {
    RefusingPort const closed;
    HttpClientRequest request = Post("http://127.0.0.1:" + std::to_string(closed.Port()) + "/", "x=1");
    bool sent = false;
    request.on_sending = [&sent] { sent = true; };

    HttpClientResponse const response = CurlHttpClient().Send(request);

    EXPECT_FALSE(response.ok);
    EXPECT_NE(response.error.find("Failed to connect to 127.0.0.1 port " + std::to_string(closed.Port())),
              std::string::npos)
        << response.error;
    // on_sending marks a request that is really going out, so a failed connection must not trigger
    // it.
    EXPECT_FALSE(sent);
}

// The .invalid domain is reserved and never resolves, so the test doesn't depend on which names
// exist.
TEST(CurlHttpClient, AnUnknownHostIsAResolveError) {
    HttpClientResponse const response =
        CurlHttpClient().Send(Post("http://no-such-host.invalid/add.cgi", "x=1"));
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.error, "Error resolving remote host");
}

TEST(CurlHttpClient, AProxyGetsTheAbsoluteUrlAndBasicCredentials) {
    struct Case {
        std::string user, password;
        std::string authorization; // expected header line, empty: none at all
    };
    // The password contains a colon, the character that also joins user and password in Basic
    // credentials, and must be kept whole. An empty user means no credentials at all, even when a
    // password is set.
    std::array<Case, 3> const cases{{{"user", "pa:ss", "Proxy-Authorization: Basic dXNlcjpwYTpzcw=="},
                                     {"", "ignored", ""},
                                     {"", "", ""}}};
    for (const auto& c : cases) {
        LoopbackHttpServer proxy;
        HttpClientRequest request = Post("http://example.invalid/cgi/add.cgi", "a=1\r\n");
        request.proxy = HttpProxy{proxy.HostPort(), c.user, c.password};

        HttpClientResponse const response = CurlHttpClient().Send(request);

        ASSERT_TRUE(response.ok) << response.error;
        auto const requests = proxy.Requests();
        ASSERT_EQ(requests.size(), 1u);
        std::string const head = Head(requests[0]);
        // A proxy needs the full URL in the request line to know where to forward the request. The
        // client leaves resolving the host to it.
        EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST http://example.invalid/cgi/add.cgi HTTP/1.1");
        if (c.authorization.empty()) {
            EXPECT_EQ(head.find("Proxy-Authorization"), std::string::npos) << head;
        } else {
            EXPECT_NE(head.find("\r\n" + c.authorization + "\r\n"), std::string::npos) << head;
        }
    }
}

// Only the settings choose a proxy: http_proxy and no_proxy in the environment change nothing.
// Through a proxy, an answer is the proxy's own when it asks for proxy credentials (407, Proxy-Authenticate)
// or is an error that no Via header marks as forwarded; without a proxy every answer is the server's.
TEST(CurlHttpClient, AProxysOwnAnswerIsToldFromAForwardedOne) {
    struct Case {
        const char* what;
        std::string head; // after the status line
        int status;
        bool through_proxy, from_proxy;
    };
    std::vector<Case> const cases = {
        {"407", "", 407, true, true},
        {"401 asking for proxy credentials", "Proxy-Authenticate: Basic realm=\"p\"\r\nVia: 1.1 p\r\n", 401,
         true, true},
        {"401 written by the proxy", "WWW-Authenticate: Basic realm=\"p\"\r\n", 401, true, true},
        {"502 written by the proxy", "", 502, true, true},
        {"the site's 401, forwarded", "WWW-Authenticate: Basic realm=\"s\"\r\nvia: 1.1 p\r\n", 401, true,
         false},
        {"the site's 500, forwarded", "Via: 1.0 p\r\n", 500, true, false},
        {"success with no Via", "", 200, true, false},
        {"a redirection with no Via", "Location: /x\r\n", 302, true, false},
        {"no proxy: a 407 is the server's", "", 407, false, false},
        {"no proxy: an error with no Via", "", 404, false, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackHttpServer server([&c](const std::string&) {
            return "HTTP/1.1 " + std::to_string(c.status) + " Words\r\n" + c.head +
                   "Content-Length: 2\r\nConnection: close\r\n\r\nok";
        });
        HttpClientRequest request =
            Post(c.through_proxy ? "http://example.invalid/add" : server.Url("/add"), "a=1");
        if (c.through_proxy) {
            request.proxy = HttpProxy{server.HostPort(), "user", "pass"};
        }
        HttpClientResponse const response = CurlHttpClient().Send(request);
        ASSERT_TRUE(response.ok) << response.error;
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.from_proxy, c.from_proxy);
    }
}

TEST(CurlHttpClient, ProxyVariablesFromTheEnvironmentAreIgnored) {
    RefusingPort const closed;
    LoopbackHttpServer server;
    test::ScopedEnv const http_proxy("http_proxy", "http://127.0.0.1:" + std::to_string(closed.Port()));
    test::ScopedEnv const no_proxy("no_proxy", "*");

    HttpClientResponse const direct = CurlHttpClient().Send(Get(server.Url("/direct")));
    EXPECT_TRUE(direct.ok) << direct.error;

    HttpClientRequest through_proxy = Get("http://example.invalid/proxied");
    through_proxy.proxy = HttpProxy{server.HostPort(), "", ""};
    HttpClientResponse const proxied = CurlHttpClient().Send(through_proxy);
    EXPECT_TRUE(proxied.ok) << proxied.error;
    EXPECT_EQ(server.Requests().size(), 2u);
}

// The callbacks feed the view; a failure there must reach the run, not unwind through libcurl.
TEST(CurlHttpClient, AnExceptionFromACallbackReachesTheCaller) {
    LoopbackHttpServer server;
    // A hook installs one throwing callback, so a failure names the culprit by index: 0 for
    // on_sending, 1 for on_progress, 2 for should_abort.
    std::array<std::function<void(HttpClientRequest&)>, 3> const hooks{{
        [](HttpClientRequest& r) { r.on_sending = [] { throw std::runtime_error("view gone"); }; },
        [](HttpClientRequest& r) {
            r.on_progress = [](std::uint64_t) { throw std::runtime_error("view gone"); };
        },
        [](HttpClientRequest& r) {
            r.should_abort = []() -> bool { throw std::runtime_error("flag gone"); };
        },
    }};
    for (size_t i = 0; i < hooks.size(); ++i) {
        HttpClientRequest request = Post(server.Url("/p"), "x=1");
        hooks[i](request);
        // Send must throw the exception itself, not turn it into a response with an error text.
        EXPECT_THROW(CurlHttpClient().Send(request), std::runtime_error) << "callback " << i;
    }
}

// A server that keeps each connection open after its answer, as a keep-alive server does, and counts the
// requests each accepted connection carried.
class KeepAliveServer {
public:
    KeepAliveServer() {
        listening_.Listen(8);
        fds_.push_back({listening_.Fd(), POLLIN, 0});
        thread_ = std::thread([this] { Run(); });
    }
    ~KeepAliveServer() {
        stop_ = true;
        thread_.join();
        for (std::size_t i = 1; i < fds_.size(); ++i) {
            if (fds_[i].fd >= 0) {
                ::close(fds_[i].fd);
            }
        }
    }
    KeepAliveServer(const KeepAliveServer&) = delete;
    KeepAliveServer& operator=(const KeepAliveServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(listening_.Port()) + "/"; }
    std::vector<int> RequestsPerConnection() const {
        std::lock_guard const lock(mutex_);
        return requests_;
    }

private:
    void Run() {
        while (!stop_) {
            // The 20 ms limit lets the loop notice stop_ soon even when no client is active. A
            // timeout and an error are handled alike, by trying again.
            if (::poll(fds_.data(), fds_.size(), 20) <= 0) {
                continue;
            }
            // Existing connections are served before a new one is accepted, so the list doesn't
            // grow while this loop walks it. Index 0 is the listening socket and is handled below.
            for (std::size_t i = 1; i < fds_.size(); ++i) {
                if (fds_[i].revents & (POLLIN | POLLHUP)) {
                    Serve(i);
                }
            }
            if (fds_[0].revents & POLLIN) {
                if (int const connection = ::accept(fds_[0].fd, nullptr, nullptr); connection >= 0) {
                    fds_.push_back({connection, POLLIN, 0});
                    // The lock covers only requests_, which the test thread reads. The new zero
                    // keeps the two lists in step: connection i in fds_ has its count at i - 1.
                    std::lock_guard const lock(mutex_);
                    requests_.push_back(0);
                }
            }
        }
    }

    // A GET arrives whole on loopback: a read holding the blank line is one request.
    void Serve(std::size_t i) {
        char chunk[4096];
        ssize_t const got = ::recv(fds_[i].fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            ::close(fds_[i].fd);
            // A negative descriptor makes poll ignore the entry. Removing it instead would shift
            // the later connections away from their counts.
            fds_[i].fd = -1;
            return;
        }
        if (std::string_view(chunk, static_cast<std::size_t>(got)).find("\r\n\r\n") !=
            std::string_view::npos) {
            {
                // The count is raised before the reply goes out, so a client that has its answer
                // is sure to find its request counted.
                std::lock_guard const lock(mutex_);
                ++requests_[i - 1];
            }
            // The length tells the client where the body ends, since the connection stays open
            // afterwards. MSG_NOSIGNAL keeps a client that has already gone from raising SIGPIPE
            // and killing the test process.
            constexpr std::string_view kReply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
            ::send(fds_[i].fd, kReply.data(), kReply.size(), MSG_NOSIGNAL);
        }
    }

    BoundLoopbackSocket listening_;
    std::vector<pollfd> fds_; // the listening socket, then each connection in the order accepted
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    // Guarded by mutex_, with one count per accepted connection. A closed connection keeps its
    // count.
    std::vector<int> requests_;
    std::thread thread_;
};

// One site's post must not ride on the connection of the site before, even when a server offers to keep it.
TEST(CurlHttpClient, EveryRequestHasAConnectionOfItsOwn) {
    KeepAliveServer server;
    // One client sends both requests, because a fresh client for each would have no earlier
    // connection to reuse.
    CurlHttpClient client;
    for (int i = 0; i < 2; ++i) {
        HttpClientResponse const response = client.Send(Get(server.Url()));
        ASSERT_TRUE(response.ok) << response.error;
        EXPECT_EQ(response.body, "ok");
    }
    // A reused connection would show up as a single entry of 2.
    EXPECT_EQ(server.RequestsPerConnection(), (std::vector<int>{1, 1}));
}

} // namespace
} // namespace postrix
