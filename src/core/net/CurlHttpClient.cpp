#include "core/net/CurlHttpClient.h"

#include "core/net/CurlSupport.h"
#include "core/net/TlsTrust.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <string_view>

namespace postrix {
namespace {

// The state libcurl's callbacks share with Send. An exception thrown by one of the request's callbacks
// must not unwind through libcurl's C frames: it is parked here, the transfer stops, and Send rethrows it.
struct Transfer {
    explicit Transfer(const HttpClientRequest& sent) : request(sent) {}
    const HttpClientRequest& request;
    std::string body;
    std::uint64_t left_out = 0; // body bytes past the request's limit, dropped
    std::uint64_t reported = 0;
    bool sending_reported = false;
    bool connected = false;
    // A first-byte probe whose server sent more than the one byte: the transfer was stopped on purpose.
    bool cut_off = false;
    HttpHeadState head; // of the last response head
    // What went on the wire, as libcurl reports it: the request head and the body.
    std::uint64_t head_out = 0;
    std::uint64_t body_out = 0;
    std::exception_ptr failure;
};

bool AbortRequested(Transfer& transfer) {
    if (transfer.failure) {
        return true;
    }
    try {
        return transfer.request.should_abort && transfer.request.should_abort();
    } catch (...) {
        transfer.failure = std::current_exception();
        return true;
    }
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.request.first_byte_only && transfer.body.size() + size * count > 1) {
        transfer.cut_off = true;
        return 0;
    }
    try {
        if (!transfer.request.body_sink) {
            std::size_t const room =
                transfer.request.body_limit - std::min(transfer.body.size(), transfer.request.body_limit);
            std::size_t const kept = std::min(room, size * count);
            transfer.body.append(data, kept);
            transfer.left_out += size * count - kept;
        } else if (!transfer.request.body_sink(std::string_view(data, size * count))) {
            return 0; // libcurl ends the transfer with a write error
        }
    } catch (...) {
        transfer.failure = std::current_exception();
        return CURL_WRITEFUNC_ERROR;
    }
    return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
    auto& transfer = *static_cast<Transfer*>(user);
    auto const transferred = static_cast<std::uint64_t>(received + sent);
    if (transferred == transfer.reported || !transfer.request.on_progress) {
        return 0;
    }
    transfer.reported = transferred;
    try {
        transfer.request.on_progress(transferred);
    } catch (...) {
        transfer.failure = std::current_exception();
        return 1;
    }
    return 0;
}

// Counts the bytes handed to the connection: only a request whose head and whole body went out can have
// been acted on by the site.
int OnWire(CURL*, curl_infotype type, char*, size_t size, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (type == CURLINFO_HEADER_OUT) {
        transfer.head_out += size;
    } else if (type == CURLINFO_DATA_OUT) {
        transfer.body_out += size;
    }
    return 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(text[i]) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// The status line's words come from the server and are shown in log lines: control characters become
// spaces, and a long text is cut.
std::string ShownReason(std::string_view words) {
    constexpr std::size_t kLongest = 100;
    std::string shown(words.substr(0, kLongest));
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    return shown;
}

// Each header line arrives whole, with its line break.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    auto const header = ReadHeadLine(transfer.head, std::string_view(data, size * count));
    if (!header || !transfer.request.on_header) {
        return size * count;
    }
    try {
        transfer.request.on_header(header->name, header->value);
    } catch (...) {
        transfer.failure = std::current_exception();
        return 0;
    }
    return size * count;
}

// libcurl calls this once the connection is up and right before the request goes out.
int OnSending(void* user, char* peer_ip, char*, int peer_port, int) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.sending_reported) {
        return CURL_PREREQFUNC_OK;
    }
    transfer.sending_reported = true;
    transfer.connected = true;
    try {
        if (transfer.request.on_connected) {
            transfer.request.on_connected(std::string(peer_ip) + " port " + std::to_string(peer_port));
        }
        if (transfer.request.on_sending) {
            transfer.request.on_sending();
        }
    } catch (...) {
        transfer.failure = std::current_exception();
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

// libcurl would take a URL without a scheme as http, and would read files or talk FTP for other schemes,
// so the scheme is checked here before anything is set up.
bool HasWebScheme(std::string_view url) {
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

// libcurl passes CR and LF in these fields on to the wire (extra header lines, an extra request), and a
// NUL would silently cut the text short; such a request is refused before anything is sent.
std::string RefusedField(const HttpClientRequest& request) {
    struct Field {
        std::string_view name;
        std::string_view value;
    };
    std::array<Field, 7> fields{{{"The URL", request.url},
                                 {"The content type", request.content_type},
                                 {"The user agent", request.user_agent},
                                 {"The CA file name", request.ca_file}}};
    if (request.proxy) {
        fields[4] = {"The proxy", request.proxy->host_port};
        fields[5] = {"The proxy user name", request.proxy->user};
        fields[6] = {"The proxy password", request.proxy->password};
    }
    for (const auto& field : fields) {
        if (std::string refused = RefusedText(field.name, field.value); !refused.empty()) {
            return refused;
        }
    }
    // The message names the header, never its value: that may be a key.
    for (auto const& [name, value] : request.headers) {
        if (name.empty() || name.find_first_of(std::string_view(": \t\r\n\0", 6)) != std::string::npos) {
            return "A header name is not a name";
        }
        if (std::string refused = RefusedText("The header " + name, value); !refused.empty()) {
            return refused;
        }
    }
    return {};
}

// The certificates to trust beside libcurl's own when the user added a CA file, read only for a request
// that may meet TLS: a broken CA file must not stop a plain http post. Empty `bundle`: libcurl's own.
std::string TrustedBundle(const HttpClientRequest& request, std::string& bundle) {
    if (request.ca_file.empty() || !(StartsWithNoCase(request.url, "https://") || request.follow_redirects)) {
        return {};
    }
    CaBundle combined = CombinedCaBundle(SystemCaBundle(), request.ca_file);
    bundle = std::move(combined.pem);
    return combined.error;
}

SlistHandle BuildHeaders(const HttpClientRequest& request) {
    SlistHandle list;
    Appended(list, "Connection: close");
    // A form post is small; waiting for a "100 Continue" that many servers never send only adds delay.
    Appended(list, "Expect:");
    if (request.method == HttpMethod::Post || request.method == HttpMethod::Put) {
        Appended(list, "Content-Type: " + request.content_type);
    }
    for (auto const& [name, value] : request.headers) {
        Appended(list, name + ": " + value);
    }
    return list;
}

void SetRequestOptions(CURL* easy, const HttpClientRequest& request, curl_slist* headers, Transfer& transfer,
                       char* error_buffer) {
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // The connection ends with the request and stays out of the multi handle's cache.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    if (request.timeout_seconds > 0) {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, request.timeout_seconds);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (request.method == HttpMethod::Post || request.method == HttpMethod::Put) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        if (request.method == HttpMethod::Put) {
            // The body goes out as a post's does; only the method's name differs.
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
        }
    } else if (request.method == HttpMethod::Head) {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        if (request.first_byte_only) {
            curl_easy_setopt(easy, CURLOPT_RANGE, "0-0");
        }
    }
    if (request.follow_redirects) {
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, OnSending);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, OnWire);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, &transfer);
    if (!request.user_agent.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERAGENT, request.user_agent.c_str());
    }
    SetStallLimit(easy, request.stall_seconds);
}

