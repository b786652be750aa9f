#include "core/net/CurlFtpClient.h"

#include "core/net/CurlSupport.h"
#include "core/net/TlsTrust.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {
namespace {

constexpr long kConnectTimeoutSeconds = 30;
constexpr long kReplyTimeoutSeconds = 60;
// A transfer that moves no byte for this long has stalled; the attempt fails and the run may try again.
constexpr long kStallSeconds = 60;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

bool IsAddressChar(char c) {
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' || c == '.';
}

template <typename Pred> bool AllOf(std::string_view text, Pred pred) {
    for (char c : text) {
        if (!pred(c)) {
            return false;
        }
    }
    return true;
}

std::optional<int> PortNumber(std::string_view text) {
    if (text.empty() || text.size() > 5 || !AllOf(text, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int const port = std::stoi(std::string(text));
    return port >= 1 && port <= 65535 ? std::optional<int>(port) : std::nullopt;
}

// Every byte but the unreserved ones and "/" is escaped, so spaces, "%", "?" and "#" in a remote name reach
// the server as written. A leading "/" is escaped too: libcurl then keeps the name absolute.
std::string EscapedPath(std::string_view remote) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < remote.size(); ++i) {
        auto const c = static_cast<unsigned char>(remote[i]);
        bool const plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || (c == '/' && i > 0);
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

bool AllDigits(std::string_view text) {
    return !text.empty() && AllOf(text, [](char c) { return c >= '0' && c <= '9'; });
}

// libcurl's notes are mostly about its own workings (handles, connection caches, states) and would only
// puzzle a user; those about connections and TLS tell what happened on the wire.
bool UserReadableNote(std::string_view line) {
    static constexpr std::string_view kReadable[] = {
        "Trying ",
        "Connected to ",
        "Connecting to ",
        "Failed to connect",
        "Connection timed out",
        "Operation timed out",
        "SSL connection using",
        "Server certificate",
        "subject:",
        "issuer:",
        "start date:",
        "expire date:",
        "subjectAltName:",
        "SSL certificate",
        "TLSv1",
        "ALPN",
        "Doing the SSL/TLS handshake",
    };
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    for (std::string_view const start : kReadable) {
        if (line.starts_with(start)) {
            return true;
        }
    }
    return false;
}

std::string Masked(std::string_view line) {
    if (line.size() >= 5 && (line.substr(0, 5) == "PASS " || line.substr(0, 5) == "pass ")) {
        return "PASS ********";
    }
    return std::string(line);
}

} // namespace

std::string FtpBaseUrl(std::string_view server) {
    std::string_view host = server;
    std::string_view port;
    bool bracketed = false;
    if (!server.empty() && server.front() == '[') {
        auto const close = server.find(']');
        if (close == std::string_view::npos) {
            return {};
        }
        host = server.substr(1, close - 1);
        std::string_view const rest = server.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') {
            return {};
        }
        port = rest.empty() ? rest : rest.substr(1);
        bracketed = true;
        if (port.empty() && !rest.empty()) {
            return {};
        }
    } else if (auto const colon = server.find(':'); colon != std::string_view::npos) {
        if (server.find(':', colon + 1) != std::string_view::npos) {
            bracketed = true; // an IPv6 address written without brackets: the port is the default
        } else {
            host = server.substr(0, colon);
            port = server.substr(colon + 1);
            if (port.empty()) {
                return {};
            }
        }
    }
    bool const host_ok = !host.empty() && (bracketed ? AllOf(host, IsAddressChar) : AllOf(host, IsHostChar));
    std::optional<int> const number = port.empty() ? std::optional<int>(21) : PortNumber(port);
    if (!host_ok || !number) {
        return {};
    }
    std::string const shown = bracketed ? "[" + std::string(host) + "]" : std::string(host);
    return "ftp://" + shown + ":" + std::to_string(*number) + "/";
}

// What libcurl's callbacks share with the call under way. An exception thrown by one of the caller's
// callbacks must not unwind through libcurl's C frames: it is parked here, the call stops, and the
// client rethrows it.
struct CurlFtpClient::Session {
    FtpLogonData logon;
    FtpEvents events;
    std::string base_url;
    std::string ca_bundle; // the certificates to trust when the user added a CA file
    MultiHandle multi;
    EasyHandle easy;
    char error_buffer[CURL_ERROR_SIZE] = {};

