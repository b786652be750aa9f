// A loopback server whose every connection is handled by a test's own function, for servers that break the
// rules on purpose: read a request and never answer, hang up before the reply, drop after the mail's data,
// stop reading halfway.
#pragma once

#include "support/LoopbackListener.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace postrix::test {

// One accepted connection, with bounded reads so that a test never hangs on a client that went quiet.
class Peer {
public:
    Peer(int fd, const std::atomic<bool>& stop) : fd_(fd), stop_(stop) {}

    // Reads until `marker` has arrived after what earlier reads took (true), or the client hangs up, or the
    // limit passes (false).
    bool ReadUntil(std::string_view marker, std::chrono::seconds limit = std::chrono::seconds(10)) {
        auto const give_up = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (std::size_t const at = received.find(marker, taken_); at != std::string::npos) {
                taken_ = at + marker.size();
                return true;
            }
            if (stop_ || std::chrono::steady_clock::now() > give_up) {
                return false;
            }
            if (!LoopbackListener::Readable(fd_)) {
                continue;
            }
            char chunk[4096];
            ssize_t const got = ::recv(fd_, chunk, sizeof chunk, 0);
            if (got <= 0) {
                return false;
            }
            received.append(chunk, static_cast<std::size_t>(got));
        }
    }
    void Send(std::string_view text) { ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL); }
    // Waits, without answering, until the client hangs up or the limit passes.
    void Stall(std::chrono::seconds limit) { ReadUntil("\x01 no client sends this \x02", limit); }

    std::string received;

private:
    std::size_t taken_ = 0;
    int fd_;
    const std::atomic<bool>& stop_;
};

class MisbehavingServer {
public:
    using Handler = std::function<void(Peer&)>;

    // `receive_buffer`, when not 0, is the size of each connection's receive buffer in bytes: small, it lets
    // a server that stops reading stop the client's sending at once (the kernel would otherwise take in more
    // for seconds).
    explicit MisbehavingServer(Handler handler, int receive_buffer = 0)
        : handler_(std::move(handler)), listener_([this](int fd) { Serve(fd); }, receive_buffer) {}

    int Port() const { return listener_.Port(); }
    std::string HostPort() const { return listener_.HostPort(); }
    int Connections() const { return connections_.load(); }
    // What each connection's client sent, in order.
    std::vector<std::string> Received() const {
        std::lock_guard const lock(mutex_);
        return received_;
    }

private:
    void Serve(int fd) {
        ++connections_;
        Peer peer(fd, listener_.Stopping());
        handler_(peer);
        std::lock_guard const lock(mutex_);
        received_.push_back(peer.received);
    }

    Handler handler_;
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
    LoopbackListener listener_;
};

} // namespace postrix::test