// The empty strings keep http_proxy and no_proxy from the environment out: the settings alone decide.
void SetProxyOptions(CURL* easy, const std::optional<HttpProxy>& proxy) {
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    if (!proxy) {
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        return;
    }
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy->host_port.c_str());
    if (!proxy->user.empty()) {
        // Separate name and password options, so a colon in the user name cannot shift the split.
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy->user.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxy->password.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_BASIC));
    }
}

std::string ErrorText(CURLcode code, const char* error_buffer) {
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return "Invalid URL";
    case CURLE_OPERATION_TIMEDOUT:
        return "Operation timed out";
    case CURLE_ABORTED_BY_CALLBACK:
        return "Operation has been canceled";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "Error resolving remote host";
    default:
        return CurlErrorText(code, error_buffer);
    }
}

// libcurl's texts do not quote credentials today; this keeps it so whatever a later version writes.
std::string WithoutPassword(std::string text, const std::optional<HttpProxy>& proxy) {
    if (!proxy || proxy->password.empty()) {
        return text;
    }
    for (auto at = text.find(proxy->password); at != std::string::npos; at = text.find(proxy->password, at)) {
        text.replace(at, proxy->password.size(), "*****");
    }
    return text;
}

bool TunnelRefused(long tunnel) {
    return tunnel != 0 && (tunnel < 200 || tunnel > 299);
}

// Whether the answer was written by the proxy itself rather than by the server the URL names (see
// HttpClientResponse::from_proxy). `tunnel` is the answer to an https tunnel's CONNECT, 0 when none.
bool FromProxy(const HttpClientRequest& request, const Transfer& transfer, long status, long tunnel) {
    if (!request.proxy) {
        return false;
    }
    if (tunnel != 0) {
        // Through an open tunnel the proxy sees nothing; every answer in it is the server's.
        return TunnelRefused(tunnel);
    }
    return status == 407 || transfer.head.proxy_authenticate || (status >= 400 && !transfer.head.via);
}

