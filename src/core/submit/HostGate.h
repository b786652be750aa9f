// While a run posts several sites at once, no host gets two connections from it at the same time, and,
// when the user asks for it, a host gets a rest between the end of one connection and the start of the
// next. Sites that share a server (one FTP host for several sites, the user's own SMTP server for every
// mail) then take their turns instead of looking like a flood.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace postrix {

// The host a connection goes to, as the gate counts it: the host name in lower case and the port, from a
// URL ("https://Files.Example:8443/x" -> "files.example:8443"; the scheme's port when none is given) or from
// a server setting ("host", "host:port", "[::1]:21" with `default_port` when none is given; an IPv6 address
// without brackets, "::1", names no port and counts as "[::1]"). Empty when no host can be read.
std::string HostKeyOfUrl(std::string_view url);
std::string HostKeyOfServer(std::string_view server, int default_port);

class HostGate {
public:
    using Clock = std::chrono::steady_clock;

    explicit HostGate(std::chrono::milliseconds gap = {}) : gap_(gap) {}

    // The right to one connection to a host, given back when it goes.
    class Pass {
    public:
        Pass(Pass&& other) noexcept : gate_(other.gate_), host_(std::move(other.host_)) {
            other.gate_ = nullptr;
        }
        Pass& operator=(Pass&&) = delete;
        ~Pass() {
            if (gate_ != nullptr) {
                gate_->Leave(host_);
            }
        }

    private:
        friend class HostGate;
        Pass(HostGate* gate, std::string host) : gate_(gate), host_(std::move(host)) {}
        HostGate* gate_;
        std::string host_;
    };

    // A pass that waits for nothing and holds no host.
    static Pass Free() { return Pass(nullptr, {}); }

    // Waits until no other connection to `host` is open and the gap since the last one ended has passed.
    // Nothing when `stop` became true first (Skip or Cancel). An empty host passes at once: a connection
    // that cannot be made waits for no one.
    std::optional<Pass> Enter(const std::string& host, const std::atomic<bool>& stop,
                              const std::atomic<bool>& stop_too);

private:
    struct HostState {
        bool busy = false;
        Clock::time_point free_from{};
    };
    void Leave(const std::string& host);

    std::chrono::milliseconds const gap_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, HostState> hosts_;
};

} // namespace postrix
