// tinyproxy in the foreground on a free loopback port, with basic authentication, for tests that go
// through a real proxy.
#pragma once

#include "core/net/HttpClient.h"

#include "core/net/LoopbackHttpServer.h"
#include "support/TempDir.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace postrix::test {

// A free loopback port: bound by the kernel's choice, then released for the proxy to take.
inline int FreePort() {
    RefusingPort const port;
    return port.Port();
}

inline bool Accepts(int port) {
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
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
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
    int Port() const { return port_; }

private:
    TempDir folder_;
    int port_;
    pid_t pid_ = -1;
};

} // namespace postrix::test
