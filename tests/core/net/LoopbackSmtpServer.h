// A small SMTP server on 127.0.0.1 for the mail tests: it records every command and every message's raw
// DATA, refuses chosen recipients with 550, and can hold back its answer to a message's end (to let an
// abort act). One connection at a time; every wait is bounded.
#pragma once

#include "support/LoopbackListener.h"

#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace postrix::test {

struct ReceivedMail {
    std::string from;            // the MAIL FROM path, without angle brackets
    std::vector<std::string> to; // the accepted RCPT TO paths
    std::string data;            // the message as sent, dot-stuffing undone, without the final "."
};

struct SmtpBehaviour {
    // Matched as exact text against the path between the angle brackets, so letter case counts:
    // refusing "a@x" leaves "A@x" accepted.
    std::set<std::string> refused; // recipients answered with 550
    // How long the server waits before it answers the end of a message.
    std::chrono::milliseconds stall{0};
};

class LoopbackSmtpServer {
public:
    explicit LoopbackSmtpServer(SmtpBehaviour behaviour = {}) : behaviour_(std::move(behaviour)) {}

    std::string HostPort() const { return listener_.HostPort(); }

    // The messages the server accepted, in order.
    std::vector<ReceivedMail> Mails() const {
        std::lock_guard const lock(mutex_);
        return mails_;
    }
    // Every command line the clients sent, without its CR LF.
    std::vector<std::string> Commands() const {
        std::lock_guard const lock(mutex_);
        return commands_;
    }

    // Forgets what was recorded but leaves a running session alone: a mail whose DATA is still
    // arriving is held in Serve and is added afterwards.
    void Clear() {
        std::lock_guard const lock(mutex_);
        mails_.clear();
        commands_.clear();
    }

private:
    // Bounds one ReadUntil call, that is one command line or one DATA block; the clock starts
    // afresh with each call.
    static constexpr std::chrono::seconds kSessionLimit{10};

    static bool Readable(int fd) { return LoopbackListener::Readable(fd); }
    bool Stopping() const { return listener_.Stopping(); }

    static void Reply(int connection, std::string_view line) {
        std::string const text = std::string(line) + "\r\n";
        ::send(connection, text.data(), text.size(), MSG_NOSIGNAL);
    }

    // The next line (or the DATA block up to its lone "."), or nothing when the client left or time ran out.
    bool ReadUntil(int connection, std::string& buffer, std::string_view end, std::string& out) {
        auto const give_up = std::chrono::steady_clock::now() + kSessionLimit;
        while (!Stopping() && std::chrono::steady_clock::now() < give_up) {
            if (auto const at = buffer.find(end); at != std::string::npos) {
                out = buffer.substr(0, at);
                buffer.erase(0, at + end.size());
                return true;
            }
            if (!Readable(connection)) {
                continue;
            }
            char chunk[4096];
            ssize_t const got = ::recv(connection, chunk, sizeof chunk, 0);
            if (got <= 0) {
                return false;
            }
            buffer.append(chunk, static_cast<size_t>(got));
        }
        return false;
    }

    // For "MAIL FROM:<a@b> SIZE=10" the brackets stand at 10 and 14, so the three characters from
    // 11 are returned: "a@b". An empty path "<>" and a line without brackets both give an empty
    // string.
    static std::string Path(std::string_view command) {
        auto const open = command.find('<');
        auto const close = command.rfind('>');
        return open == std::string_view::npos || close == std::string_view::npos || close < open
                   ? std::string()
                   : std::string(command.substr(open + 1, close - open - 1));
    }

    // Undoes the doubling of a leading dot line by line: "..a" becomes ".a", while a line with one
    // leading dot stays as it is. Line ends are kept.
    static std::string Unstuffed(const std::string& data) {
        std::string out;
        std::size_t start = 0;
        while (start < data.size()) {
            std::size_t end = data.find("\r\n", start);
            end = end == std::string::npos ? data.size() : end + 2;
            std::string_view line(data.data() + start, end - start);
            if (line.substr(0, 2) == "..") {
                line.remove_prefix(1);
            }
            out += line;
            start = end;
        }
        return out;
    }

    // False when the client left before the held-back answer.
    bool Stall(int connection) const {
        auto const until = std::chrono::steady_clock::now() + behaviour_.stall;
        while (!Stopping() && std::chrono::steady_clock::now() < until) {
            char probe;
            if (Readable(connection) && ::recv(connection, &probe, 1, MSG_PEEK) <= 0) {
                return false;
            }
        }
        return !Stopping();
    }

    void Serve(int connection) {
        std::string buffer;
        std::string line;
        ReceivedMail mail;
        Reply(connection, "220 loopback ESMTP ready");
        while (ReadUntil(connection, buffer, "\r\n", line)) {
            {
                std::lock_guard const lock(mutex_);
                // Recorded before the answer goes out, so a client that has its reply can rely on
                // the line being in Commands(). The text of a message is read by a separate
                // ReadUntil and does not appear there.
                commands_.push_back(line);
            }
            // The first four characters identify the verb; upper-casing them lets "mail from:"
            // match as well. A shorter line is compared whole and ends in the 500 branch.
            std::string verb = line.substr(0, 4);
            for (char& c : verb) {
                c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            }
            if (verb == "EHLO") {
                // The hyphen after the first 250 tells the client that another line follows; Reply
                // adds the last line end.
                Reply(connection, "250-loopback\r\n250 8BITMIME");
            } else if (verb == "MAIL") {
                // Starts a new mail and drops the sender and recipients of an earlier one in the
                // same session.
                mail = ReceivedMail{Path(line), {}, {}};
                Reply(connection, "250 OK");
            } else if (verb == "RCPT") {
                std::string const to = Path(line);
                if (behaviour_.refused.count(to) != 0) {
                    Reply(connection, "550 No such user here");
                } else {
                    mail.to.push_back(to);
                    Reply(connection, "250 OK");
                }
            } else if (verb == "DATA") {
                Reply(connection, "354 End data with <CR><LF>.<CR><LF>");
                std::string data;
                // The end marker begins with a line break, which an empty message lacks because
                // its first line is already the lone ".". The break put in front makes both cases
                // match.
                buffer.insert(0, "\r\n");
                if (!ReadUntil(connection, buffer, "\r\n.\r\n", data) || !Stall(connection)) {
                    return;
                }
                // Takes the added break off again and restores the one consumed with the marker:
                // "Hi\r\n.\r\n" is read as "\r\nHi" and stored as "Hi\r\n". For an empty message
                // `data` is empty, and so is the result.
                mail.data = data.size() < 2 ? std::string() : Unstuffed(data.substr(2) + "\r\n");
                {
                    std::lock_guard const lock(mutex_);
                    // Stored before "250 Queued", so a client told of success finds its mail in
                    // Mails(). If the client left during the stall, nothing is stored.
                    mails_.push_back(mail);
                }
                Reply(connection, "250 Queued");
            } else if (verb == "QUIT") {
                Reply(connection, "221 Bye");
                return;
            } else if (verb == "HELO" || verb == "RSET" || verb == "NOOP") {
                Reply(connection, "250 OK");
            } else {
                Reply(connection, "500 Unknown command");
            }
        }
    }

    SmtpBehaviour const behaviour_;
    mutable std::mutex mutex_;
    std::vector<ReceivedMail> mails_;
    std::vector<std::string> commands_;
    LoopbackListener listener_{[this](int connection) { Serve(connection); }};
};

} // namespace postrix::test
