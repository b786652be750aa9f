// tinyproxy in the foreground on a free loopback port, with basic authentication, for tests that go
// through a real proxy.
#pragma once

#include "core/net/HttpClient.h"

#include "support/ChildServer.h"
#include "support/TempDir.h"

#include <fstream>
#include <string>

namespace postrix::test {

// tinyproxy in the foreground with "user"/"right" as its only credentials, stopped with the object.
class TinyProxy {
public:
    TinyProxy()
        : port_(FreeLoopbackPort()), server_("tinyproxy", {"tinyproxy", "-d", "-c", Configured().string()},
                                             port_, folder_.path() / "tinyproxy.out") {}

    HttpProxy As(std::string password) const { return {server_.Address(), "user", std::move(password)}; }
    bool Running() const { return server_.Running(); }
    int Port() const { return port_; }

private:
    std::filesystem::path Configured() const {
        auto const conf = folder_.path() / "tinyproxy.conf";
        std::ofstream(conf) << "Port " << port_ << "\nListen 127.0.0.1\nAllow 127.0.0.1\n"
                            << "BasicAuth user right\nTimeout 10\nMaxClients 5\nLogLevel Error\n";
        return conf;
    }

    TempDir folder_;
    int port_;
    ChildServer server_;
};

} // namespace postrix::test
