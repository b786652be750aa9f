// A real FTP server (pyftpdlib) on 127.0.0.1 for one test: started on a free port, serving one folder to one
// user, and stopped when the object goes.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace postrix::test {

// A loopback port no one listens on right now (the kernel's choice, so two tests rarely meet).
inline int FreeLoopbackPort() {
    int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no free loopback port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

inline bool Accepts(int port) {
    int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool const up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return up;
}

// Starts `args` (a program's path first) with its output thrown away, as a test server's messages would only
// clutter the test output; -1 when it cannot be started.
inline pid_t SpawnQuietly(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int const spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

class PyFtpServer {
public:
    static constexpr const char* kUser = "poster";
    static constexpr const char* kPassword = "s3cret-Pw";

    // `writable`: the user may store files; otherwise every upload is refused with 550.
    PyFtpServer(std::filesystem::path root, bool writable = true) : root_(std::move(root)) {
        std::filesystem::create_directories(root_);
        port_ = FreeLoopbackPort();
        std::string const passive = std::to_string(port_ + 1) + "-" + std::to_string(port_ + 40);
        // "python3 -m pyftpdlib ARGS", run so that the server ends with the test process even when that
        // is killed before its teardown.
        std::vector<std::string> args{"/usr/bin/python3",
                                      "-c",
                                      "import ctypes, runpy, sys; ctypes.CDLL(None).prctl(1, 15); "
                                      "sys.argv[0] = 'pyftpdlib'; runpy.run_module('pyftpdlib', "
                                      "run_name='__main__', alter_sys=True)",
                                      "-i",
                                      "127.0.0.1",
                                      "-p",
                                      std::to_string(port_),
                                      "-d",
                                      root_.string(),
                                      "-u",
                                      kUser,
                                      "-P",
                                      kPassword,
                                      "-r",
                                      passive};
        if (writable) {
            args.push_back("-w");
        }
        pid_ = SpawnQuietly(std::move(args));
        if (pid_ < 0) {
            throw std::runtime_error("cannot start pyftpdlib");
        }
        for (int i = 0; i < 100 && !Accepts(port_); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!Accepts(port_)) {
            Stop();
            throw std::runtime_error("pyftpdlib did not start on port " + std::to_string(port_));
        }
    }
    ~PyFtpServer() { Stop(); }
    PyFtpServer(const PyFtpServer&) = delete;
    PyFtpServer& operator=(const PyFtpServer&) = delete;

    int Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    const std::filesystem::path& Root() const { return root_; }

private:
    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    std::filesystem::path root_;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace postrix::test
