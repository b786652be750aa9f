// A test server run as a child process on a loopback port: its output goes to a log file in the test's
// folder, it counts as started once it accepts on its port (a bounded wait, with the log's end in the error
// when it does not), and it is stopped and reaped when the object goes, or with the test process if that dies
// first.
#pragma once

#include "support/LoopbackPort.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace postrix::test {

// A server's folder, made if it is not there yet.
inline std::filesystem::path MadeFolder(std::filesystem::path folder) {
    std::filesystem::create_directories(folder);
    return folder;
}

class ChildServer {
public:
    static constexpr std::chrono::seconds kStartLimit{10};
    static constexpr std::chrono::seconds kStopLimit{5};

    // Starts `args` (a program, by path or by name on PATH, then its arguments) and waits, up to
    // `start_limit`, until it accepts on `port`; throws, naming `name` and quoting the end of `log`, when it
    // cannot start, exits first or does not accept in time.
    ChildServer(std::string name, std::vector<std::string> args, int port, std::filesystem::path log,
                std::chrono::milliseconds start_limit = kStartLimit)
        : name_(std::move(name)), port_(port), log_(std::move(log)) {
        args.at(0) = OnPath(args.at(0));
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        std::string const log_path = log_.string();
        pid_t const parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls that are safe between fork and exec: the test process may run other threads.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) {
                ::_exit(127);
            }
            int const in = ::open("/dev/null", O_RDONLY);
            int const out = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
            if (in < 0 || out < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
                ::dup2(out, STDERR_FILENO) < 0) {
                ::_exit(126);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (pid_ < 0) {
            throw std::runtime_error("cannot start " + name_);
        }
        WaitUntilAccepting(start_limit);
    }
    ~ChildServer() { Stop(); }
    ChildServer(const ChildServer&) = delete;
    ChildServer& operator=(const ChildServer&) = delete;

    int Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    // The child is still up: it accepts on its port.
    bool Running() const { return pid_ > 0 && Accepts(port_); }
    const std::filesystem::path& LogPath() const { return log_; }

    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

private:
    // A bare name is looked up on PATH here, before the fork, so the child only has to exec.
    static std::string OnPath(const std::string& program) {
        if (program.find('/') != std::string::npos) {
            return program;
        }
        char const* const path = std::getenv("PATH");
        std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
        for (std::string folder; std::getline(folders, folder, ':');) {
            std::filesystem::path const candidate = std::filesystem::path(folder) / program;
            if (::access(candidate.c_str(), X_OK) == 0) {
                return candidate.string();
            }
        }
        return program;
    }

    void WaitUntilAccepting(std::chrono::milliseconds limit) {
        auto const give_up = std::chrono::steady_clock::now() + limit;
        while (!Accepts(port_)) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                Fail(WIFEXITED(status) ? "exited with status " + std::to_string(WEXITSTATUS(status))
                                       : "was ended by signal " + std::to_string(WTERMSIG(status)));
            }
            if (std::chrono::steady_clock::now() > give_up) {
                Stop();
                Fail("did not accept on port " + std::to_string(port_) + " within " +
                     std::to_string(limit.count()) + " ms");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    [[noreturn]] void Fail(const std::string& what) const {
        std::string text = Read(log_);
        constexpr std::size_t kTail = 2000;
        if (text.size() > kTail) {
            text = "..." + text.substr(text.size() - kTail);
        }
        throw std::runtime_error(name_ + " " + what + "; the end of " + log_.string() + ":\n" + text);
    }

    // SIGTERM, then SIGKILL for a child that does not end in time; reaped either way.
    void Stop() {
        if (pid_ <= 0) {
            return;
        }
        ::kill(pid_, SIGTERM);
        auto const give_up = std::chrono::steady_clock::now() + kStopLimit;
        while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > give_up) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = -1;
    }

    std::string name_;
    int port_;
    std::filesystem::path log_;
    pid_t pid_ = -1;
};

} // namespace postrix::test
