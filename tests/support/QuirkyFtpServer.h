// A pyftpdlib server on 127.0.0.1 for one test that behaves as some real servers do (quirky_ftp.py beside
// this file names the ways), on a free port, stopped when the object goes.
#pragma once

#include "support/PyFtpServer.h"

#include <fstream>
#include <string>
#include <vector>

namespace postrix::test {

class QuirkyFtpServer {
public:
    static constexpr const char* kUser = "poster";
    static constexpr const char* kPassword = "s3cret-Pw";

    // `options`: quirky_ftp.py's options, such as {"--cut", "150000"}; every command it gets goes to the log.
    QuirkyFtpServer(std::filesystem::path root, std::vector<std::string> options)
        : root_(std::move(root)), log_(root_.string() + ".commands") {
        std::filesystem::create_directories(root_);
        port_ = FreeLoopbackPort();
        std::vector<std::string> args{
            "/usr/bin/python3",
            (std::filesystem::path(__FILE__).parent_path() / "quirky_ftp.py").string(),
            std::to_string(port_),
            root_.string(),
            kUser,
            kPassword,
            "--log",
            log_.string()};
        args.insert(args.end(), options.begin(), options.end());
        pid_ = SpawnQuietly(std::move(args));
        if (pid_ < 0) {
            throw std::runtime_error("cannot start quirky_ftp.py");
        }
        for (int i = 0; i < 100 && !Accepts(port_); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ~QuirkyFtpServer() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    QuirkyFtpServer(const QuirkyFtpServer&) = delete;
    QuirkyFtpServer& operator=(const QuirkyFtpServer&) = delete;

    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    const std::filesystem::path& Root() const { return root_; }
    // The commands received so far, one verb a line.
    std::vector<std::string> Commands() const {
        std::ifstream in(log_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

private:
    std::filesystem::path root_;
    std::filesystem::path log_;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace postrix::test