// A proxy that answers itself (refused credentials, a site it cannot reach) may close before it has read a
// POST body; libcurl then reports a send or receive failure although the proxy's answer was read. That
// answer is the result; so is a proxy's refusal of an https tunnel, which libcurl reports the same way.
bool IsProxyAnswer(CURLcode code, bool from_proxy) {
    return from_proxy && (code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR);
}

// The rule for a failed request: once the head and every byte of the body are on their way, the server has
// all it needs to act, so a time-out, a lost connection, an empty reply or an abort after that point leaves
// the outcome unknown. A request cut off earlier is incomplete; no server acts on it.
bool RequestWentOut(const HttpClientRequest& request, const Transfer& transfer) {
    bool const sendsBody = request.method == HttpMethod::Post || request.method == HttpMethod::Put;
    std::uint64_t const body = sendsBody ? request.body.size() : 0;
    return transfer.head_out > 0 && transfer.body_out >= body;
}

} // namespace

struct CurlHttpClient::Multi {
    MultiHandle handle;
};

CurlHttpClient::CurlHttpClient() : multi_(std::make_unique<Multi>()) {
    InitCurl();
    multi_->handle.reset(curl_multi_init());
}

std::optional<HttpHeaderLine> ReadHeadLine(HttpHeadState& head, std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    if (line.substr(0, 5) == "HTTP/") {
        // "HTTP/1.1 404 Not Found": the words after the code.
        head = HttpHeadState{};
        auto const code_end = line.find(' ', line.find(' ') + 1);
        head.reason =
            code_end == std::string_view::npos ? std::string() : ShownReason(line.substr(code_end + 1));
        return std::nullopt;
    }
    auto const colon = line.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
    }
    std::string_view const name = line.substr(0, colon);
    auto const is = [name](std::string_view lower) {
        return name.size() == lower.size() && StartsWithNoCase(name, lower);
    };
    if (is("content-range")) {
        head.content_range = std::string(value);
    }
    head.via = head.via || is("via");
    head.proxy_authenticate = head.proxy_authenticate || is("proxy-authenticate");
    return HttpHeaderLine{name, value};
}

CurlHttpClient::~CurlHttpClient() = default;

HttpClientResponse CurlHttpClient::Send(const HttpClientRequest& request) {
    HttpClientResponse response;
    if (!HasWebScheme(request.url)) {
        response.error = "Invalid URL";
        return response;
    }
    if (response.error = RefusedField(request); !response.error.empty()) {
        return response;
    }
    std::string ca_bundle;
    if (response.error = TrustedBundle(request, ca_bundle); !response.error.empty()) {
        return response;
    }
    SlistHandle const headers = BuildHeaders(request);
    EasyHandle const easy(curl_easy_init());
    if (!multi_->handle || !easy || !headers) {
        response.error = curl_easy_strerror(CURLE_OUT_OF_MEMORY);
        return response;
    }
    Transfer transfer{request};
    char error_buffer[CURL_ERROR_SIZE] = {};
    SetRequestOptions(easy.get(), request, headers.get(), transfer, error_buffer);
    SetProxyOptions(easy.get(), request.proxy);
    SetTlsTrust(easy.get(), ca_bundle);

    CURLcode const code = RunTransfer(
        multi_->handle.get(), easy.get(), [&transfer] { return AbortRequested(transfer); }, error_buffer);
    if (transfer.failure) {
        std::rethrow_exception(transfer.failure);
    }
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &response.status);
    long tunnel = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_HTTP_CONNECTCODE, &tunnel);
    bool const cut_off = code == CURLE_WRITE_ERROR && transfer.cut_off;
    bool const from_proxy = FromProxy(request, transfer, response.status, tunnel);
    if (code == CURLE_OK || cut_off || IsProxyAnswer(code, from_proxy)) {
        response.ok = true;
        response.from_proxy = from_proxy;
        if (TunnelRefused(tunnel)) {
            response.status = tunnel; // the tunnel's answer is the only one there was
        }
        response.reason = std::move(transfer.head.reason);
        response.body = std::move(transfer.body);
        response.body_left_out = transfer.left_out;
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
            length >= 0) {
            response.content_length = static_cast<std::uint64_t>(length);
        }
        response.content_range = std::move(transfer.head.content_range);
    } else {
        response.status = 0;
        response.error = WithoutPassword(ErrorText(code, error_buffer), request.proxy);
        response.uncertain = RequestWentOut(request, transfer);
    }
    if (transfer.connected && request.on_disconnected) {
        request.on_disconnected(response.ok ? "OK" : response.error);
    }
    return response;
}

} // namespace postrix
