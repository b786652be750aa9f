// Many slow web servers on 127.0.0.1 in one thread: each of `count` ports takes a request whole (head and
// the body its Content-Length announces) and answers it `delay` later, then closes. It counts the requests
// and the most connections any one port had open at once, so a test can see what reached the wire.
#pragma once

#include "support/LoopbackPort.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace postrix::test {

class SlowHttpFarm {
public:
    using Clock = std::chrono::steady_clock;

    SlowHttpFarm(int count, std::chrono::milliseconds delay) : delay_(delay), open_(count, 0) {
        if (::pipe(wake_) != 0) {
            throw std::runtime_error("cannot make a pipe");
        }
        for (int k = 0; k < count; ++k) {
            listeners_.push_back(std::make_unique<BoundLoopbackSocket>(SOCK_NONBLOCK | SOCK_CLOEXEC));
            listeners_.back()->Listen(64);
        }
        thread_ = std::thread([this] { Loop(); });
    }
    ~SlowHttpFarm() {
        stop_ = true;
        char const byte = 0;
        [[maybe_unused]] auto const written = ::write(wake_[1], &byte, 1);
        thread_.join();
        for (Connection const& c : connections_) {
            ::close(c.fd);
        }
        ::close(wake_[0]);
        ::close(wake_[1]);
    }
    SlowHttpFarm(const SlowHttpFarm&) = delete;
    SlowHttpFarm& operator=(const SlowHttpFarm&) = delete;

    int Port(int k) const { return listeners_[static_cast<std::size_t>(k)]->Port(); }
    std::string Url(int k, const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(Port(k)) + path;
    }
    int Requests() const { return requests_; }
    int MostOnOnePort() const { return most_on_one_; }
    int MostAtOnce() const { return most_at_once_; }

private:
    struct Connection {
        int fd;
        // An index into listeners_ and open_, not the TCP port number.
        std::size_t port;
        std::string in;
        // Set once the interim "100 Continue" has gone out, so that it is sent once; it says
        // nothing about the final reply.
        bool answered = false;
        // The zero value means the request is still being read; any other value is the moment to
        // answer and close.
        Clock::time_point due{};
    };

    // The request is whole once its head has ended and its announced body arrived.
    static bool Whole(const std::string& in) {
        auto const end = in.find("\r\n\r\n");
        if (end == std::string::npos) {
            return false;
        }
        std::string head = in.substr(0, end);
        // Header names may come in any case, so the head is lowered before the search. The
        // unsigned char parameter keeps tolower() defined for bytes above 127.
        std::transform(head.begin(), head.end(), head.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::size_t length = 0;
        if (auto const at = head.find("\r\ncontent-length:"); at != std::string::npos) {
            // The searched text is 17 characters long: 2 for the line end, 14 for the name and 1
            // for the colon. strtoul skips the space after it and stops at the end of the number.
            length = std::strtoul(head.c_str() + at + 17, nullptr, 10);
        }
        // With the head ending at 100 and a length of 20, the request is whole at 124 bytes, the 4
        // being the blank line. Without the header the length is 0 and the head alone is enough.
        return in.size() >= end + 4 + length;
    }

    void Loop() {
        std::vector<pollfd> polled;
        while (!stop_) {
            polled.clear();
            polled.push_back({wake_[0], POLLIN, 0});
            for (auto const& listener : listeners_) {
                polled.push_back({listener->Fd(), POLLIN, 0});
            }
            for (Connection const& c : connections_) {
                polled.push_back({c.fd, static_cast<short>(c.due == Clock::time_point{} ? POLLIN : 0), 0});
            }
            int wait_ms = 1000;
            auto const now = Clock::now();
            for (Connection const& c : connections_) {
                if (c.due != Clock::time_point{}) {
                    auto const left = std::chrono::ceil<std::chrono::milliseconds>(c.due - now).count();
                    wait_ms = std::clamp(static_cast<int>(left), 0, wait_ms);
                }
            }
            ::poll(polled.data(), polled.size(), wait_ms);
            for (std::size_t k = 0; k < listeners_.size(); ++k) {
                if (polled[k + 1].revents & POLLIN) {
                    Accept(k);
                }
            }
            std::size_t const first = 1 + listeners_.size();
            for (std::size_t i = 0; i + first < polled.size() && i < connections_.size(); ++i) {
                if (polled[i + first].revents & (POLLIN | POLLHUP | POLLERR)) {
                    Read(connections_[i]);
                }
            }
            Answer();
        }
    }

    void Accept(std::size_t port) {
        for (;;) {
            int const fd = ::accept4(listeners_[port]->Fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                return;
            }
            connections_.push_back({fd, port, {}});
            most_on_one_ = std::max(most_on_one_.load(), ++open_[port]);
            most_at_once_ = std::max(most_at_once_.load(), static_cast<int>(connections_.size()));
        }
    }

    void Read(Connection& c) {
        char buffer[16384];
        for (;;) {
            ssize_t const n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                c.in.append(buffer, static_cast<std::size_t>(n));
                // A client that sent "Expect: 100-continue" may hold back its body until told to
                // go on, and without this interim reply the request could stall.
                if (c.in.find("\r\n\r\n") != std::string::npos && !c.answered &&
                    c.in.find("100-continue") != std::string::npos) {
                    static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
                    [[maybe_unused]] auto const sent =
                        ::send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
                    c.answered = true;
                }
                continue;
            }
            if (n == 0) {
                c.due = Clock::now(); // the client hung up: close at once
                // The empty buffer tells Answer() to close without sending a reply.
                c.in.clear();
            }
            break;
        }
        // The due time is set just once for a request, so it is counted once, and the delay runs
        // from its last byte rather than from the connect.
        if (c.due == Clock::time_point{} && Whole(c.in)) {
            c.due = Clock::now() + delay_;
            ++requests_;
        }
    }

    void Answer() {
        auto const now = Clock::now();
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (it->due == Clock::time_point{} || it->due > now) {
                ++it;
                continue;
            }
            if (!it->in.empty()) {
                // The announced length of 21 is the 19 characters of the markup plus the final
                // line end; change them together.
                static constexpr char kReply[] = "HTTP/1.1 200 OK\r\nContent-Type: "
                                                 "text/html\r\nContent-Length: 21\r\nConnection: close\r\n"
                                                 "\r\n<html>thanks</html>\r\n";
                // The size less one leaves out the terminating zero, and MSG_NOSIGNAL keeps a
                // client that has gone from killing the test with SIGPIPE.
                [[maybe_unused]] auto const sent = ::send(it->fd, kReply, sizeof kReply - 1, MSG_NOSIGNAL);
            }
            ::shutdown(it->fd, SHUT_WR);
            ::close(it->fd);
            // Done before the erase, which destroys the entry that holds the port index.
            --open_[it->port];
            it = connections_.erase(it);
        }
    }

    std::chrono::milliseconds const delay_;
    std::vector<std::unique_ptr<BoundLoopbackSocket>> listeners_;
    // Connections open now, one count per listener; the highest value reached is kept in
    // most_on_one_.
    std::vector<int> open_;
    std::vector<Connection> connections_;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::atomic<int> most_on_one_{0};
    std::atomic<int> most_at_once_{0};
    std::thread thread_;
};

} // namespace postrix::test
