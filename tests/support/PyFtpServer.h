// A real FTP server (pyftpdlib) on 127.0.0.1 for one test: started on a free port, serving one folder to one
// user, and stopped when the object goes.
#pragma once

#include "support/ChildServer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace postrix::test {

class PyFtpServer {
public:
    static constexpr const char* kUser = "poster";
    static constexpr const char* kPassword = "s3cret-Pw";

    // `writable`: the user may store files; otherwise every upload is refused with 550. The server's own
    // messages go beside the folder, not into what it serves.
    PyFtpServer(std::filesystem::path root, bool writable = true)
        : root_(MadeFolder(std::move(root))), port_(FreeLoopbackPort()),
          server_("pyftpdlib", Args(writable), port_, root_.string() + ".log") {}

    int Port() const { return port_; }
    std::string Address() const { return server_.Address(); }
    const std::filesystem::path& Root() const { return root_; }

private:
    std::vector<std::string> Args(bool writable) const {
        std::vector<std::string> args{"/usr/bin/python3",
                                      "-m",
                                      "pyftpdlib",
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
                                      std::to_string(port_ + 1) + "-" + std::to_string(port_ + 40)};
        if (writable) {
            args.push_back("-w");
        }
        return args;
    }

    std::filesystem::path root_;
    int port_;
    ChildServer server_;
};

} // namespace postrix::test
