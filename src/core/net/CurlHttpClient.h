// The HTTP transport on libcurl.
#pragma once

#include "net/HttpClient.h"

#include <memory>

namespace postrix {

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
