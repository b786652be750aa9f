#include "core/publish/FeedPush.h"

#include "core/publish/Sha256.h"

namespace postrix {

std::string PushAddress(std::string_view feed) {
    std::string address(feed);
    std::string_view const tail = "api/v2/package";
    std::string_view trimmed = feed;
    while (!trimmed.empty() && trimmed.back() == '/') {
        trimmed.remove_suffix(1);
    }
    if (trimmed.ends_with(tail)) {
        return std::string(trimmed) + "/";
    }
    if (address.empty() || address.back() != '/') {
        address += '/';
    }
    return address + std::string(tail) + "/";
}

PushResult PushNupkg(HttpClient& http, std::string_view feed, const std::string& apiKey,
                     std::string_view fileName, std::string_view nupkg) {
    // A boundary made from the package itself cannot occur in it by chance.
    std::string const boundary = "postrix-" + Sha256Hex(nupkg).substr(0, 32);
    std::string safeName;
    for (char c : fileName) {
        safeName += c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 ? '_' : c;
    }
    HttpClientRequest request;
    request.method = HttpMethod::Put;
    request.url = PushAddress(feed);
    request.content_type = "multipart/form-data; boundary=" + boundary;
    request.headers = {{"X-NuGet-ApiKey", apiKey}, {"X-NuGet-Protocol-Version", "4.1.0"}};
    request.body = "--" + boundary + "\r\n" +
                   "Content-Disposition: form-data; name=\"package\"; filename=\"" + safeName +
                   "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + std::string(nupkg) + "\r\n--" +
                   boundary + "--\r\n";
    request.timeout_seconds = 300;
    HttpClientResponse const response = http.Send(request);

    PushResult out;
    out.status = response.status;
    if (!response.ok) {
        out.message = "The package was not sent to " + request.url + ": " + response.error;
        return out;
    }
    out.ok = response.status >= 200 && response.status < 300;
    std::string const answer =
        std::to_string(response.status) + (response.reason.empty() ? "" : " " + response.reason);
    out.message = out.ok ? "The feed at " + request.url + " took the package (" + answer + ")"
                         : "The feed at " + request.url + " refused the package: " + answer;
    return out;
}

} // namespace postrix
