#include "submit/RunChannelSet.h"

#include "net/CurlFtpClient.h"
#include "net/CurlHttpClient.h"
#include "net/CurlMailClient.h"
#include "submit/FtpChannel.h"
#include "submit/HttpChannel.h"
#include "submit/MailChannel.h"

namespace postrix {

RunTransports CurlTransports() {
    return RunTransports{[] { return std::make_unique<CurlHttpClient>(); },
                         [] { return std::make_unique<CurlMailClient>(); },
                         [] { return std::make_unique<CurlFtpClient>(); }};
}

RunChannelSet::RunChannelSet(SubmissionRun& run, RunTransports transports, RunView& view,
                             ReportWriter& report, RunFlags& flags)
    : run_(run), transports_(std::move(transports)), view_(view), report_(report), flags_(flags) {}

ChannelOutput RunChannelSet::Output(RunChannel channel) {
    ChannelOutput out;
    out.log = [this](std::string_view text) { run_.AddLogLine(text); };
    out.page = [this](std::string_view text) { report_.AddPageLine(text); };
    out.status = [this, channel](std::string_view text) { view_.SetStatus(channel, text); };
    switch (channel) {
    case RunChannel::Http:
        out.bytes = [this](std::uint64_t n) { view_.SetHttpBytes(n); };
        break;
    case RunChannel::Ftp:
        out.list = [this](std::string_view text) {
            transcript_.emplace_back(text);
            view_.AddFtpLine(text);
        };
        break;
    case RunChannel::Mail:
        out.percent = [this](int percent) { view_.SetMailProgress(percent); };
        break;
    }
    return out;
}

bool RunChannelSet::UploadAttempt(std::string& ftp_error) {
    // The attempts of one row share its FTP list; the next row starts a new one.
    if (transcript_row_ != run_.CurrentRowIndex()) {
        transcript_.clear();
        transcript_row_ = run_.CurrentRowIndex();
        ftp_cut_.reset();
    }
    std::unique_ptr<FtpClient> const client = transports_.ftp();
    FtpChannel channel(run_.engine(), *client, run_.input().settings, flags_.SkipRequested,
                       flags_.CancelRequested, Output(RunChannel::Ftp));
    channel.ResumeFrom(ftp_cut_);
    bool const uploaded = channel.UploadAttempt(ftp_error);
    // An attempt that failed before its data flowed keeps the earlier cut: the next one may still resume it.
    if (uploaded) {
        ftp_cut_.reset();
    } else if (channel.CutUpload()) {
        ftp_cut_ = channel.CutUpload();
    }
    return uploaded;
}

bool RunChannelSet::PostHttp(bool is_new, std::vector<std::string>& response_lines) {
    std::unique_ptr<HttpClient> const client = transports_.http();
    HttpChannel channel(run_.engine(), *client, run_.input().settings, flags_.SkipRequested,
                        flags_.CancelRequested, Output(RunChannel::Http));
    bool const posted = channel.PostHttp(is_new, response_lines);
    uncertain_ = channel.Uncertain();
    return posted;
}

bool RunChannelSet::SendSubmissionMail(bool is_new, std::size_t row, bool copy) {
    std::unique_ptr<MailClient> const client = transports_.mail();
    MailChannel channel(run_.engine(), *client, run_.input().settings, flags_.SkipRequested, never_,
                        Output(RunChannel::Mail));
    bool const sent = channel.SendSubmissionMail(is_new, row, copy);
    uncertain_ = channel.Uncertain();
    return sent;
}

} // namespace postrix
