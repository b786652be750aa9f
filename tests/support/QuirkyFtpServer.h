// A pyftpdlib server on 127.0.0.1 for one test that behaves as some real servers do (quirky_ftp.py beside
// this file names the ways), on a free port, stopped when the object goes.
#pragma once

#include "support/ChildServer.h"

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
        : root_(MadeFolder(std::move(root))), log_(root_.string() + ".commands"), port_(FreeLoopbackPort()),
          server_("quirky_ftp.py", Args(std::move(options)), port_, root_.string() + ".log") {}

    std::string Address() const { return server_.Address(); }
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
    std::vector<std::string> Args(std::vector<std::string> options) const {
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
        return args;
    }

    std::filesystem::path root_;
    std::filesystem::path log_;
    int port_;
    ChildServer server_;
};

} // namespace postrix::test
