// Loopback servers with TLS for one test (tls_servers.py beside this file): an SMTP server in plain,
// STARTTLS or implicit TLS mode, an FTP server that requires explicit TLS, or an HTTPS server; the test
// certificates from tests/fixtures/tls. Started on a free port and stopped when the object goes.
#pragma once

#include "support/ChildServer.h"

#include <string_view>

namespace postrix::test {

// The test authority and the certificates: "server" is signed by "ca" for localhost and 127.0.0.1;
// "rogue" names the same host but is signed by no one the tests trust.
inline std::filesystem::path TlsFixture(std::string_view name) {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / "tls" / name;
}

class TlsServer {
public:
    static constexpr const char* kUser = "mailer";
    static constexpr const char* kPassword = "Tls-s3cret";

    // `kind`: "smtp", "ftps" or "https"; `mode` (smtp): "plain", "starttls" or "tls"; `cert`: "server" or
    // "rogue"; `refused` (smtp): recipients the server answers with 550.
    TlsServer(std::filesystem::path dir, const std::string& kind, const std::string& mode = "starttls",
              const std::string& cert = "server", const std::vector<std::string>& refused = {})
        : dir_(MadeFolder(std::move(dir))), port_(FreeLoopbackPort()),
          server_("the TLS test server (" + kind + ")", Args(kind, mode, cert, refused), port_,
                  dir_ / "server.out") {}

    std::string Address() const { return server_.Address(); }
    std::string LocalhostAddress() const { return "localhost:" + std::to_string(port_); }
    std::filesystem::path Out() const { return dir_ / "out"; }
    // What the server noted: "AUTH PLAIN tls=True user=...", "DATA tls=True auth=True", one a line.
    std::string Log() const { return Read(dir_ / "log.txt"); }

    static std::string Read(const std::filesystem::path& path) { return ChildServer::Read(path); }

private:
    std::vector<std::string> Args(const std::string& kind, const std::string& mode, const std::string& cert,
                                  const std::vector<std::string>& refused) const {
        std::filesystem::create_directories(dir_ / "out");
        std::vector<std::string> args{
            "/usr/bin/python3",
            (std::filesystem::path(__FILE__).parent_path() / "tls_servers.py").string(),
            kind,
            "--mode",
            mode,
            "--port",
            std::to_string(port_),
            "--cert",
            TlsFixture(cert + ".pem").string(),
            "--key",
            TlsFixture(cert + "-key.pem").string(),
            "--user",
            kUser,
            "--password",
            kPassword,
            "--out",
            (dir_ / "out").string(),
            "--log",
            (dir_ / "log.txt").string()};
        for (const std::string& recipient : refused) {
            args.insert(args.end(), {"--refuse", recipient});
        }
        return args;
    }

    std::filesystem::path dir_;
    int port_;
    ChildServer server_;
};

} // namespace postrix::test
