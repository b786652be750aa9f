#include "core/net/CurlMailClient.h"

#include "core/net/CurlSupport.h"
#include "core/net/TlsTrust.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace postrix {
namespace {

// An encoded-word holds at most 75 characters: "=?UTF-8?B?" and "?=" leave 63 for base64, 45 bytes.
constexpr std::size_t kEncodedWordBytes = 45;

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Text a header can carry as it is: printable ASCII and tabs, and nothing a reader would take for the start
// of an encoded-word ("=?"), which it would decode into something else.
bool IsPlainHeaderText(std::string_view text) {
    return text.find("=?") == std::string_view::npos &&
           std::all_of(text.begin(), text.end(), [](char c) { return c == '\t' || (c >= 0x20 && c < 0x7F); });
}

std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        std::size_t const n = std::min<std::size_t>(3, bytes.size() - i);
        if (n > 1) {
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        if (n > 2) {
            group |= static_cast<unsigned char>(bytes[i + 2]);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            out += k <= n ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=';
        }
    }
    return out;
}

// Where the next encoded-word must end so that no character is cut in two.
std::size_t ChunkEnd(std::string_view text, std::size_t start) {
    std::size_t end = std::min(text.size(), start + kEncodedWordBytes);
    while (end < text.size() && end > start && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return end > start ? end : std::min(text.size(), start + kEncodedWordBytes);
}

bool IsHeaderName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
    });
}

// A field with a line break would add SMTP commands or header lines: such a message is refused before
// anything is sent.
std::string RefusedField(const MailMessage& message) {
    std::vector<std::pair<std::string, std::string_view>> fields{
        {"The SMTP server", message.server},
        {"The sender address", message.from_address},
        {"The sender name", message.from_name},
        {"The recipient name", message.to_name},
        {"The subject", message.subject},
        {"The SMTP user name", message.transport.user},
        {"The SMTP password", message.transport.password},
        {"The CA file name", message.transport.ca_file}};
    for (const std::string& to : message.recipients) {
        fields.emplace_back("The recipient address", to);
    }
    for (const auto& [name, value] : message.headers) {
        if (!IsHeaderName(name)) {
            return "The header name \"" + name + "\" is not a header name";
        }
        fields.emplace_back("The header " + name, value);
    }
    for (const MailFile& file : message.attachments) {
        fields.emplace_back("The attachment name", file.name);
    }
    for (const auto& [field, value] : fields) {
        if (std::string refused = RefusedText(field, value); !refused.empty()) {
            return refused;
        }
    }
    return {};
}

// A file that cannot be read would stop the message half-way; it is found before anything is sent.
std::string UnreadableAttachment(const MailMessage& message) {
    for (const MailFile& file : message.attachments) {
        std::error_code error;
        if (!file.bytes &&
            (!std::filesystem::is_regular_file(file.path, error) || !std::ifstream(file.path))) {
            return "Cannot read the attachment \"" + file.path + "\"";
        }
    }
    return {};
}

// RFC 5322 wants English day and month names whatever the user's locale.
std::string DateHeader(std::time_t now) {
    static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday], utc.tm_mday,
                  kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

// Unique per message: a random part and the time, at the sender's domain when that is a plain name.
std::string MessageIdHeader(std::string_view from_address, std::time_t now) {
    std::string domain = "postrix.invalid";
    auto const at = from_address.rfind('@');
    if (at != std::string_view::npos) {
        std::string_view const candidate = from_address.substr(at + 1);
        if (!candidate.empty() && std::all_of(candidate.begin(), candidate.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-';
            })) {
            domain = std::string(candidate);
        }
    }
    std::random_device random;
    char text[64];
    std::snprintf(text, sizeof text, "%08x%08x.%lld", random(), random(), static_cast<long long>(now));
    return "<" + std::string(text) + "@" + domain + ">";
}