    // The call under way.
    File file;
    bool ascii = false;
    bool held_cr = false; // a CR ending the last chunk read, sent or dropped with the byte after it
    bool started = false;
    bool aborted = false;
    std::uint64_t fed = 0;       // bytes handed to libcurl
    std::uint64_t line_ends = 0; // LF bytes among them: each goes out as CR LF in ASCII mode
    std::uint64_t reported = 0;
    // A listing: its kept head, and what came after it.
    std::string listing;
    std::size_t listing_lines = 0;
    bool listing_full = false;
    std::uint64_t listing_read = 0;
    std::uint64_t left_out = 0;
    // A file read back: compared with the local file's first `compare_size` bytes as it arrives.
    File compare;
    std::uint64_t compare_size = 0;
    std::uint64_t compared = 0;
    // The latest refusing replies (4xx, 5xx) of the call, newest last: an error that names only a reply's
    // code gets the reply's own text from here.
    std::vector<std::string> refusals;
    std::exception_ptr failure;

    void StartCall() {
        file.reset();
        compare.reset();
        ascii = held_cr = started = aborted = listing_full = false;
        fed = line_ends = reported = listing_read = left_out = compare_size = compared = 0;
        listing.clear();
        listing_lines = 0;
        refusals.clear();
        failure = nullptr;
        error_buffer[0] = '\0';
    }

    template <typename F> void Guarded(F&& f) {
        if (failure) {
            return;
        }
        try {
            f();
        } catch (...) {
            failure = std::current_exception();
        }
    }

    bool AbortRequested() {
        if (!failure && events.should_abort) {
            Guarded([this] {
                if (events.should_abort()) {
                    aborted = true;
                }
            });
        }
        return aborted || failure != nullptr;
    }

    // `curl_note`: a note of libcurl's, shown only when it tells the user something.
    void Trail(FtpTrailKind kind, std::string_view text, bool curl_note = false) {
        while (!text.empty()) {
            auto const end = text.find_first_of("\r\n");
            std::string_view const line = text.substr(0, end);
            if (kind == FtpTrailKind::Server && (line.starts_with('4') || line.starts_with('5'))) {
                constexpr std::size_t kKeptRefusals = 8;
                if (refusals.size() == kKeptRefusals) {
                    refusals.erase(refusals.begin());
                }
                refusals.emplace_back(line);
            }
            if (events.trail && !line.empty() && (!curl_note || UserReadableNote(line))) {
                Guarded([&] { events.trail(kind, Masked(line)); });
            }
            if (end == std::string_view::npos) {
                break;
            }
            text.remove_prefix(end + 1);
        }
    }
};

namespace {

using Session = CurlFtpClient::Session;

int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto& session = *static_cast<Session*>(user);
    std::string_view const text(data, size);
    switch (type) {
    case CURLINFO_HEADER_OUT:
        session.Trail(FtpTrailKind::Client, text);
        break;
    case CURLINFO_HEADER_IN:
        session.Trail(FtpTrailKind::Server, text);
        break;
    case CURLINFO_TEXT:
        session.Trail(FtpTrailKind::Info, text, true);
        break;
    default:
        break;
    }
    return 0;
}

// Text goes out with its CR LF line ends turned into LF alone: libcurl's ASCII mode turns every LF into
// CR LF, and would send CR CR LF for a CR LF.
size_t FromTextFile(char* buffer, size_t room, Session& session) {
    size_t out = 0;
    if (session.held_cr) {
        room -= 1; // the held CR may have to go out in front of this chunk
    }
    std::string chunk(room, '\0');
    size_t const got = std::fread(chunk.data(), 1, room, session.file.get());
    for (size_t i = 0; i < got; ++i) {
        char const c = chunk[i];
        if (session.held_cr) {
            session.held_cr = false;
            if (c != '\n') {
                buffer[out++] = '\r';
            }
        }
        if (c == '\r') {
            session.held_cr = true;
            continue;
        }
        buffer[out++] = c;
    }
    if (got == 0 && session.held_cr) {
        session.held_cr = false;
        buffer[out++] = '\r';
    }
    return out;
}

// Where a resumed upload starts: the bytes the server holds already are passed over, not read.
int OnSeek(void* user, curl_off_t offset, int origin) {
    auto& session = *static_cast<Session*>(user);
    return ::fseeko(session.file.get(), static_cast<off_t>(offset), origin) == 0 ? CURL_SEEKFUNC_OK
                                                                                 : CURL_SEEKFUNC_FAIL;
}

size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
    auto& session = *static_cast<Session*>(user);
    if (!session.started) {
        session.started = true;
        if (session.events.transfer_started) {
            session.Guarded([&] { session.events.transfer_started(); });
        }
    }
    if (session.failure) {
        return CURL_READFUNC_ABORT;
    }
    size_t const room = size * count;
    size_t const out =
        session.ascii ? FromTextFile(buffer, room, session) : std::fread(buffer, 1, room, session.file.get());
    if (out == 0 && std::ferror(session.file.get())) {
        return CURL_READFUNC_ABORT;
    }
    session.fed += out;
    if (session.ascii) {
        for (size_t i = 0; i < out; ++i) {
            session.line_ends += buffer[i] == '\n' ? 1 : 0;
        }
    }
    return out;
}

