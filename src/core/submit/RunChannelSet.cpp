#include "core/submit/RunChannelSet.h"

#include "core/net/CurlFtpClient.h"
#include "core/net/CurlHttpClient.h"
#include "core/net/CurlMailClient.h"
#include "core/submit/FtpChannel.h"
#include "core/submit/HttpChannel.h"
#include "core/submit/MailChannel.h"

namespace postrix {

RunTransports CurlTransports() {
    return RunTransports{[] { return std::make_unique<CurlHttpClient>(); },
                         [] { return std::make_unique<CurlMailClient>(); },
                         [] { return std::make_unique<CurlFtpClient>(); }};
}

RunChannelSet::RunChannelSet(RunLane& lane, RunTransports transports)
    : lane_(lane), transports_(std::move(transports)) {}

// The callbacks hold this object's pointer, so a channel given them must not outlive the set; only
// the channel's kind is captured by value. Log, page and status are set for every kind, the others
// only where the switch names them.
ChannelOutput RunChannelSet::Output(RunChannel channel) {
    ChannelOutput out;
    out.log = [this](std::string_view text) { lane_.Log(text); };
    out.page = [this](std::string_view text) { lane_.Page(text); };
    out.status = [this, channel](std::string_view text) { lane_.view().SetStatus(channel, text); };
    switch (channel) {
    case RunChannel::Http:
        out.bytes = [this](std::uint64_t n) { lane_.view().SetHttpBytes(n); };
        break;
    case RunChannel::Ftp:
        out.list = [this](std::string_view text) {
            transcript_.emplace_back(text);
            lane_.view().AddFtpLine(text);
        };
        break;
    case RunChannel::Mail:
        out.percent = [this](int percent) { lane_.view().SetMailProgress(percent); };
        break;
    }
    return out;
}

bool RunChannelSet::UploadAttempt(std::string& ftp_error) {
    // The attempts of one row share its FTP list; the next row starts a new one.
    if (transcript_row_ != lane_.RowIndex()) {
        transcript_.clear();
        transcript_row_ = lane_.RowIndex();
        ftp_cut_.reset();
        ftp_confirmed_ = false;
    }
    std::unique_ptr<FtpClient> const client = transports_.ftp();
    FtpChannel channel(lane_.inputs(), lane_.gwide(), *client, lane_.settings(), lane_.skip(), lane_.cancel(),
                       Output(RunChannel::Ftp));
    channel.ResumeFrom(ftp_cut_);
    bool const uploaded = channel.UploadAttempt(ftp_error);
    ftp_confirmed_ = ftp_confirmed_ || channel.MainConfirmed();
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
    HttpChannel channel(lane_.inputs(), *client, lane_.settings(), lane_.skip(), lane_.cancel(),
                        Output(RunChannel::Http));
    bool const posted = channel.PostHttp(is_new, response_lines);
    uncertain_ = channel.Uncertain();
    return posted;
}

bool RunChannelSet::SendSubmissionMail(bool is_new, std::size_t row, bool copy) {
    std::unique_ptr<MailClient> const client = transports_.mail();
    MailChannel channel(lane_.inputs(), lane_.gwide(), *client, lane_.settings(), lane_.skip(), never_,
                        Output(RunChannel::Mail));
    bool const sent = channel.SendSubmissionMail(is_new, row, copy);
    uncertain_ = channel.Uncertain();
    return sent;
}

} // namespace postrix