// An address with its display name, as the From and To headers show it.
std::string NamedAddress(const std::string& name, const std::string& address) {
    std::string const bracketed = "<" + address + ">";
    if (name.empty()) {
        return bracketed;
    }
    if (!IsPlainHeaderText(name)) {
        return EncodeHeaderText(name) + " " + bracketed;
    }
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\" " + bracketed;
}

std::string FromHeader(const MailMessage& message) {
    return NamedAddress(message.from_name, message.from_address);
}

SlistHandle BuildHeaders(const MailMessage& message) {
    std::time_t const now = std::time(nullptr);
    std::string to;
    if (message.recipients.size() == 1) {
        to = NamedAddress(message.to_name, message.recipients.front());
    } else {
        for (const std::string& recipient : message.recipients) {
            to += (to.empty() ? "<" : ", <") + recipient + ">";
        }
    }
    std::vector<std::string> lines{
        "From: " + FromHeader(message), "To: " + to, "Subject: " + EncodeHeaderText(message.subject),
        "Date: " + DateHeader(now), "Message-ID: " + MessageIdHeader(message.from_address, now)};
    for (const auto& [name, value] : message.headers) {
        lines.push_back(name + ": " + EncodeHeaderText(value));
    }
    SlistHandle list;
    for (const std::string& line : lines) {
        if (!Appended(list, line)) {
            return nullptr;
        }
    }
    return list;
}

SlistHandle BuildRecipients(const MailMessage& message) {
    SlistHandle list;
    for (const std::string& recipient : message.recipients) {
        if (!Appended(list, "<" + recipient + ">")) {
            return nullptr;
        }
    }
    return list;
}

