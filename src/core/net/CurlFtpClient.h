// The FTP transport on libcurl.
#pragma once

#include "core/net/FtpClient.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace postrix {

// The URL of the log-on folder of a server given as FtpLogonData::server ("ftp://host:port/"), or empty
// when the text is no host name or address with an optional port from 1 to 65535.
std::string FtpBaseUrl(std::string_view server);

// One libcurl handle and its connection cache per session: Logon opens the control connection and every
// call up to Logoff goes through it. No proxy from the environment is ever used.
class CurlFtpClient final : public FtpClient {
public:
    CurlFtpClient();
    ~CurlFtpClient() override;
    CurlFtpClient(const CurlFtpClient&) = delete;
    CurlFtpClient& operator=(const CurlFtpClient&) = delete;

    FtpResult Logon(const FtpLogonData& logon, FtpEvents events) override;
    FtpUploadResult Resume(const std::filesystem::path& local, const std::string& remote,
                           std::uint64_t may_hold) override;
    FtpUploadResult Upload(const std::filesystem::path& local, const std::string& remote,
                           FtpMode mode) override;
    FtpListResult ListLong(const std::string& remote) override;
    void Logoff() override;

    struct Session; // libcurl's handles and what its callbacks share; public for those C callbacks

private:
    // `append_from`: the bytes the server holds already, passed over in the local file and appended to.
    FtpUploadResult Store(const std::filesystem::path& local, const std::string& remote, FtpMode mode,
                          std::uint64_t append_from);
    // The size the server tells for `remote` (SIZE), or nothing when it tells none.
    std::optional<std::uint64_t> RemoteSize(const std::string& remote);
    // Whether the server's `remote` is exactly the first `size` bytes of `local`, read back (RETR).
    bool HoldsStartOf(const std::string& remote, const std::filesystem::path& local, std::uint64_t size);

    std::unique_ptr<Session> session_;
};

} // namespace postrix
