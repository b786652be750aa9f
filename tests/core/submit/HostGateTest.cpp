// The host a connection counts against, and the gate that gives each host one connection at a time.
#include "core/submit/HostGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace postrix {
namespace {

using namespace std::chrono_literals;

TEST(HostKeyTest, UrlsAndServersNameTheirHostAndPort) {
    struct Case {
        std::string_view text;
        std::string key;
    };
    for (auto const& c :
         {Case{"http://Site.Example/submit.php", "site.example:80"},
          Case{"HTTPS://site.example/x?y=1", "site.example:443"},
          Case{"https://site.example:8443", "site.example:8443"},
          Case{"http://user:pw@site.example:81/a", "site.example:81"},
          Case{"http://[::1]:8080/a", "[::1]:8080"},
          Case{"ftp://files.example/incoming/", "files.example:21"}, Case{"site.example/form", ""},
          Case{"http:///nohost", ""}, Case{"http://site.example:99999/", ""}}) {
        EXPECT_EQ(HostKeyOfUrl(c.text), c.key) << c.text;
    }
    for (auto const& c :
         {Case{"ftp.example", "ftp.example:21"}, Case{" FTP.Example:2121 ", "ftp.example:2121"},
          Case{"[::1]", "[::1]:21"}, Case{"[::1]:990", "[::1]:990"}, Case{"[::1", ""}, Case{"host:port", ""},
          Case{"", ""},
          // An IPv6 address without brackets names no port, as the FTP client reads it: the same server as
          // its bracketed form, not a host before its last colon.
          Case{"::1", "[::1]:21"}, Case{"FE80::1", "[fe80::1]:21"},
          Case{"2001:db8::abcd", "[2001:db8::abcd]:21"}}) {
        EXPECT_EQ(HostKeyOfServer(c.text, 21), c.key) << c.text;
    }
}

TEST(HostGateTest, OneConnectionPerHostARestBetweenTwoAndStopEndsTheWait) {
    HostGate gate(60ms);
    std::atomic<bool> no{false};
    auto first = gate.Enter("a:80", no, no);
    ASSERT_TRUE(first);
    // Another host is not held up.
    EXPECT_TRUE(gate.Enter("b:80", no, no));

    // The same host waits until the first connection ends and the rest has passed.
    auto const released = std::chrono::steady_clock::now() + 40ms;
    std::thread holder([&] {
        std::this_thread::sleep_until(released);
        first.reset();
    });
    auto const second = gate.Enter("a:80", no, no);
    auto const entered = std::chrono::steady_clock::now();
    holder.join();
    ASSERT_TRUE(second);
    EXPECT_GE(entered - released, 55ms);

    // Skip or Cancel while waiting: no pass, and soon.
    std::atomic<bool> skip{false};
    std::thread user([&] {
        std::this_thread::sleep_for(30ms);
        skip = true;
    });
    auto const start = std::chrono::steady_clock::now();
    EXPECT_FALSE(gate.Enter("a:80", skip, no));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    user.join();

    // A connection without a host to name waits for no one.
    EXPECT_TRUE(gate.Enter("", no, no));
    EXPECT_TRUE(gate.Enter("", no, no));
}

} // namespace
} // namespace postrix
