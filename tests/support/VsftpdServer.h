// A real vsftpd on 127.0.0.1 for one test, in the foreground on a free port, with its configuration in the
// test's folder: anonymous log-on with uploads into "incoming/", explicit TLS required on the control and
// every data connection (the test certificate), passive and active mode. Stopped when the object goes.
#pragma once

#include "support/TlsServer.h"

#include <sys/stat.h>

#include <fstream>

namespace postrix::test {

class VsftpdServer {
public:
    static constexpr const char* kBinary = "/usr/sbin/vsftpd";
    static constexpr const char* kUser = "anonymous";
    static constexpr const char* kPassword = "poster@example.com";

    // Why this machine cannot run the server, or empty when it can: vsftpd enters its chroot and takes the
    // "ftp" user's rights for an anonymous session, which needs root.
    static std::string Unavailable() {
        if (::access(kBinary, X_OK) != 0) {
            return std::string(kBinary) + " is not installed (scripts/install-deps.sh installs it)";
        }
        if (::geteuid() != 0) {
            return "vsftpd serves anonymous sessions only when started as root";
        }
        return {};
    }

    explicit VsftpdServer(std::filesystem::path dir)
        : dir_(std::move(dir)), port_(FreeLoopbackPort()),
          server_("vsftpd", {kBinary, Configured().string()}, port_, dir_ / "vsftpd.out") {}

    std::string Address() const { return server_.Address(); }
    std::filesystem::path Incoming() const { return dir_ / "root" / "incoming"; }
    // The server's protocol log: every command and reply, passwords included.
    std::string Log() const { return ChildServer::Read(dir_ / "vsftpd.log"); }

private:
    // The folders and the configuration file, made before the server starts: the served root must not be
    // writable by the session's user; its upload folder must be.
    std::filesystem::path Configured() const {
        std::filesystem::create_directories(Incoming());
        std::filesystem::create_directories(dir_ / "empty");
        ::chmod(dir_.c_str(), 0755);
        ::chmod((dir_ / "root").c_str(), 0755);
        ::chmod((dir_ / "empty").c_str(), 0755);
        ::chmod(Incoming().c_str(), 0777);
        std::filesystem::path const path = dir_ / "vsftpd.conf";
        std::ofstream conf(path);
        conf << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port_
             << "\nbackground=NO\nseccomp_sandbox=NO\n"
             << "anonymous_enable=YES\nlocal_enable=NO\nno_anon_password=NO\nwrite_enable=YES\n"
             << "anon_upload_enable=YES\nanon_other_write_enable=YES\nanon_umask=022\n"
             << "anon_root=" << (dir_ / "root").string() << "\n"
             << "secure_chroot_dir=" << (dir_ / "empty").string() << "\n"
             << "pasv_enable=YES\npasv_min_port=" << port_ + 1 << "\npasv_max_port=" << port_ + 40 << "\n"
             << "port_enable=YES\nconnect_from_port_20=NO\n"
             << "xferlog_enable=YES\nlog_ftp_protocol=YES\nvsftpd_log_file=" << (dir_ / "vsftpd.log").string()
             << "\n"
             // Nothing in the clear: no log-on and no transfer without TLS. An upload must end with TLS's
             // own close, so a cut data connection is not taken for a whole file.
             << "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\n"
             << "ssl_ciphers=HIGH\nrequire_ssl_reuse=NO\nssl_request_cert=NO\nstrict_ssl_read_eof=YES\n"
             << "rsa_cert_file=" << TlsFixture("server.pem").string() << "\n"
             << "rsa_private_key_file=" << TlsFixture("server-key.pem").string() << "\n";
        return path;
    }

    std::filesystem::path dir_;
    int port_;
    ChildServer server_;
};

} // namespace postrix::test
