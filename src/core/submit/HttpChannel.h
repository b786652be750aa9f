// The HTTP channel of a run: the loaded site's HTTP script and URL, filled in, sent as a form submission
// through the transport; its status, log and report lines; the site's reply kept for the report.
#pragma once

#include "core/net/HttpClient.h"
#include "core/scripts/Expansion.h"
#include "core/submit/ChannelOutput.h"
#include "core/workspace/Settings.h"

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

class HttpChannel {
public:
    // `abort` is read while a request waits: Skip or Cancel set it.
    HttpChannel(const ExpansionInputs& inputs, HttpClient& client, const Settings& settings,
                const std::atomic<bool>& skip, const std::atomic<bool>& cancel, ChannelOutput output);

    // Posts the row's kind of submission to the loaded site. True when a complete answer came back from the
    // site, whatever its status; the answer's lines are in `response_lines` (only the head of a long one). An
    // answer the proxy gave in the site's place fails the post; its lines are kept too.
    bool PostHttp(bool is_new, std::vector<std::string>& response_lines);
    // After a false PostHttp: the post went out whole but no answer came, so the site may hold it.
    bool Uncertain() const { return uncertain_; }

private:
    HttpClientRequest Prepared() const;

    const ExpansionInputs& inputs_;
    HttpClient& client_;
    const Settings& settings_;
    const std::atomic<bool>& skip_;
    const std::atomic<bool>& cancel_;
    ChannelOutput out_;
    bool uncertain_ = false;
};

} // namespace postrix
