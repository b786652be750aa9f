// Ports on 127.0.0.1 for test servers: a socket bound to one the kernel picks, a port free right now, a port
// that refuses, and whether a port accepts.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace postrix::test {

// A stream socket of `flags` (SOCK_NONBLOCK, SOCK_CLOEXEC) bound to a loopback port of the kernel's choice,
// owned by the object; it listens only when told.
class BoundLoopbackSocket {
public:
    explicit BoundLoopbackSocket(int flags = 0, int receive_buffer = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | flags, 0);
        if (fd_ >= 0 && receive_buffer > 0) {
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            Close();
            throw std::runtime_error("cannot bind a loopback port");
        }
        port_ = ntohs(address.sin_port);
    }
    ~BoundLoopbackSocket() { Close(); }
    BoundLoopbackSocket(const BoundLoopbackSocket&) = delete;
    BoundLoopbackSocket& operator=(const BoundLoopbackSocket&) = delete;

    void Listen(int backlog) {
        if (::listen(fd_, backlog) != 0) {
            throw std::runtime_error("cannot listen on loopback port " + std::to_string(port_));
        }
    }
    int Fd() const { return fd_; }
    int Port() const { return port_; }

private:
    void Close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    int fd_ = -1;
    int port_ = 0;
};

// A loopback port that refuses connections for as long as the object lives: the socket is bound, so no
// one else gets the port, but it never listens.
class RefusingPort {
public:
    int Port() const { return socket_.Port(); }

private:
    BoundLoopbackSocket socket_;
};

// A loopback port no one listens on right now (the kernel's choice, so two tests rarely meet), for a server
// that binds it itself.
inline int FreeLoopbackPort() {
    return BoundLoopbackSocket().Port();
}

inline bool Accepts(int port) {
    int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool const up = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return up;
}

} // namespace postrix::test