// Keeps the listing's head and counts the rest: a server that sends without end cannot fill the memory, and
// past kListingReadBytes the listing is ended.
size_t OnListing(char* data, size_t size, size_t count, void* user) {
    auto& s = *static_cast<Session*>(user);
    size_t const n = size * count;
    s.listing_read += n;
    std::string_view chunk(data, n);
    while (!s.listing_full && !chunk.empty()) {
        size_t const room = kListingKeptBytes - s.listing.size();
        size_t const line_end = chunk.find('\n');
        size_t const take = std::min(room, line_end == std::string_view::npos ? chunk.size() : line_end + 1);
        s.Guarded([&] { s.listing.append(chunk.substr(0, take)); });
        if (take == line_end + 1) {
            ++s.listing_lines;
        }
        chunk.remove_prefix(take);
        s.listing_full = s.listing.size() >= kListingKeptBytes || s.listing_lines >= kListingKeptLines;
    }
    s.left_out += chunk.size();
    if (s.failure || s.listing_read > kListingReadBytes) {
        return CURL_WRITEFUNC_ERROR;
    }
    return n;
}

size_t OnDiscard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// Compares a file read back with the local file's start; a difference or a longer file ends the read.
size_t OnReadBack(char* data, size_t size, size_t count, void* user) {
    auto& s = *static_cast<Session*>(user);
    size_t const n = size * count;
    std::string local(n, '\0');
    if (s.compared + n > s.compare_size || std::fread(local.data(), 1, n, s.compare.get()) != n ||
        std::string_view(data, n) != local) {
        return CURL_WRITEFUNC_ERROR;
    }
    s.compared += n;
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
    auto& session = *static_cast<Session*>(user);
    auto const bytes = static_cast<std::uint64_t>(sent);
    if (bytes != session.reported && session.events.transferred) {
        session.reported = bytes;
        session.Guarded([&] { session.events.transferred(bytes); });
    }
    return session.failure ? 1 : 0;
}

