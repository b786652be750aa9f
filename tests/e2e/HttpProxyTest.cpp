// The HTTP transport through a real tinyproxy with basic authentication, in front of the loopback server.
#include "net/CurlHttpClient.h"

#include "core/net/LoopbackHttpServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace postrix {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;

// A free loopback port: bound by the kernel's choice, then released for the proxy to take.
int FreePort() {
    test::RefusingPort const port;
    return port.Port();
}

bool Accepts(int port) {
    int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool const up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return up;
}

// tinyproxy in the foreground with "user"/"right" as its only credentials, stopped with the object.
class TinyProxy {
public:
    TinyProxy() : port_(FreePort()) {
        auto const conf = folder_.path() / "tinyproxy.conf";
        std::ofstream(conf) << "Port " << port_ << "\nListen 127.0.0.1\nAllow 127.0.0.1\n"
                            << "BasicAuth user right\nTimeout 10\nMaxClients 5\nLogLevel Error\n";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execlp("tinyproxy", "tinyproxy", "-d", "-c", conf.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int tries = 0; tries < 50 && !Accepts(port_); ++tries) {
            std::this_thread::sleep_for(100ms);
        }
    }
    ~TinyProxy() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    TinyProxy(const TinyProxy&) = delete;
    TinyProxy& operator=(const TinyProxy&) = delete;

    HttpProxy As(std::string password) const {
        return {"127.0.0.1:" + std::to_string(port_), "user", std::move(password)};
    }
    bool Running() const { return pid_ > 0 && Accepts(port_); }

private:
    test::TempDir folder_;
    int port_;
    pid_t pid_ = -1;
};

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
    }
    EXPECT_TRUE(server.Requests().empty());
}

} // namespace
} // namespace postrix
