// The HTTP transport the HTTP channel sends its form submissions through: one request in, one response out.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace postrix {

enum class HttpMethod { Post, Get };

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
    std::string body; // POST only, sent byte for byte
    std::string content_type = "application/x-www-form-urlencoded";
    // For the whole request, connection included; 0 or less means no limit (abort still works).
    long timeout_seconds = 60;
    std::optional<HttpProxy> proxy;
    // Polled at least every 250 ms while the request runs; true cancels it.
    std::function<bool()> should_abort;
    // Bytes sent plus bytes received so far, reported when the count changes.
    std::function<void(std::uint64_t transferred)> on_progress;
    // Once, when the connection is up and the request is about to go out.
    std::function<void()> on_sending;
};

struct HttpClientResponse {
    // True when a complete response arrived, whatever its status (a 404 or 500 is a response too).
    bool ok = false;
    long status = 0;
    std::string body;
    // When not ok: "Invalid URL", "Operation timed out", "Operation has been canceled",
    // "Error resolving remote host", or the transport's own description.
    std::string error;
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