void SetCommonOptions(Session& s, const std::string& url) {
    CURL* easy = s.easy.get();
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, s.error_buffer);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    // Separate name and password options, so a colon in the user name cannot shift the split.
    curl_easy_setopt(easy, CURLOPT_USERNAME, s.logon.user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, s.logon.password.c_str());
    // Names go to the server whole ("STOR incoming/tool.zip"), so no folder is entered on the way.
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(easy, CURLOPT_FTPPORT, s.logon.passive ? nullptr : "-");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, kReplyTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_ACCEPTTIMEOUT_MS, kConnectTimeoutSeconds * 1000);
    SetStallLimit(easy, kStallSeconds);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, OnDebug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, &s);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &s);
    if (s.logon.tls) {
        // "AUTH TLS" first, as the standard has it; libcurl would otherwise try the older "AUTH SSL" first.
        curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(easy, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        // Under TLS 1.3 the server sends session tickets on each data connection after the handshake. An
        // upload never reads them, so closing the data connection resets it and the server loses the file's
        // last bytes ("426 Failure reading network stream"): TLS 1.2 sends no such late tickets.
        curl_easy_setopt(easy, CURLOPT_SSLVERSION,
                         static_cast<long>(CURL_SSLVERSION_DEFAULT) |
                             static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
        SetTlsTrust(easy, s.ca_bundle);
    }
}

// Runs the call through the multi handle, which keeps the control connection between the calls of a
// session.
CURLcode Perform(Session& s) {
    CURLcode const code = RunTransfer(
        s.multi.get(), s.easy.get(), [&s] { return s.AbortRequested(); }, s.error_buffer);
    if (s.failure) {
        std::rethrow_exception(s.failure);
    }
    return code;
}

// libcurl names a refused command by the reply's code alone ("Failed FTP upload: 553"): the reply of that
// code the call got says why.
std::string WithReply(std::string text, const Session& s) {
    if (text.size() < 4 || text[text.size() - 4] != ' ' ||
        !AllDigits(std::string_view(text).substr(text.size() - 3))) {
        return text;
    }
    std::string_view const code = std::string_view(text).substr(text.size() - 3);
    for (auto it = s.refusals.rbegin(); it != s.refusals.rend(); ++it) {
        if (it->starts_with(code)) {
            return text.substr(0, text.size() - 3) + *it;
        }
    }
    return text;
}

std::string ErrorText(CURLcode code, const Session& s) {
    std::string text;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        // libcurl gives a server's 421 (closing the connection) as a time-out.
        text = !s.refusals.empty() && s.refusals.back().starts_with("421")
                   ? "The server closed the connection: " + s.refusals.back()
                   : "Operation timed out";
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        return "Operation has been canceled";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "Error resolving remote host";
    default:
        text = WithReply(CurlErrorText(code, s.error_buffer), s);
        break;
    }
    // Neither libcurl's texts nor a server's replies quote credentials today; this keeps it so whatever a
    // later version or an odd server writes.
    std::string const& password = s.logon.password;
    if (!password.empty()) {
        for (auto at = text.find(password); at != std::string::npos; at = text.find(password, at)) {
            text.replace(at, password.size(), "********");
        }
    }
    return text;
}

// libcurl 7.87 and 7.88 open an active-mode data connection without TLS even after PROT P: the file
// would go out in the clear (and a server that wants TLS there fails the transfer).
bool ActiveDataSkipsTls() {
    unsigned const version = curl_version_info(CURLVERSION_NOW)->version_num;
    return version >= 0x075700 && version < 0x080000;
}

template <typename Result> Result Failed(std::string error) {
    Result result;
    result.error = std::move(error);
    return result;
}

} // namespace

CurlFtpClient::CurlFtpClient() {
    InitCurl();
}

CurlFtpClient::~CurlFtpClient() = default;

