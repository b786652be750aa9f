// A small HTTP server on 127.0.0.1 for the transport tests: it records every request's raw bytes and
// answers each with one scripted reply, optionally after a delay (to force a time-out or let an abort act).
#pragma once

#include "support/LoopbackListener.h"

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

    explicit LoopbackHttpServer(Reply reply = {}) : reply_(std::move(reply)) {}

    int Port() const { return listener_.Port(); }
    std::string HostPort() const { return listener_.HostPort(); }
    std::string Url(std::string_view path) const { return "http://" + HostPort() + std::string(path); }

    // Each request as it arrived, head and body, recorded before the reply goes out.
    std::vector<std::string> Requests() const {
        std::lock_guard const lock(mutex_);
        return requests_;
    }

private:
    static constexpr std::chrono::seconds kReadLimit{10};

    static bool Readable(int fd) { return LoopbackListener::Readable(fd); }
    bool Stopping() const { return listener_.Stopping(); }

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
        while (!Stopping() && std::chrono::steady_clock::now() < give_up && !Complete(bytes)) {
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
        while (!Stopping() && std::chrono::steady_clock::now() < until) {
            char probe;
            if (Readable(connection) && ::recv(connection, &probe, 1, MSG_PEEK) <= 0) {
                return false;
            }
        }
        return !Stopping();
    }

    Responder CurrentResponder() const {
        std::lock_guard const lock(mutex_);
        return responder_;
    }

    Reply const reply_;
    Responder responder_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    LoopbackListener listener_{[this](int connection) { Serve(connection); }};
};

} // namespace postrix::test
