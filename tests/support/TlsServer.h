// Loopback servers with TLS for one test (tls_servers.py beside this file): an SMTP server in plain,
// STARTTLS or implicit TLS mode, an FTP server that requires explicit TLS, or an HTTPS server; the test
// certificates from tests/fixtures/tls. Started on a free port and stopped when the object goes.
#pragma once

#include "support/PyFtpServer.h"

#include <fstream>
#include <sstream>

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
    // "rogue".
    TlsServer(std::filesystem::path dir, std::string kind, std::string mode = "starttls",
              std::string cert = "server")
        : dir_(std::move(dir)) {
        std::filesystem::create_directories(dir_ / "out");
        port_ = FreeLoopbackPort();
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
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir_ / "stderr.txt").c_str(),
                                         O_WRONLY | O_CREAT, 0600);
        int const spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            throw std::runtime_error("cannot start the TLS test server");
        }
        for (int i = 0; i < 100 && !Accepts(port_); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!Accepts(port_)) {
            Stop();
            throw std::runtime_error("the TLS test server did not start: " + Read(dir_ / "stderr.txt"));
        }
    }
    ~TlsServer() { Stop(); }
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string LocalhostAddress() const { return "localhost:" + std::to_string(port_); }
    std::filesystem::path Out() const { return dir_ / "out"; }
    // What the server noted: "AUTH PLAIN tls=True user=...", "DATA tls=True auth=True", one a line.
    std::string Log() const { return Read(dir_ / "log.txt"); }

    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

private:
    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    std::filesystem::path dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace postrix::test
