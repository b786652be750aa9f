// The HTTP transport the HTTP channel sends its form submissions through: one request in, one response out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace postrix {

// Head asks for the head of the response alone (no body is sent or received); Put sends its body as Post
// does.
enum class HttpMethod { Post, Get, Head, Put };

// A proxy as the settings give it. The password never appears in an error text.
struct HttpProxy {
    std::string host_port; // "host:port"
    std::string user;      // empty: no proxy authentication
    std::string password;
};

struct HttpClientRequest {
    HttpMethod method = HttpMethod::Post;
    // Only "http://" and "https://" (any letter case) are accepted; anything else is "Invalid URL".
    std::string url;
    std::string body; // POST and PUT only, sent byte for byte
    std::string content_type = "application/x-www-form-urlencoded";
    // For the whole request, connection included; 0 or less means no limit (abort still works).
    long timeout_seconds = 60;
    std::optional<HttpProxy> proxy;
    // A file of PEM certificates trusted beside the system's store for https; empty: the system's store
    // alone. The server's certificate and name are always verified. A file that cannot be used fails a
    // request that may reach https (an https URL, or redirections followed) before anything is sent.
    std::string ca_file;
    // Polled at least every 250 ms while the request runs; true cancels it.
    std::function<bool()> should_abort;
    // Bytes sent plus bytes received so far, reported when the count changes.
    std::function<void(std::uint64_t transferred)> on_progress;
    // Once, when the connection is up and the request is about to go out.
    std::function<void()> on_sending;

    // Further request headers, as name and value. A name or value holding a line break is refused ("Invalid
    // header") before anything is sent: no value can add a header or end the head.
    std::vector<std::pair<std::string, std::string>> headers;

    // For downloads. Sent as the User-Agent header when not empty.
    std::string user_agent;
    // When set, the response body goes here piece by piece instead of into the response (a large file
    // need not fit in memory); returning false stops the transfer with an error.
    std::function<bool(std::string_view piece)> body_sink;
    // Without a sink, at most this many bytes of the response body are kept; the rest is counted and dropped
    // as it arrives, so a huge or endless reply costs no memory.
    std::size_t body_limit = std::size_t{1} << 20;
    // Each response header line as name and value (the status line is not one).
    std::function<void(std::string_view name, std::string_view value)> on_header;
    // Once the connection is up, with the peer's address; and once it has ended, with "OK" or the error.
    std::function<void(std::string_view description)> on_connected;
    std::function<void(std::string_view description)> on_disconnected;
    // A transfer that receives nothing for this many seconds fails; 0 means no such limit.
    long stall_seconds = 0;

    // For probing a file on a server without fetching it. GET only: asks for the first byte alone
    // ("Range: bytes=0-0"); a server that ignores the range and sends the whole file is cut off after its
    // head, and the response still counts as complete.
    bool first_byte_only = false;
    // Follows up to five redirections (to http and https only); the response is the last one's.
    bool follow_redirects = false;
};

struct HttpClientResponse {
    // True when a complete response arrived, whatever its status (a 404 or 500 is a response too).
    bool ok = false;
    long status = 0;
    std::string reason;              // the words after the status code in the status line ("Not Found")
    std::string body;                // at most the request's body_limit bytes: the head of the body
    std::uint64_t body_left_out = 0; // the bytes of the body past body_limit, dropped
    // The answer came from the proxy, not from the server the URL names: the proxy refused the request
    // (wrong credentials, an address it does not serve) or could not reach the server, which therefore
    // received nothing. Through a proxy that is: a refused tunnel (https); a 407 or a Proxy-Authenticate
    // header; and an error status (400 or above) without a Via header, since a proxy that forwards a reply
    // adds one and a reply it writes itself has none.
    bool from_proxy = false;
    // The last response's announced body length ("Content-Length"; for HEAD the length a GET would get),
    // and its "Content-Range" header; empty when the server gave none.
    std::optional<std::uint64_t> content_length;
    std::string content_range;
    // When not ok: "Invalid URL", "Operation timed out", "Operation has been canceled",
    // "Error resolving remote host", or the transport's own description.
    std::string error;
    // When not ok: the whole request (head and body) had gone out before the transfer broke off (a time-out
    // or abort while waiting for the answer, a connection lost or closed before the reply). The site may
    // have taken it; sending it again may post twice.
    bool uncertain = false;
};

// Threading: Send blocks the calling thread until the request ends, and calls the request's callbacks
// on that same thread from inside Send. should_abort is the way in from other threads (read an atomic
// flag there). One client may serve many requests one after another; it is not for concurrent Sends.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual HttpClientResponse Send(const HttpClientRequest& request) = 0;
};

} // namespace postrix
