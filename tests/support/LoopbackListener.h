// The listening half of an in-process test server on 127.0.0.1: a socket on a free port and one thread that
// accepts connections one at a time and hands each to the server's handler, then closes it. The object's end
// raises the stop flag, which the accept loop and every bounded wait in a handler watch, and joins the
// thread.
#pragma once

#include "support/LoopbackPort.h"

#include <poll.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace postrix::test {

class LoopbackListener {
public:
    static constexpr std::chrono::milliseconds kTick{20};

    using Handler = std::function<void(int connection)>;

    // `receive_buffer`, when not 0, is each connection's receive buffer in bytes. The server that owns the
    // listener declares it last, so the thread starts after, and ends before, everything the handler uses.
    explicit LoopbackListener(Handler handler, int receive_buffer = 0)
        : socket_(0, receive_buffer), handler_(std::move(handler)) {
        socket_.Listen(8);
        thread_ = std::thread([this] { Run(); });
    }
    ~LoopbackListener() {
        stop_ = true;
        thread_.join();
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const { return socket_.Port(); }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(Port()); }
    // Raised when the server goes: a handler gives up whatever it waits for.
    const std::atomic<bool>& Stopping() const { return stop_; }

    // Whether fd has something to read (or has hung up) within one tick.
    static bool Readable(int fd) {
        pollfd entry{fd, POLLIN, 0};
        return ::poll(&entry, 1, static_cast<int>(kTick.count())) > 0;
    }

private:
    void Run() {
        while (!stop_) {
            if (!Readable(socket_.Fd())) {
                continue;
            }
            int const connection = ::accept(socket_.Fd(), nullptr, nullptr);
            if (connection >= 0) {
                handler_(connection);
                ::close(connection);
            }
        }
    }

    BoundLoopbackSocket socket_;
    Handler handler_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace postrix::test