bool HasLongLine(std::string_view text) {
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); start < text.size(); end = text.find('\n', start)) {
        if ((end == std::string_view::npos ? text.size() : end) - start > 998) {
            return true;
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

// A file name as RFC 2231 writes a parameter value: UTF-8, every byte but the few plain ones in percent form.
std::string PercentEncoded(std::string_view utf8) {
    static constexpr std::string_view kPlain = "!#$&+-.^_`|~";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : utf8) {
        auto const byte = static_cast<unsigned char>(c);
        if ((byte < 0x80 && std::isalnum(byte) != 0) || kPlain.find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

// The name for readers that know no RFC 2231: ASCII alone, "_" for each character it cannot hold, quoted.
std::string FallbackFileName(std::string_view utf8) {
    std::string out = "\"";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto const byte = static_cast<unsigned char>(utf8[i]);
        if (byte >= 0x80) {
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
                ++i; // the rest of the same character
            }
            out += '_';
        } else if (byte < 0x20 || byte == 0x7F || byte == '?') {
            out += '_';
        } else {
            if (byte == '"' || byte == '\\') {
                out += '\\';
            }
            out += static_cast<char>(byte);
        }
    }
    return out + "\"";
}

// A name beyond plain ASCII goes as "filename*" (RFC 2231), which readers that know it take, followed by
// the plain fallback; each on a line of its own.
std::string ContentDisposition(std::string_view name) {
    std::string header = "Content-Disposition: attachment;";
    if (!IsPlainHeaderText(name)) {
        header += "\r\n filename*=UTF-8''" + PercentEncoded(name) + ";";
    }
    return header + "\r\n filename=" + FallbackFileName(name);
}

CURLcode AddTextPart(curl_mime* mime, const std::string& body) {
    curl_mimepart* part = curl_mime_addpart(mime);
    if (part == nullptr) {
        return CURLE_OUT_OF_MEMORY;
    }
    bool const plain = IsAscii(body) && !HasLongLine(body);
    CURLcode code = curl_mime_data(part, body.data(), body.size());
    if (code == CURLE_OK) {
        code = curl_mime_type(part, plain ? "text/plain; charset=US-ASCII" : "text/plain; charset=UTF-8");
    }
    if (code == CURLE_OK) {
        code = curl_mime_encoder(part, plain ? "7bit" : "quoted-printable");
    }
    return code;
}

CURLcode AddFilePart(curl_mime* mime, const MailFile& file) {
    curl_mimepart* part = curl_mime_addpart(mime);
    if (part == nullptr) {
        return CURLE_OUT_OF_MEMORY;
    }
    CURLcode code = file.bytes ? curl_mime_data(part, file.bytes->data(), file.bytes->size())
                               : curl_mime_filedata(part, file.path.c_str());
    // libcurl would put the name in quotes, where no reader may decode an encoded-word: the part gets its
    // own Content-Disposition, which libcurl then leaves alone.
    SlistHandle disposition;
    if (code == CURLE_OK && !Appended(disposition, ContentDisposition(file.name))) {
        code = CURLE_OUT_OF_MEMORY;
    }
    if (code == CURLE_OK) {
        code = curl_mime_headers(part, disposition.get(), 1);
    }
    if (code == CURLE_OK) {
        static_cast<void>(disposition.release());
    }
    if (code == CURLE_OK) {
        code = curl_mime_type(part, "application/octet-stream");
    }
    if (code == CURLE_OK) {
        code = curl_mime_encoder(part, "base64");
    }
    return code;
}

CURLcode BuildBody(curl_mime* mime, const MailMessage& message) {
    CURLcode code = CURLE_OK;
    if (!message.body.empty() || message.attachments.empty()) {
        code = AddTextPart(mime, message.body);
    }
    for (const MailFile& file : message.attachments) {
        if (code == CURLE_OK) {
            code = AddFilePart(mime, file);
        }
    }
    return code;
}

// Ends the conversation from outside when an abort is requested. libcurl waits for the server's answer
// to a message's end and to QUIT in loops of its own that look at the progress callback only once a
// second; shutting the connection's sockets down ends those waits at once. The watch owns the sockets'
// numbers while libcurl has them open, so it never touches a socket that is closed or reused.
class AbortWatch {
public:
    explicit AbortWatch(const std::function<bool()>& should_abort) : should_abort_(should_abort) {
        if (should_abort_) {
            thread_ = std::thread([this] { Watch(); });
        }
    }
    ~AbortWatch() {
        {
            std::lock_guard const lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    AbortWatch(const AbortWatch&) = delete;
    AbortWatch& operator=(const AbortWatch&) = delete;

    bool Aborted() const { return aborted_.load(); }
    // What should_abort threw, if it did; the abort stands then too.
    std::exception_ptr Failure() const {
        std::lock_guard const lock(mutex_);
        return failure_;
    }

    static curl_socket_t Open(void* user, curlsocktype, curl_sockaddr* address) {
        auto& watch = *static_cast<AbortWatch*>(user);
        std::lock_guard const lock(watch.mutex_);
        if (watch.aborted_) {
            return CURL_SOCKET_BAD;
        }
        int const fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (fd >= 0) {
            watch.sockets_.push_back(fd);
        }
        return fd >= 0 ? fd : CURL_SOCKET_BAD;
    }

    static int Close(void* user, curl_socket_t fd) {
        auto& watch = *static_cast<AbortWatch*>(user);
        std::lock_guard const lock(watch.mutex_);
        watch.sockets_.erase(std::remove(watch.sockets_.begin(), watch.sockets_.end(), fd),
                             watch.sockets_.end());
        return ::close(fd);
    }

private:
    static constexpr std::chrono::milliseconds kPoll{kAbortPollMs};

    void Watch() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            wake_.wait_for(lock, kPoll, [this] { return stop_; });
            if (stop_) {
                return;
            }
            lock.unlock();
            bool abort = true;
            std::exception_ptr failure;
            try {
                abort = should_abort_();
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (abort) {
                failure_ = failure;
                aborted_ = true;
                for (int fd : sockets_) {
                    ::shutdown(fd, SHUT_RDWR);
                }
                return;
            }
        }
    }

    const std::function<bool()>& should_abort_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<bool> aborted_{false};
    std::vector<int> sockets_;
    std::exception_ptr failure_;
    std::thread thread_;
};

// The state libcurl's callbacks share with Send. An exception thrown by one of the message's callbacks
// must not unwind through libcurl's C frames: it is parked here, the conversation stops, and Send rethrows.
struct Conversation {
    Conversation(const MailMessage& sent, const AbortWatch& abort_watch)
        : message(sent), watch(abort_watch) {}
    const MailMessage& message;
    const AbortWatch& watch;
    bool connected = false;
    std::string last_recipient; // of the RCPT command waiting for its reply
    std::string rejected;
    std::string refusal;        // the server's last negative reply
    bool data_accepted = false; // the server answered DATA with 354: the message itself goes out
    std::uint64_t reported = 0;
    std::exception_ptr failure;

    void Stage(MailStage stage) {
        if (failure || !message.on_stage) {
            return;
        }
        try {
            message.on_stage(stage);
        } catch (...) {
            failure = std::current_exception();
        }
    }
};

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string_view FirstLine(std::string_view text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

void OnServerReply(Conversation& talk, std::string_view reply) {
    if (!talk.connected && StartsWith(reply, "220")) {
        talk.connected = true;
        talk.Stage(MailStage::Preparing);
    }
    if (StartsWith(reply, "354")) {
        talk.data_accepted = true;
    }
    if (!reply.empty() && (reply[0] == '4' || reply[0] == '5')) {
        talk.refusal = std::string(FirstLine(reply));
        if (!talk.last_recipient.empty() && talk.rejected.empty()) {
            talk.rejected = talk.last_recipient;
        }
    }
    talk.last_recipient.clear();
}

void OnClientCommand(Conversation& talk, std::string_view command) {
    // A refusal libcurl worked around (EHLO refused, HELO taken) is not the reason for a later failure;
    // the QUIT after a refusal does not clear it.
    if (!StartsWith(command, "QUIT")) {
        talk.refusal.clear();
    }
    if (StartsWith(command, "RCPT TO:<")) {
        std::string_view const rest = FirstLine(command.substr(9));
        talk.last_recipient = std::string(rest.substr(0, rest.rfind('>')));
    } else if (StartsWith(command, "DATA")) {
        talk.Stage(MailStage::Sending);
    }
}

// The SMTP conversation as libcurl sees it: where it stands, and whom the server refused.
int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto& talk = *static_cast<Conversation*>(user);
    std::string_view const text(data, size);
    try {
        if (type == CURLINFO_HEADER_IN) {
            OnServerReply(talk, text);
        } else if (type == CURLINFO_HEADER_OUT) {
            OnClientCommand(talk, text);
        }
    } catch (...) {
        talk.failure = std::current_exception();
    }
    return 0;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent) {
    auto& talk = *static_cast<Conversation*>(user);
    if (talk.watch.Aborted()) {
        return 1;
    }
    auto const now = static_cast<std::uint64_t>(sent);
    if (now == talk.reported || !talk.message.on_progress) {
        return 0;
    }
    talk.reported = now;
    try {
        talk.message.on_progress(now, static_cast<std::uint64_t>(std::max<curl_off_t>(total, 0)));
    } catch (...) {
        talk.failure = std::current_exception();
        return 1;
    }
    return 0;
}

bool AbortRequested(const Conversation& talk) {
    return talk.failure || talk.watch.Aborted();
}

// The protection and log-on the transport asks for. The certificate is verified in every TLS mode.
void SetTransportOptions(CURL* easy, const MailTransport& transport, const std::string& ca_bundle) {
    bool const implicit = transport.security == MailSecurity::Tls;
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, implicit ? "smtps" : "smtp");
    if (transport.security == MailSecurity::StartTls) {
        // Without STARTTLS on offer the conversation ends before the envelope or a password goes out.
        curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    }
    if (transport.security != MailSecurity::None) {
        SetTlsTrust(easy, ca_bundle);
    }
    if (!transport.user.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, transport.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, transport.password.c_str());
    }
}

void SetOptions(CURL* easy, const std::string& url, const MailMessage& message, const curl_slist* recipients,
                curl_slist* headers, curl_mime* mime, Conversation& talk, AbortWatch& watch,
                char* error_buffer) {
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_MAIL_FROM, ("<" + message.from_address + ">").c_str());
    curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime);
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    if (message.stall_seconds > 0) {
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, message.stall_seconds);
        curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, message.stall_seconds);
    }
    SetStallLimit(easy, message.stall_seconds);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, OnDebug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, &talk);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &talk);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, AbortWatch::Open);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &watch);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, AbortWatch::Close);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, &watch);
}

