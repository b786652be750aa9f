// The HTTP channel of a run: the loaded site's HTTP script and URL, filled in, sent as a form submission
// through the transport; its status, log and report lines; the site's reply kept for the report.
#pragma once

#include "net/HttpClient.h"
#include "sites/EngineBuilder.h"
#include "workspace/Settings.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

// Where a channel reports, each called on the run's thread.
struct ChannelOutput {
    std::function<void(std::string_view)> log;    // a run log line
    std::function<void(std::string_view)> page;   // a line of the site's report page
    std::function<void(std::string_view)> status; // the channel's status label
    std::function<void(std::uint64_t)> bytes;     // bytes transferred so far
};

class HttpChannel {
public:
    // `abort` is read while a request waits: Skip or Cancel set it.
    HttpChannel(TEngBuild& engine, HttpClient& client, const Settings& settings,
                const std::atomic<bool>& skip, const std::atomic<bool>& cancel, ChannelOutput output);

    // Posts the row's kind of submission to the loaded site. True when a complete answer came back, whatever
    // its status; the answer's lines are in `response_lines`.
    bool PostHttp(bool is_new, std::vector<std::string>& response_lines);

private:
    HttpClientRequest Prepared() const;

    TEngBuild& engine_;
    HttpClient& client_;
    const Settings& settings_;
    const std::atomic<bool>& skip_;
    const std::atomic<bool>& cancel_;
    ChannelOutput out_;
};

} // namespace postrix
