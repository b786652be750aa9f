// The HTTP transport on libcurl.
#pragma once

#include "net/HttpClient.h"

namespace postrix {

// Each Send uses a fresh libcurl handle, so nothing (connections, cookies, credentials) carries over
// from one site's post to the next. No proxy from the environment is ever used: only the request's.
class CurlHttpClient final : public HttpClient {
public:
    CurlHttpClient();
    HttpClientResponse Send(const HttpClientRequest& request) override;
};

} // namespace postrix
