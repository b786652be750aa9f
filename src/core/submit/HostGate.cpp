#include "core/submit/HostGate.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace postrix {
namespace {

// How often a waiting connection looks at Skip and Cancel.
constexpr std::chrono::milliseconds kStopPoll{50};

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The whole text must be a number from 1 to 65535: "21x" leaves characters over and fails, as does
// "65536". A failed call may still have changed `port`.
bool ValidPort(std::string_view text, int& port) {
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    return error == std::errc() && end == text.data() + text.size() && port > 0 && port <= 65535;
}

} // namespace

std::string HostKeyOfServer(std::string_view server, int default_port) {
    auto const blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!server.empty() && blank(static_cast<unsigned char>(server.front()))) {
        server.remove_prefix(1);
    }
    while (!server.empty() && blank(static_cast<unsigned char>(server.back()))) {
        server.remove_suffix(1);
    }
    std::string_view host = server;
    std::string_view port_text;
    if (server.starts_with('[')) {
        auto const close = server.find(']');
        if (close == std::string_view::npos) {
            return {};
        }
        host = server.substr(0, close + 1);
        std::string_view const rest = server.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                return {};
            }
            port_text = rest.substr(1);
        }
    } else if (auto const colon = server.rfind(':'); colon != std::string_view::npos) {
        if (server.find(':') != colon) {
            // An IPv6 address written without brackets names no port, as the FTP client reads it: it is the
            // same server as its bracketed form.
            return "[" + Lower(server) + "]:" + std::to_string(default_port);
        }
        host = server.substr(0, colon);
        port_text = server.substr(colon + 1);
    }
    int port = default_port;
    if (host.empty() || (!port_text.empty() && !ValidPort(port_text, port))) {
        return {};
    }
    return Lower(host) + ":" + std::to_string(port);
}

std::string HostKeyOfUrl(std::string_view url) {
    auto const scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) {
        return {};
    }
    std::string const scheme = Lower(url.substr(0, scheme_end));
    int const port = scheme == "https" ? 443 : scheme == "ftp" ? 21 : 80;
    std::string_view authority = url.substr(scheme_end + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (auto const at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1); // a log-on in the URL is not part of the host
    }
    return HostKeyOfServer(authority, port);
}

std::optional<HostGate::Pass> HostGate::Enter(const std::string& host, const std::atomic<bool>& stop,
                                              const std::atomic<bool>& stop_too) {
    if (host.empty()) {
        return Free();
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        // Looked at again after every wait and before a free host is taken.
        if (stop || stop_too) {
            return std::nullopt;
        }
        HostState& state = hosts_[host];
        auto const now = Clock::now();
        if (!state.busy && now >= state.free_from) {
            state.busy = true;
            return Pass(this, host);
        }
        // Setting a stop flag does not signal `changed_`, so no wait exceeds 50 ms; with 20 ms of
        // rest left it is 20 ms.
        auto const until = state.busy ? now + kStopPoll : std::min(now + kStopPoll, state.free_from);
        changed_.wait_until(lock, until);
    }
}

void HostGate::Leave(const std::string& host) {
    {
        std::lock_guard const lock(mutex_);
        HostState& state = hosts_[host];
        state.busy = false;
        state.free_from = Clock::now() + gap_;
    }
    // Waiters for all hosts share `changed_`; waking just one could pick a waiter for another
    // host.
    changed_.notify_all();
}

} // namespace postrix
