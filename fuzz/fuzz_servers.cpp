// Fuzz target: server settings as the user or a site definition gives them ("host", "host:port", "[v6]",
// "[v6]:port"), the proxy port, and the "ENDPOINTS" section of "settings.dat" that moves the program's
// own servers.
//
// Input: one byte of switches, then the setting; when the first switch is set, the rest is "settings.dat"
// instead and its endpoints are the settings read.
//
// Invariants: a server read is a host of host-name or address characters and a port from 1 to 65535, and
// writing it back as "host:port" reads the same; the FTP address made of a setting holds only URL
// characters; the host a connection is counted under is the host the mail and FTP clients connect to;
// a proxy port is in range; every endpoint is set, one line and trimmed, and the update archive's address
// has exactly one "/" between the server and its path.
#include "FuzzCheck.h"
#include "ScratchFolder.h"

#include "core/app/Endpoints.h"
#include "core/net/CurlFtpClient.h"
#include "core/net/CurlMailClient.h"
#include "core/submit/HostGate.h"
#include "core/workspace/Settings.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using postrix::fuzz::Check;

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool OnlyOf(std::string_view text, std::string_view allowed) {
    return text.find_first_not_of(allowed) == std::string_view::npos;
}

constexpr std::string_view kHostChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_";

void CheckServer(std::string_view server, int default_port) {
    if (auto const mail = postrix::ParseMailServer(server, default_port)) {
        Check(mail->port >= 1 && mail->port <= 65535, "a mail server's port is in range");
        bool const bracketed = mail->host.starts_with('[');
        Check(bracketed ? mail->host.ends_with(']') && OnlyOf(mail->host, "[]0123456789abcdefABCDEF:.")
                        : !mail->host.empty() && OnlyOf(mail->host, kHostChars),
              "a mail server's host is a name or a bracketed address");
        std::string const written = mail->host + ":" + std::to_string(mail->port);
        auto const again = postrix::ParseMailServer(written, default_port);
        Check(again && again->host == mail->host && again->port == mail->port, "a mail server reads back");
        Check(postrix::HostKeyOfServer(server, default_port) ==
                  Lower(mail->host) + ":" + std::to_string(mail->port),
              "mails are counted under the host they go to");
    }
    std::string const ftp = postrix::FtpBaseUrl(server);
    if (!ftp.empty()) {
        Check(ftp.starts_with("ftp://") && ftp.ends_with("/") &&
                  OnlyOf(ftp, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_:/[]"),
              "an FTP address holds only URL characters");
        Check(postrix::HostKeyOfServer(server, 21) == Lower(postrix::HostKeyOfUrl(ftp)),
              "uploads are counted under the host they go to");
    }
    std::string const key = postrix::HostKeyOfServer(server, default_port);
    if (!key.empty()) {
        auto const colon = key.rfind(':');
        Check(colon != std::string::npos && colon > 0, "a host key names a host and a port");
        int const port = std::stoi(key.substr(colon + 1));
        Check(port >= 1 && port <= 65535 && key.substr(colon + 1) == std::to_string(port),
              "a host key's port");
        Check(key == Lower(key), "a host key is in lower case");
    }
    if (auto const port = postrix::ParseProxyPort(server)) {
        Check(*port >= postrix::kMinProxyPort && *port <= postrix::kMaxProxyPort, "a proxy port is in range");
    }
}

void CheckEndpoint(const std::string& value) {
    Check(!value.empty(), "an endpoint is set");
    Check(value.find_first_of("\r\n") == std::string::npos, "an endpoint is one line");
    Check(value.front() != ' ' && value.back() != ' ' && value.front() != '\t' && value.back() != '\t',
          "an endpoint is trimmed");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static postrix::fuzz::ScratchFolder const scratch;
    if (size == 0) {
        return 0;
    }
    std::string_view const rest(reinterpret_cast<const char*>(data + 1), size - 1);
    constexpr int kPorts[] = {25, 587, 465, 21};
    int const default_port = kPorts[(data[0] >> 1) % 4];
    if ((data[0] & 1) == 0) {
        CheckServer(rest, default_port);
        return 0;
    }

    postrix::fuzz::ScratchFolder::Write(scratch.path() / "settings.dat", rest);
    postrix::Endpoints const e = postrix::ReadEndpoints(scratch.path());
    for (const std::string* value :
         {&e.UpdateServer, &e.ContributionServer, &e.ContributionMailbox, &e.BHSServer, &e.SimtelInfoMailbox,
          &e.SimtelMaintainerMailbox, &e.SimtelRulesPage}) {
        CheckEndpoint(*value);
    }
    std::string const archive = postrix::UpdateArchiveUrl(e);
    std::string_view const path = postrix::kUpdateArchivePath;
    Check(archive.ends_with(path) && !archive.substr(0, archive.size() - path.size()).ends_with('/'),
          "one slash between the update server and the archive's path");
    CheckServer(e.ContributionServer, default_port);
    return 0;
}