// The rule for a failed conversation: once the server took DATA and every byte of the message was handed
// to the connection (libcurl sends the closing "." line right after), only the server's final reply was
// missing; it may have queued the mail. A conversation cut off earlier left an unfinished message, which a
// server discards.
bool MessageWentOut(CURL* easy, const Conversation& talk) {
    curl_off_t sent = 0;
    curl_off_t total = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &sent);
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &total);
    return talk.data_accepted && total > 0 && sent >= total;
}

std::string ErrorText(CURLcode code, const Conversation& talk, const char* error_buffer) {
    if (talk.watch.Aborted()) {
        return "Operation has been canceled";
    }
    switch (code) {
    case CURLE_ABORTED_BY_CALLBACK:
        return "Operation has been canceled";
    case CURLE_OPERATION_TIMEDOUT:
        return "Operation timed out";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "Error resolving remote host";
    default:
        break;
    }
    // The server's own words say more than libcurl's "RCPT failed: 550".
    if (!talk.refusal.empty()) {
        return talk.refusal;
    }
    return CurlErrorText(code, error_buffer);
}

std::string ServerUrl(const MailServer& server, MailSecurity security) {
    return (security == MailSecurity::Tls ? "smtps://" : "smtp://") + server.host + ":" +
           std::to_string(server.port);
}

