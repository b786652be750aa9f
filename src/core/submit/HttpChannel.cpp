#include "submit/HttpChannel.h"

#include "scripts/ScriptKinds.h"
#include "workspace/LineFile.h"

namespace postrix {

HttpChannel::HttpChannel(TEngBuild& engine, HttpClient& client, const Settings& settings,
                         const std::atomic<bool>& skip, const std::atomic<bool>& cancel, ChannelOutput output)
    : engine_(engine), client_(client), settings_(settings), skip_(skip), cancel_(cancel),
      out_(std::move(output)) {}

HttpClientRequest HttpChannel::Prepared() const {
    HttpClientRequest request;
    request.timeout_seconds = settings_.HTTPTimeOut;
    // A proxy name of three characters or fewer is no proxy.
    if (settings_.PROXY.size() >= 4) {
        request.proxy = HttpProxy{settings_.PROXY + ":" + settings_.PORT, settings_.PROXYUSERNAME,
                                  settings_.PROXYPASSWORD};
    }
    request.should_abort = [this] { return skip_.load() || cancel_.load(); };
    request.on_progress = [this](std::uint64_t transferred) { out_.bytes(transferred); };
    request.on_sending = [this] { out_.page("[Starting Transfer]"); };
    return request;
}

bool HttpChannel::PostHttp(bool is_new, std::vector<std::string>& response_lines) {
    response_lines.clear();
    std::string const& site = engine_.site.name;
    out_.status("Preparing to Post to " + site);

    HttpRequest const planned = BuildHttpRequest(engine_, is_new ? Submission::New : Submission::Update);
    if (planned.outcome == ScriptOutcome::NoScript) {
        out_.log("No Engine Script For HTTP Post For: " + site);
        out_.page("No Engine Script For HTTP Post For: " + site);
        out_.log("Unable to post HTTP to: " + site);
        return false;
    }
    if (planned.outcome == ScriptOutcome::ScriptError) {
        out_.page("SCRIPT ERROR FOR " + site);
        out_.log("Unable to post HTTP to: " + site);
        return false;
    }
    out_.status("HTTP Posting: " + site);

    HttpClientRequest request = Prepared();
    request.url = planned.url;
    if (planned.post) {
        request.method = HttpMethod::Post;
        // Every line of the body ends with CR LF, a one-line script included.
        request.body = JoinLines(SplitLines(planned.form_data));
    } else {
        request.method = HttpMethod::Get;
    }
    out_.page("Post Data: " + planned.encoded);
    HttpClientResponse const response = client_.Send(request);
    if (!response.ok) {
        std::string const error = "ERROR:  [" + response.error + "]";
        out_.page(error);
        out_.log(error);
        std::string const failed = "Posting Error - (" + site + ")";
        out_.log(failed);
        out_.page(failed);
        return false;
    }
    out_.page("[End Transfer]");
    out_.page("Completed HTTP Post to: " + site);
    response_lines = SplitLines(response.body);
    out_.status("Posted on " + site);
    out_.log("Completed HTTP Post to: " + site);
    out_.status("Idle");
    return true;
}

} // namespace postrix
