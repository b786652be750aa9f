// The mail transport the e-mail channel sends its submissions through: one message in, one result out.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace postrix {

// A file the message carries: read from `path`, or `bytes` when set. `name` is the file name the
// recipient sees (UTF-8; beyond plain ASCII it goes as an RFC 2231 parameter with an ASCII fallback).
struct MailFile {
    std::string name;
    std::string path;
    std::optional<std::string> bytes;
};

// The points of the SMTP conversation the channel shows, in the order they are reached.
enum class MailStage {
    Opening,   // the connection is about to be opened
    Preparing, // the server greeted us; the envelope (sender, recipients) goes out
    Sending,   // the server takes the message itself
    Sent,      // the server accepted the message
};

// How the connection to the SMTP server is protected.
enum class MailSecurity {
    None,     // plain SMTP; port 25 when the server names none
    StartTls, // the plain connection turns to TLS (STARTTLS) before anything else; port 587 by default
    Tls,      // TLS from the first byte; port 465 by default
};

// "none" (or empty), "starttls" or "tls", in any case; nothing for anything else.
std::optional<MailSecurity> ParseMailSecurity(std::string_view text);

// The port a server without one is reached on: 25, 587 for STARTTLS (the submission port), 465 for TLS.
int DefaultMailPort(MailSecurity security);

// How the client reaches the server: the protection, the log-on and whom it trusts.
struct MailTransport {
    MailSecurity security = MailSecurity::None;
    // Logs on (AUTH) with these when `user` is not empty. A log-on over a connection without TLS is
    // refused before anything is sent: the password never goes out in the clear.
    std::string user;
    std::string password;
    // A file of PEM certificates trusted beside the system's store; empty: the system's store alone. The
    // server's certificate and name are always verified.
    std::string ca_file;
};

struct MailMessage {
    // "host" or "host:port" (the port of the transport's security when none is given); an IPv6 address in
    // brackets: "[::1]:2525".
    std::string server;
    MailTransport transport;
    std::string from_address;
    std::string from_name; // the sender's display name; may be empty
    std::vector<std::string> recipients;
    // The display name the "To" header gives a single recipient; may be empty.
    std::string to_name;
    // Further header lines as name and value (UTF-8; a value beyond printable ASCII, or one holding "=?",
    // goes out as RFC 2047 encoded-words). "From", "To", "Date", "Message-ID" and "MIME-Version" come from
    // the client.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string subject; // UTF-8, encoded like the header values
    // Plain text, UTF-8, lines ending CR LF. Labelled US-ASCII when it is ASCII, otherwise UTF-8 and
    // quoted-printable. An empty body with attachments goes without a text part.
    std::string body;
    std::vector<MailFile> attachments; // in the order the message carries them, base64
    // The message fails when nothing moves for this long (a stalled server); 0 means wait forever (abort
    // still works).
    long stall_seconds = 60;
    // Polled at least every 250 ms while the message is under way, from a helper thread of the client
    // (read an atomic flag there); true cancels it.
    std::function<bool()> should_abort;
    // Bytes of the message handed to the server so far, of `total` (0 when not yet known).
    std::function<void(std::uint64_t sent, std::uint64_t total)> on_progress;
    std::function<void(MailStage)> on_stage;
};

struct MailResult {
    bool ok = false;        // the server accepted the message for every recipient
    bool connected = false; // the server answered: there is a connection to close
    bool canceled = false;  // should_abort ended it; `error` is "Operation has been canceled"
    // When not ok: the recipient the server refused (the message then fails), or empty.
    std::string rejected_recipient;
    // When not ok: "Operation has been canceled", "Operation timed out", "Error resolving remote host",
    // "... contains a line break", the server's own refusal, or the transport's description.
    std::string error;
    // When not ok: the whole message had gone out after DATA, and the conversation broke off before the
    // server's final reply (a lost connection, a time-out, an abort). The server may have taken the mail;
    // sending it again may deliver it twice.
    bool uncertain = false;
};

// Threading: Send blocks the calling thread until the conversation ends and calls on_stage and on_progress
// on that thread from inside Send; should_abort is the way in from other threads. Not for concurrent Sends.
// No field with a CR, LF or NUL reaches the server: such a message is refused before anything is sent.
class MailClient {
public:
    virtual ~MailClient() = default;
    virtual MailResult Send(const MailMessage& message) = 0;
};

} // namespace postrix
