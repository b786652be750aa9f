// The channels a run's lane drives for each site, on the transports it is given: a fresh client for every
// HTTP post, every mail and every FTP attempt, each channel's lines sent to the lane's log, report page and
// view.
#pragma once

#include "core/net/FtpClient.h"
#include "core/net/HttpClient.h"
#include "core/net/MailClient.h"
#include "core/submit/ChannelOutput.h"
#include "core/submit/FtpChannel.h"
#include "core/submit/RunView.h"
#include "core/submit/SubmissionRun.h"

#include <atomic>
#include <functional>
#include <memory>

namespace postrix {

// Where the run's clients come from (the real ones, or scripted ones in tests).
struct RunTransports {
    std::function<std::unique_ptr<HttpClient>()> http;
    std::function<std::unique_ptr<MailClient>()> mail;
    std::function<std::unique_ptr<FtpClient>()> ftp;
};

// The transports of libcurl.
RunTransports CurlTransports();

class RunChannelSet : public RunChannels {
public:
    // The channels of `lane`: its site, its Skip, its lines.
    RunChannelSet(RunLane& lane, RunTransports transports);

    bool UploadAttempt(std::string& ftp_error) override;
    std::vector<std::string> FtpTranscript() const override { return transcript_; }
    bool PostHttp(bool is_new, std::vector<std::string>& response_lines) override;
    bool SendSubmissionMail(bool is_new, std::size_t row, bool copy) override;
    bool Uncertain() const override { return uncertain_; }
    bool FtpConfirmed() const override { return ftp_confirmed_; }

private:
    ChannelOutput Output(RunChannel channel);

    RunLane& lane_;
    RunTransports transports_;
    // A mail under way is finished even when the run is cancelled; only Skip ends it.
    const std::atomic<bool> never_{false};
    std::vector<std::string> transcript_; // the FTP list of the row being uploaded
    int transcript_row_ = -1;
    std::optional<FtpCutUpload> ftp_cut_; // of the row being uploaded, for its next attempt
    bool ftp_confirmed_ = false;          // of the row being uploaded
    bool uncertain_ = false;              // of the last HTTP post or mail
};

} // namespace postrix