// Why the transport cannot be used as set, found before anything is sent; `ca_bundle` receives the
// certificates to trust when the user added a CA file.
std::string TransportRefusal(const MailTransport& transport, std::string& ca_bundle) {
    if (!transport.user.empty() && transport.security == MailSecurity::None) {
        return "The SMTP password is not sent over an unencrypted connection: choose STARTTLS or TLS "
               "for the SMTP server, or clear the SMTP user name";
    }
    if (transport.security == MailSecurity::None || transport.ca_file.empty()) {
        return {};
    }
    CaBundle bundle = CombinedCaBundle(SystemCaBundle(), transport.ca_file);
    ca_bundle = std::move(bundle.pem);
    return bundle.error;
}

} // namespace

std::optional<MailSecurity> ParseMailSecurity(std::string_view text) {
    std::string lower;
    for (char c : text) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower.empty() || lower == "none") {
        return MailSecurity::None;
    }
    if (lower == "starttls") {
        return MailSecurity::StartTls;
    }
    if (lower == "tls") {
        return MailSecurity::Tls;
    }
    return std::nullopt;
}

int DefaultMailPort(MailSecurity security) {
    switch (security) {
    case MailSecurity::StartTls:
        return 587;
    case MailSecurity::Tls:
        return 465;
    case MailSecurity::None:
        break;
    }
    return 25;
}

std::optional<MailServer> ParseMailServer(std::string_view server, int default_port) {
    MailServer parsed;
    parsed.port = default_port;
    std::string_view port;
    if (!server.empty() && server.front() == '[') {
        auto const close = server.find(']');
        if (close == std::string_view::npos || close < 3) {
            return std::nullopt;
        }
        std::string_view const address = server.substr(1, close - 1);
        if (!std::all_of(address.begin(), address.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
            })) {
            return std::nullopt;
        }
        parsed.host = std::string(server.substr(0, close + 1));
        std::string_view const rest = server.substr(close + 1);
        if (!rest.empty() && (rest.front() != ':' || rest.size() == 1)) {
            return std::nullopt;
        }
        port = rest.empty() ? rest : rest.substr(1);
    } else {
        auto const colon = server.find(':');
        std::string_view const host = server.substr(0, colon);
        if (host.empty() || !std::all_of(host.begin(), host.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
            })) {
            return std::nullopt;
        }
        parsed.host = std::string(host);
        if (colon != std::string_view::npos) {
            port = server.substr(colon + 1);
            if (port.empty()) {
                return std::nullopt;
            }
        }
    }
    if (!port.empty()) {
        auto const [end, error] = std::from_chars(port.data(), port.data() + port.size(), parsed.port);
        if (error != std::errc() || end != port.data() + port.size() || parsed.port < 1 ||
            parsed.port > 65535) {
            return std::nullopt;
        }
    }
    return parsed;
}

