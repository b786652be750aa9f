// The HTTP transport on libcurl.
#pragma once

#include "core/net/HttpClient.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace postrix {

// What the client keeps of a response head as its lines arrive. A status line starts a new head: a
// redirection's or a tunnel's head comes before the answer's.
struct HttpHeadState {
    std::string content_range; // the "Content-Range" value
    std::string reason;        // the status line's words after the code, fit for a log line
    bool via = false;          // a "Via" header came
    bool proxy_authenticate = false;
};

// A header line's name and value (blanks before the value left out).
struct HttpHeaderLine {
    std::string_view name;
    std::string_view value;
};

// One line of a response head as libcurl hands it over, its line break included, taken into `head`. The
// line's name and value for the request's on_header; nothing for a status line, the blank line that ends
// the head, or any other line without a colon.
std::optional<HttpHeaderLine> ReadHeadLine(HttpHeadState& head, std::string_view line);

// Each Send uses a fresh libcurl handle and closes its connection, so nothing (connections, cookies,
// credentials) carries over from one site's post to the next. No proxy from the environment is ever used:
// only the request's.
class CurlHttpClient final : public HttpClient {
public:
    CurlHttpClient();
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    HttpClientResponse Send(const HttpClientRequest& request) override;

private:
    struct Multi; // libcurl's multi handle; its type stays out of this header
    // The transfer loop's handle, made once: a new one for every request costs a socket pair and a
    // connection cache each time, as much as a tenth of a post to a nearby server.
    std::unique_ptr<Multi> multi_;
};

} // namespace postrix
