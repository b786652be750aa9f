// The mail transport on libcurl: SMTP with a MIME message.
#pragma once

#include "core/net/MailClient.h"

#include <optional>
#include <string>
#include <string_view>

namespace postrix {

// Each Send uses a fresh libcurl handle and its own connection, closed at the end. It logs on only when the
// message's transport names a user, and only over TLS.
class CurlMailClient final : public MailClient {
public:
    CurlMailClient();
    MailResult Send(const MailMessage& message) override;
};

// A server as the "SMTP" setting names it.
struct MailServer {
    std::string host; // an IPv6 address keeps its brackets
    int port = 25;
};

// "host", "host:port", "[v6]" or "[v6]:port", `default_port` when it names none; nothing for anything else
// (user names, paths, spaces, line breaks, ports outside 1-65535).
std::optional<MailServer> ParseMailServer(std::string_view server, int default_port = 25);

// A header value as it goes on the wire: printable ASCII unchanged, anything else (and text holding "=?",
// which a reader would decode) as RFC 2047 encoded-words (UTF-8, base64) of at most 75 characters each,
// folded onto continuation lines. A reader decodes it back to `utf8`.
std::string EncodeHeaderText(std::string_view utf8);

} // namespace postrix