FtpResult CurlFtpClient::Logon(const FtpLogonData& logon, FtpEvents events) {
    Logoff();
    for (auto const& [what, text] :
         {std::pair<std::string_view, std::string_view>{"The FTP server", logon.server},
          {"The FTP user name", logon.user},
          {"The FTP password", logon.password},
          {"The CA file name", logon.ca_file}}) {
        if (std::string refused = RefusedText(what, text); !refused.empty()) {
            return Failed<FtpResult>(std::move(refused));
        }
    }
    std::string base_url = FtpBaseUrl(logon.server);
    if (base_url.empty()) {
        return Failed<FtpResult>("Invalid FTP server: " + logon.server);
    }
    auto session = std::make_unique<Session>();
    session->logon = logon;
    session->events = std::move(events);
    session->base_url = std::move(base_url);
    if (logon.tls && !logon.passive && ActiveDataSkipsTls()) {
        session->logon.passive = true;
        session->Trail(FtpTrailKind::Info, "Passive mode is used: this libcurl (" +
                                               std::string(curl_version_info(CURLVERSION_NOW)->version) +
                                               ") would send active-mode data unencrypted");
    }
    if (logon.tls && !logon.ca_file.empty()) {
        CaBundle bundle = CombinedCaBundle(SystemCaBundle(), logon.ca_file);
        if (!bundle.error.empty()) {
            return Failed<FtpResult>(std::move(bundle.error));
        }
        session->ca_bundle = std::move(bundle.pem);
    }
    session->multi.reset(curl_multi_init());
    session->easy.reset(curl_easy_init());
    if (!session->multi || !session->easy) {
        return Failed<FtpResult>(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    }
    session->StartCall();
    SetCommonOptions(*session, session->base_url);
    // Log-on alone: the server's greeting, USER, PASS and the log-on folder, and no transfer.
    curl_easy_setopt(session->easy.get(), CURLOPT_NOBODY, 1L);
    CURLcode const code = Perform(*session);
    if (code != CURLE_OK) {
        return Failed<FtpResult>(ErrorText(code, *session));
    }
    session_ = std::move(session);
    return FtpResult{true, {}};
}

FtpUploadResult CurlFtpClient::Upload(const std::filesystem::path& local, const std::string& remote,
                                      FtpMode mode) {
    return Store(local, remote, mode, 0);
}

FtpUploadResult CurlFtpClient::Resume(const std::filesystem::path& local, const std::string& remote,
                                      std::uint64_t may_hold) {
    std::error_code ec;
    std::uint64_t const size = std::filesystem::file_size(local, ec);
    if (ec || !session_ || !RefusedText("The remote file name", remote).empty()) {
        return Store(local, remote, FtpMode::Binary, 0);
    }
    // A server may keep an older file under the name, or write uploads under another name until they are
    // whole: what it holds is the cut upload's part only when it could be and is byte for byte.
    std::optional<std::uint64_t> const held = RemoteSize(remote);
    bool const resumable =
        held && *held > 0 && *held < size && *held <= may_hold && HoldsStartOf(remote, local, *held);
    if (!resumable) {
        if (held) {
            session_->Trail(FtpTrailKind::Info,
                            "The server's " + std::to_string(*held) +
                                " bytes are not the cut upload's: the whole file is sent");
        }
        return Store(local, remote, FtpMode::Binary, 0);
    }
    FtpUploadResult const appended = Store(local, remote, FtpMode::Binary, *held);
    if (!appended.ok) {
        return appended;
    }
    std::optional<std::uint64_t> const after = RemoteSize(remote);
    if (after == size) {
        return appended;
    }
    session_->Trail(FtpTrailKind::Info, "The server holds " + (after ? std::to_string(*after) : "no size") +
                                            " after the append, not " + std::to_string(size) +
                                            " bytes: the whole file is sent");
    FtpUploadResult whole = Store(local, remote, FtpMode::Binary, 0);
    whole.bytes_sent += appended.bytes_sent;
    return whole;
}

std::optional<std::uint64_t> CurlFtpClient::RemoteSize(const std::string& remote) {
    Session& s = *session_;
    s.StartCall();
    SetCommonOptions(s, s.base_url + EscapedPath(remote));
    CURL* easy = s.easy.get();
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    // libcurl hands the size over as a header line too; it is read below.
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnDiscard);
    curl_off_t length = -1;
    if (Perform(s) != CURLE_OK ||
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(length);
}

bool CurlFtpClient::HoldsStartOf(const std::string& remote, const std::filesystem::path& local,
                                 std::uint64_t size) {
    Session& s = *session_;
    s.StartCall();
    s.compare.reset(std::fopen(local.c_str(), "rb"));
    s.compare_size = size;
    if (!s.compare) {
        return false;
    }
    SetCommonOptions(s, s.base_url + EscapedPath(remote));
    CURL* easy = s.easy.get();
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnReadBack);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &s);
    // A difference or a longer file ends the read with an error.
    bool const same = Perform(s) == CURLE_OK && s.compared == size;
    s.compare.reset();
    return same;
}

