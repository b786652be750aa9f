// Where a channel of a run reports. Every callback is called on the run's thread; one left empty is not
// called.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace postrix {

struct ChannelOutput {
    std::function<void(std::string_view)> log;    // a run log line
    std::function<void(std::string_view)> page;   // a line of the site's report page
    std::function<void(std::string_view)> status; // the channel's status label
    std::function<void(std::uint64_t)> bytes;     // bytes transferred so far
    std::function<void(std::string_view)> list;   // a line of the FTP list
    std::function<void(int)> percent;             // how far the transfer is, 0 to 100

    void Log(std::string_view text) const { Call(log, text); }
    void Page(std::string_view text) const { Call(page, text); }
    void Status(std::string_view text) const { Call(status, text); }
    void List(std::string_view text) const { Call(list, text); }
    void Bytes(std::uint64_t n) const { Call(bytes, n); }
    void Percent(int n) const { Call(percent, n); }

private:
    template <typename F, typename A> static void Call(const F& f, A a) {
        if (f) {
            f(a);
        }
    }
};

} // namespace postrix