std::string EncodeHeaderText(std::string_view utf8) {
    if (IsPlainHeaderText(utf8)) {
        return std::string(utf8);
    }
    std::string encoded;
    for (std::size_t start = 0; start < utf8.size();) {
        std::size_t const end = ChunkEnd(utf8, start);
        if (!encoded.empty()) {
            encoded += "\r\n ";
        }
        encoded += "=?UTF-8?B?" + Base64(utf8.substr(start, end - start)) + "?=";
        start = end;
    }
    return encoded;
}

CurlMailClient::CurlMailClient() {
    InitCurl();
}

MailResult CurlMailClient::Send(const MailMessage& message) {
    MailResult result;
    if (result.error = RefusedField(message); !result.error.empty()) {
        return result;
    }
    std::optional<MailServer> const server =
        ParseMailServer(message.server, DefaultMailPort(message.transport.security));
    if (!server) {
        // The setting is not repeated: a user may have put a name and password in it.
        result.error = message.server.empty() ? "No SMTP server is set"
                                              : "Invalid SMTP server: host or host:port expected";
        return result;
    }
    if (result.error = UnreadableAttachment(message); !result.error.empty()) {
        return result;
    }
    std::string ca_bundle;
    if (result.error = TransportRefusal(message.transport, ca_bundle); !result.error.empty()) {
        return result;
    }
    // libcurl closes the sockets through the watch, up to the multi handle's end: the watch outlives both.
    AbortWatch watch(message.should_abort);
    MultiHandle const multi(curl_multi_init());
    // The message is freed after the easy handle that refers to it.
    MimeHandle mime;
    EasyHandle const easy(curl_easy_init());
    if (easy) {
        mime.reset(curl_mime_init(easy.get()));
    }
    SlistHandle const recipients = BuildRecipients(message);
    SlistHandle const headers = BuildHeaders(message);
    if (!multi || !easy || !mime || !headers || (!message.recipients.empty() && !recipients) ||
        BuildBody(mime.get(), message) != CURLE_OK) {
        result.error = curl_easy_strerror(CURLE_OUT_OF_MEMORY);
        return result;
    }
    Conversation talk{message, watch};
    char error_buffer[CURL_ERROR_SIZE] = {};
    std::string const url = ServerUrl(*server, message.transport.security);
    SetOptions(easy.get(), url, message, recipients.get(), headers.get(), mime.get(), talk, watch,
               error_buffer);
    SetTransportOptions(easy.get(), message.transport, ca_bundle);

    talk.Stage(MailStage::Opening);
    CURLcode const code = RunTransfer(
        multi.get(), easy.get(), [&talk] { return AbortRequested(talk); }, error_buffer);
    for (const std::exception_ptr& failure : {talk.failure, watch.Failure()}) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    result.connected = talk.connected;
    if (code == CURLE_OK) {
        result.ok = true;
        talk.Stage(MailStage::Sent);
        if (talk.failure) {
            std::rethrow_exception(talk.failure);
        }
        return result;
    }
    // Whatever libcurl made of the shut-down connection, the user asked for the end.
    result.canceled = code == CURLE_ABORTED_BY_CALLBACK || watch.Aborted();
    result.rejected_recipient = talk.rejected;
    result.error = ErrorText(code, talk, error_buffer);
    result.uncertain = MessageWentOut(easy.get(), talk);
    return result;
}

} // namespace postrix
