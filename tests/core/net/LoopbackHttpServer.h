// A small HTTP server on 127.0.0.1 for the transport tests: it records every request's raw bytes and
// answers each with one scripted reply, optionally after a delay (to force a time-out or let an abort act).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace postrix::test {

// A loopback port that refuses connections for as long as the object lives: the socket is bound, so no
// one else gets the port, but it never listens.
class RefusingPort {
public:
    RefusingPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot bind a loopback port");
        }
        port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(fd_); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// What the server answers to every request, after `delay` unless the client hangs up first.
struct ScriptedReply {
    int status = 200;
    std::string body = "thanks";
    std::chrono::milliseconds delay{0};
    // Sent in chunks of this many bytes with "Transfer-Encoding: chunked" and no Content-Length; 0 sends
    // the body whole after its length.
    std::size_t chunk_size = 0;
};

class LoopbackHttpServer {
public:
    using Reply = ScriptedReply;

    // The whole answer, head and body, made from the request's raw bytes; for servers whose answer depends
    // on the method, the path or the headers.
    using Responder = std::function<std::string(const std::string& request)>;

    explicit LoopbackHttpServer(Responder responder) : LoopbackHttpServer(Reply{}) {
        std::lock_guard const lock(mutex_);
        responder_ = std::move(responder);
    }

    explicit LoopbackHttpServer(Reply reply = {}) : reply_(std::move(reply)) {
        listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listen_fd_ < 0 ||
            ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listen_fd_, 8) != 0 ||
            ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot start the loopback HTTP server");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~LoopbackHttpServer() {
        stop_ = true;
        thread_.join();
        ::close(listen_fd_);
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return port_; }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string Url(std::string_view path) const { return "http://" + HostPort() + std::string(path); }

    // Each request as it arrived, head and body, recorded before the reply goes out.
    std::vector<std::string> Requests() const {
        std::lock_guard const lock(mutex_);
        return requests_;
    }

private:
    static constexpr std::chrono::milliseconds kTick{20};
    static constexpr std::chrono::seconds kReadLimit{10};

    bool Readable(int fd) const {
        pollfd entry{fd, POLLIN, 0};
        return ::poll(&entry, 1, static_cast<int>(kTick.count())) > 0;
    }

    void Run() {
        while (!stop_) {
            if (!Readable(listen_fd_)) {
                continue;
            }
            int const connection = ::accept(listen_fd_, nullptr, nullptr);
            if (connection >= 0) {
                Serve(connection);
                ::close(connection);
            }
        }
    }

    void Serve(int connection) {
        std::string const request = ReadRequest(connection);
        {
            std::lock_guard const lock(mutex_);
            requests_.push_back(request);
        }
        if (!WaitUnlessClientLeaves(connection)) {
            return;
        }
        if (Responder const responder = CurrentResponder()) {
            std::string const answer = responder(request);
            ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            return;
        }
        std::string const status = "HTTP/1.1 " + std::to_string(reply_.status) + " Scripted\r\n";
        if (reply_.chunk_size > 0) {
            SendChunked(connection, status);
            return;
        }
        std::string const answer = status + "Content-Length: " + std::to_string(reply_.body.size()) +
                                   "\r\nConnection: close\r\n\r\n" + reply_.body;
        ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
    }

    // A reply whose length the client learns only at its end.
    void SendChunked(int connection, const std::string& status) const {
        std::string answer = status + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        for (std::size_t at = 0; at < reply_.body.size(); at += reply_.chunk_size) {
            std::string const piece = reply_.body.substr(at, reply_.chunk_size);
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            answer += size + piece + "\r\n";
        }
        answer += "0\r\n\r\n";
        ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
    }

    // Reads the head and as much body as its Content-Length announces, within a time bound.
    std::string ReadRequest(int connection) const {
        std::string bytes;
        auto const give_up = std::chrono::steady_clock::now() + kReadLimit;
        while (!stop_ && std::chrono::steady_clock::now() < give_up && !Complete(bytes)) {
            if (!Readable(connection)) {
                continue;
            }
            char chunk[4096];
            ssize_t const got = ::recv(connection, chunk, sizeof chunk, 0);
            if (got <= 0) {
                break;
            }
            bytes.append(chunk, static_cast<size_t>(got));
        }
        return bytes;
    }

    static bool Complete(const std::string& bytes) {
        auto const head_end = bytes.find("\r\n\r\n");
        if (head_end == std::string::npos) {
            return false;
        }
        std::string head = bytes.substr(0, head_end);
        for (char& c : head) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        auto const field = head.find("\r\ncontent-length:");
        size_t const length = field == std::string::npos ? 0 : std::stoul(head.substr(field + 17));
        return bytes.size() >= head_end + 4 + length;
    }

    // False when the client hung up (time-out, abort) before the delay ran out.
    bool WaitUnlessClientLeaves(int connection) const {
        auto const until = std::chrono::steady_clock::now() + reply_.delay;
        while (!stop_ && std::chrono::steady_clock::now() < until) {
            char probe;
            if (Readable(connection) && ::recv(connection, &probe, 1, MSG_PEEK) <= 0) {
                return false;
            }
        }
        return !stop_;
    }

    Responder CurrentResponder() const {
        std::lock_guard const lock(mutex_);
        return responder_;
    }

    Reply const reply_;
    Responder responder_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

} // namespace postrix::test
