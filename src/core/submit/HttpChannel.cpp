#include "core/submit/HttpChannel.h"

#include "core/ports/Messages.h"
#include "core/scripts/ScriptKinds.h"
#include "core/workspace/LineFile.h"

namespace postrix {
namespace {

// The reply's lines for the report page. When only its head was kept, a line cut in two is dropped with
// the rest, and a closing line says how much is missing.
std::vector<std::string> ReplyLines(const HttpClientResponse& response) {
    std::string_view body = response.body;
    std::uint64_t left_out = response.body_left_out;
    if (left_out > 0 && !body.empty() && body.back() != '\n') {
        if (auto const last_break = body.rfind('\n'); last_break != std::string_view::npos) {
            left_out += body.size() - (last_break + 1);
            body = body.substr(0, last_break + 1);
        }
    }
    std::vector<std::string> lines = SplitLines(body);
    if (left_out > 0) {
        lines.push_back(msg::HttpReplyCut(body.size(), left_out));
    }
    return lines;
}

} // namespace

HttpChannel::HttpChannel(const ExpansionInputs& inputs, HttpClient& client, const Settings& settings,
                         const std::atomic<bool>& skip, const std::atomic<bool>& cancel, ChannelOutput output)
    : inputs_(inputs), client_(client), settings_(settings), skip_(skip), cancel_(cancel),
      out_(std::move(output)) {}

HttpClientRequest HttpChannel::Prepared() const {
    HttpClientRequest request;
    request.timeout_seconds = settings_.HTTPTimeOut;
    request.ca_file = settings_.CAFILE;
    // A proxy name of three characters or fewer is no proxy.
    if (settings_.PROXY.size() >= 4) {
        request.proxy = HttpProxy{settings_.PROXY + ":" + settings_.PORT, settings_.PROXYUSERNAME,
                                  settings_.PROXYPASSWORD};
    }
    // The callbacks hold `this`, so the channel must stay in place while the request runs. Both
    // flags are read afresh at each call, so a Skip set halfway through a transfer is noticed.
    request.should_abort = [this] { return skip_.load() || cancel_.load(); };
    request.on_progress = [this](std::uint64_t transferred) { out_.Bytes(transferred); };
    request.on_sending = [this] { out_.Page("[Starting Transfer]"); };
    return request;
}

bool HttpChannel::PostHttp(bool is_new, std::vector<std::string>& response_lines) {
    response_lines.clear();
    std::string const& site = inputs_.site.name;
    out_.Status("Preparing to Post to " + site);

    HttpRequest const planned = BuildHttpRequest(inputs_, is_new ? Submission::New : Submission::Update);
    if (planned.outcome == ScriptOutcome::NoScript) {
        out_.Log("No Engine Script For HTTP Post For: " + site);
        out_.Page("No Engine Script For HTTP Post For: " + site);
        out_.Log("Unable to post HTTP to: " + site);
        return false;
    }
    if (planned.outcome == ScriptOutcome::ScriptError) {
        out_.Page("SCRIPT ERROR FOR " + site);
        out_.Log("Unable to post HTTP to: " + site);
        return false;
    }
    out_.Status("HTTP Posting: " + site);

    HttpClientRequest request = Prepared();
    request.url = planned.url;
    if (planned.post) {
        request.method = HttpMethod::Post;
        request.body = planned.form_data;
    } else {
        request.method = HttpMethod::Get;
    }
    out_.Page("Post Data: " + planned.encoded);
    HttpClientResponse const response = client_.Send(request);
    // A proxy's own answer is no post: the site received nothing. What the proxy said still goes to the
    // report, for the user to see why.
    bool const refused_by_proxy = response.ok && response.from_proxy;
    if (!response.ok || refused_by_proxy) {
        std::string const error =
            "ERROR:  [" +
            (refused_by_proxy ? msg::HttpProxyAnswered(response.status, response.reason) : response.error) +
            "]";
        out_.Page(error);
        out_.Log(error);
        std::string const failed = "Posting Error - (" + site + ")";
        out_.Log(failed);
        out_.Page(failed);
        if (refused_by_proxy) {
            response_lines = ReplyLines(response);
        } else if (response.uncertain) {
            uncertain_ = true;
            out_.Log(msg::HttpUncertain(site));
            out_.Page(msg::HttpUncertain(site));
        }
        return false;
    }
    out_.Page("[End Transfer]");
    out_.Page("Completed HTTP Post to: " + site);
    response_lines = ReplyLines(response);
    out_.Status("Posted on " + site);
    out_.Log("Completed HTTP Post to: " + site);
    out_.Status("Idle");
    return true;
}

} // namespace postrix
