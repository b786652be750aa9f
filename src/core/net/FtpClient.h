// The FTP transport the FTP channel uploads through: one session with one server (log on, upload files,
// list one name, log off), telling its caller every command, reply and note of the protocol as it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

// Who wrote a line of the protocol trail.
enum class FtpTrailKind { Client, Server, Info };

enum class FtpMode {
    Binary,
    // Text: the local file may end its lines with CR LF or LF alone; the wire carries CR LF exactly.
    Ascii,
};

struct FtpLogonData {
    // "host", "host:port" or "[IPv6 address]" with an optional ":port"; the port is 21 when none is given.
    std::string server;
    std::string user;
    std::string password;
    bool passive = false; // false: active mode (the server connects back for each transfer)
    // Explicit TLS (AUTH TLS) before the log-on, on the control and every data connection; the log-on fails
    // when the server offers none. The server's certificate and name are verified.
    bool tls = false;
    // A file of PEM certificates trusted beside the system's store when `tls` is set; empty: the system's
    // store alone.
    std::string ca_file{};
};

// What the session reports while it works. All are called on the thread that called the session, from
// inside its calls; one left empty is not called.
struct FtpEvents {
    // One line each: a command sent (a PASS command with its password masked), a reply received, or a
    // note of the transport; without the line end.
    std::function<void(FtpTrailKind, std::string_view)> trail;
    // Polled at least every 250 ms while a call waits; true ends the call with "Operation has been
    // canceled".
    std::function<bool()> should_abort;
    std::function<void()> transfer_started;              // a file's data begin to flow
    std::function<void(std::uint64_t sent)> transferred; // bytes of the file sent so far, when it changes
    std::function<void()> transfer_ended;                // the server confirmed the whole file
};

struct FtpResult {
    bool ok = false;
    std::string error; // when not ok; never holds the password
};

struct FtpUploadResult : FtpResult {
    std::uint64_t bytes_sent = 0; // bytes of file data that went on the wire (CR LF counted as two)
    // The most bytes of the local file the server can hold under the remote name after the call, also when
    // it failed: where an append started plus what went on the wire.
    std::uint64_t may_hold = 0;
};

struct FtpListResult : FtpResult {
    std::vector<std::string> entries; // the lines of the long listing, without line ends
    // Bytes of the listing that came after the kept head and were dropped as they arrived.
    std::uint64_t left_out = 0;
};

// How much of a listing is kept: a listing of one name is a line or two, so anything past this is a server
// that never stops, whose rest is dropped as it arrives; past the second figure the listing is ended.
constexpr std::size_t kListingKeptBytes = 1 << 20;
constexpr std::size_t kListingKeptLines = 10000;
constexpr std::uint64_t kListingReadBytes = std::uint64_t{64} << 20;

// A session holds one control connection from Logon to Logoff (or the client's end), so the files of one
// attempt go through one log-on. Refused before anything is sent: a CR, LF or NUL in any text that would
// reach a command, and a server that is not a host name with an optional port.
class FtpClient {
public:
    virtual ~FtpClient() = default;
    // Ends any session still open, then logs on. `events` serve every call of the new session.
    virtual FtpResult Logon(const FtpLogonData& logon, FtpEvents events) = 0;
    // Sends `local` to `remote` (a name relative to the log-on folder, or absolute with a leading "/"; the
    // folders must exist). A partial file may stay on the server when the upload fails.
    virtual FtpUploadResult Upload(const std::filesystem::path& local, const std::string& remote,
                                   FtpMode mode) = 0;
    // A binary upload that goes on where an earlier one of the same bytes was cut short, after which the
    // server could hold at most `may_hold` bytes of it. The server's file of that name is taken for that
    // upload's part only when it is shorter than the local file, no longer than `may_hold`, and holds the
    // local file's first bytes exactly (read back): only then is the rest appended (APPE), and the server
    // must then tell the local file's size. In every other case, a file it does not hold (550 to SIZE)
    // included, the whole file is sent. `bytes_sent` counts what went this time. A client that cannot resume
    // sends the whole file.
    virtual FtpUploadResult Resume(const std::filesystem::path& local, const std::string& remote,
                                   [[maybe_unused]] std::uint64_t may_hold) {
        return Upload(local, remote, FtpMode::Binary);
    }
    // The long listing ("LIST") of one remote name; its first kListingKeptBytes or kListingKeptLines only.
    virtual FtpListResult ListLong(const std::string& remote) = 0;
    // Ends the session; nothing happens when none is open. Never fails.
    virtual void Logoff() = 0;
};

} // namespace postrix