FtpUploadResult CurlFtpClient::Store(const std::filesystem::path& local, const std::string& remote,
                                     FtpMode mode, std::uint64_t append_from) {
    if (!session_) {
        return Failed<FtpUploadResult>("Not logged on");
    }
    if (std::string refused = RefusedText("The remote file name", remote); !refused.empty()) {
        return Failed<FtpUploadResult>(std::move(refused));
    }
    if (remote.empty() || remote.back() == '/') {
        return Failed<FtpUploadResult>("The remote file name is empty");
    }
    Session& s = *session_;
    s.StartCall();
    s.file.reset(std::fopen(local.c_str(), "rb"));
    if (!s.file) {
        return Failed<FtpUploadResult>("Unable to read " + local.string());
    }
    s.ascii = mode == FtpMode::Ascii;
    std::string const url = s.base_url + EscapedPath(remote);
    SetCommonOptions(s, url);
    CURL* easy = s.easy.get();
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, OnRead);
    curl_easy_setopt(easy, CURLOPT_READDATA, &s);
    curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, s.ascii ? 1L : 0L);
    std::error_code ec;
    auto const size = std::filesystem::file_size(local, ec);
    if (!s.ascii && !ec) {
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    }
    if (append_from > 0 && !s.ascii) {
        // libcurl seeks the file past what the server holds and sends the rest with APPE.
        curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(append_from));
        curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, OnSeek);
        curl_easy_setopt(easy, CURLOPT_SEEKDATA, &s);
    } else {
        append_from = 0;
    }
    CURLcode const code = Perform(s);
    s.file.reset();
    FtpUploadResult result;
    result.may_hold = append_from + s.fed + (s.ascii ? s.line_ends : 0);
    if (code != CURLE_OK) {
        result.error = ErrorText(code, s);
        return result;
    }
    if (s.events.transfer_ended) {
        s.events.transfer_ended();
    }
    result.ok = true;
    result.bytes_sent = s.fed + (s.ascii ? s.line_ends : 0);
    return result;
}

FtpListResult CurlFtpClient::ListLong(const std::string& remote) {
    if (!session_) {
        return Failed<FtpListResult>("Not logged on");
    }
    if (std::string refused = RefusedText("The remote file name", remote); !refused.empty()) {
        return Failed<FtpListResult>(std::move(refused));
    }
    Session& s = *session_;
    s.StartCall();
    // On a file's URL libcurl would fetch the file: the name goes in the command on the log-on folder.
    SetCommonOptions(s, s.base_url);
    std::string const command = "LIST " + remote;
    CURL* easy = s.easy.get();
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, command.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnListing);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &s);
    CURLcode const code = Perform(s);
    bool const ended_by_us = code == CURLE_WRITE_ERROR && s.listing_read > kListingReadBytes;
    if (code != CURLE_OK && !ended_by_us) {
        std::string error = ErrorText(code, s);
        // libcurl words a refused listing as it would a refused download ("RETR response: 550").
        if (std::string_view const wrong = "RETR response: "; error.starts_with(wrong)) {
            error.replace(0, wrong.size(), "Failed FTP listing: ");
        }
        return Failed<FtpListResult>(std::move(error));
    }
    FtpListResult result;
    result.ok = true;
    result.left_out = s.left_out;
    if (s.left_out > 0) {
        // A line cut at the head's end is no entry.
        std::size_t const whole = s.listing.rfind('\n') + 1;
        result.left_out += s.listing.size() - whole;
        s.listing.resize(whole);
    }
    std::string_view rest = s.listing;
    while (!rest.empty()) {
        auto const end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            result.entries.emplace_back(line);
        }
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    return result;
}

void CurlFtpClient::Logoff() {
    // The multi handle's end closes the control connection (QUIT) before the easy handle goes.
    if (session_) {
        session_->multi.reset();
    }
    session_.reset();
}

} // namespace postrix
