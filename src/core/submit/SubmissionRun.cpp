#include "submit/SubmissionRun.h"

#include "app/Messages.h"
#include "partners/SimtelPassword.h"
#include "submit/RunChecks.h"
#include "workspace/FileErrors.h"
#include "workspace/LineFile.h"
#include "workspace/TextHelpers.h"

#include <algorithm>

namespace postrix {
namespace {

constexpr std::size_t kWrapColumns = 72;
constexpr RunChannel kChannels[] = {RunChannel::Ftp, RunChannel::Http, RunChannel::Mail};

std::vector<std::string> Wrapped(const std::vector<std::string>& lines) {
    return SplitLines(WrapText(JoinLines(lines), kWrapColumns));
}

bool LeftOut(const RunInput& input, std::string_view site) {
    return std::find(input.left_out.begin(), input.left_out.end(), site) != input.left_out.end();
}

// What this run counts to post: a row left out counts as one not marked.
PostCounts CountThisRun(const RunInput& input) {
    std::vector<SiteSelection> rows = input.rows;
    for (SiteSelection& row : rows) {
        if (LeftOut(input, row.Site)) {
            row.Post = "N";
        }
    }
    return CountPosts(rows, input.app.platforms, input.app.status);
}

} // namespace

SubmissionRun::SubmissionRun(const TGWide& gwide, Prompts& prompts, const Clock& clock, RunInput input,
                             RunView& view, ReportWriter& report, RunFlags& flags)
    : gwide_(gwide), clock_(clock), input_(std::move(input)), view_(view), report_(report), flags_(flags),
      engine_(gwide, prompts) {
    engine_.sources.app = &input_.app;
    engine_.sources.app_name = &input_.app_name;
    engine_.sources.company = &input_.company;
    engine_.sources.company_name = &input_.company_name;
    engine_.sources.row = [this]() -> std::optional<RowCategories> {
        if (current_row_ < 0 || static_cast<std::size_t>(current_row_) >= input_.rows.size()) {
            return std::nullopt;
        }
        auto const& row = input_.rows[static_cast<std::size_t>(current_row_)];
        return RowCategories{row.Category1, row.Category2};
    };
}

void SubmissionRun::AddLogLine(std::string_view text) {
    log_.emplace_back(text);
    view_.AddLogLine(text);
}

void SubmissionRun::Run(RunChannels& channels) {
    report_.BeginRun(input_.app_name);
    input_.app.longdesc = Wrapped(input_.app.longdesc);
    input_.app.NotesToReviewer = Wrapped(input_.app.NotesToReviewer);
    if (auto const file = RunJournalFile(gwide_, input_.app_name)) {
        journal_.emplace(*file);
    }
    to_post_ = CountThisRun(input_).total;
    processed_ = 0;
    view_.SetCounters(to_post_, processed_);

    for (std::size_t i = 0; i < input_.rows.size(); ++i) {
        if (!ProcessRow(i, channels)) {
            cancelled_ = true;
            break;
        }
    }
    Finish();
}

bool SubmissionRun::ProcessRow(std::size_t i, RunChannels& channels) {
    current_row_ = static_cast<int>(i);
    Idle();
    std::string ftp_error;
    std::string const site = input_.rows[i].Site;
    if (input_.rows[i].Post == "N" || LeftOut(input_, site)) {
        AfterRow(site, ftp_error);
        return true;
    }
    engine_.LoadSite(site);
    SiteDefinition const& def = engine_.site;
    if (!IsSiteCompatible(def, input_.app.platforms, input_.app.status)) {
        AfterRow(site, ftp_error);
        return true;
    }
    if (IsSimtelSite(site) && input_.simtel_password.empty()) {
        // Its upload would be refused; the user is told why the row was not processed.
        AddLogLine(msg::RunSimtelNoPassword(site));
        AfterRow(site, ftp_error);
        return true;
    }
    if (!Admitted(site)) {
        PassOver();
        AfterRow(site, ftp_error);
        return true;
    }
    flags_.SkipRequested = false;
    SaveRows();
    uncertain_ = delivered_ = false;
    if (journal_) {
        LocalDateTime const now = clock_.Now();
        Journal([&] {
            journal_->BeginSite(site, input_.app.version,
                                clock_.ShortDateText(now) + " " + clock_.LongTimeText(now));
        });
    }
    report_.SetCurrentSiteName(site);
    view_.SetCurrentSite(site);

    bool const is_new = input_.rows[i].Submit == "New";
    bool succeeded = true;
    auto cancelled_here = [&] {
        if (!flags_.CancelRequested) {
            return false;
        }
        succeeded ? report_.AddSuccess() : report_.AddFailure();
        // The site's remaining channels never ran; one that reached the site must not be sent again unseen.
        Note(JournalChannel::Site, uncertain_ || delivered_ ? JournalState::Uncertain : JournalState::Failed);
        return true;
    };

    if (def.USE_FTP_UPLOAD && !flags_.SkipRequested) {
        RunFtp(channels, succeeded, ftp_error);
    }
    if (cancelled_here()) {
        return false;
    }

    std::string const& url = is_new ? def.HTTP_NEW_SCRIPT_URL : def.HTTP_UPDATE_SCRIPT_URL;
    if (def.USE_HTTP_POST && !TrimLeadingSpaces(url).empty() && succeeded && !flags_.SkipRequested) {
        Light(RunChannel::Http);
        report_.BeginChannelPage("HTTP");
        std::vector<std::string> reply;
        Note(JournalChannel::Http, JournalState::Pending);
        if (!channels.PostHttp(is_new, reply)) {
            succeeded = false;
        }
        NoteChannel(JournalChannel::Http, succeeded, channels.Uncertain());
        EndPage("HTTP", site, reply);
    }
    if (cancelled_here()) {
        return false;
    }

    std::string const& recipient = is_new ? def.EMAIL_TONAME : def.EMAIL_TONAME_UPDATE;
    if (def.USE_EMAIL && !TrimLeadingSpaces(recipient).empty() && succeeded && !flags_.SkipRequested) {
        report_.BeginChannelPage("EMAIL");
        Light(RunChannel::Mail);
        Note(JournalChannel::Mail, JournalState::Pending);
        bool const mailed = channels.SendSubmissionMail(is_new, i, false);
        NoteChannel(JournalChannel::Mail, mailed, channels.Uncertain());
        if (!mailed) {
            succeeded = false;
        } else if (def.EMAIL_SEND_COPY) {
            channels.SendSubmissionMail(is_new, i, true); // the copy's outcome is not the site's
        }
        EndPage("EMAIL", site, {});
    }

    Note(JournalChannel::Site, succeeded    ? JournalState::Posted
                               : uncertain_ ? JournalState::Uncertain
                                            : JournalState::Failed);
    KeepBooks(i, succeeded);
    if (flags_.CancelRequested) {
        return false;
    }
    AfterRow(site, ftp_error);
    return true;
}

void SubmissionRun::RunFtp(RunChannels& channels, bool& succeeded, std::string& ftp_error) {
    Light(RunChannel::Ftp);
    report_.BeginChannelPage("FTP");
    view_.ClearFtpList();
    Note(JournalChannel::Ftp, JournalState::Pending);
    bool uploaded = false;
    // Cancel ends the attempts as Skip does: the run stops right after this channel.
    for (int failed = 0; !uploaded && failed <= input_.settings.FTPRetries && !flags_.SkipRequested &&
                         !flags_.CancelRequested;) {
        uploaded = channels.UploadAttempt(ftp_error);
        if (!uploaded) {
            ++failed;
        }
    }
    if (!uploaded) {
        succeeded = false;
    }
    // An upload cut short is failed, never uncertain: sending the file again replaces it, it does not
    // post twice.
    NoteChannel(JournalChannel::Ftp, uploaded, false);
    for (auto const& line : channels.FtpTranscript()) {
        report_.AddPageLine(line);
    }
    EndPage("FTP", engine_.site.name, {});
}

void SubmissionRun::EndPage(std::string_view channel, const std::string& site,
                            const std::vector<std::string>& reply) {
    try {
        report_.EndChannelPage(channel, site, reply);
    } catch (const WriteError& e) {
        // What was sent was sent: a page that cannot be written must not keep the site's books from being
        // kept.
        AddLogLine(e.what());
    }
}

void SubmissionRun::KeepBooks(std::size_t i, bool succeeded) {
    SiteSelection& row = input_.rows[i];
    if (succeeded) {
        report_.AddSuccess();
        row.Submit = "Update";
        row.LastPost = clock_.ShortDateText(clock_.Now());
        if (input_.settings.ResetToNoPost) {
            row.Post = "N";
        }
    } else {
        report_.AddFailure();
    }
    ++processed_;
    to_post_ = std::max(0, to_post_ - 1);
    view_.SetCounters(to_post_, processed_);
    view_.RowsChanged(input_.rows);
}

bool SubmissionRun::Admitted(const std::string& site) {
    // Pending stands for "nothing known": an entry read back is never pending.
    JournalState const last =
        journal_ ? journal_->SiteState(site, input_.app.version).value_or(JournalState::Pending)
                 : JournalState::Pending;
    switch (input_.only) {
    case RunRows::Failed:
        // A site that may hold the post is the user's to check; only plain failures are sent again.
        if (last == JournalState::Uncertain) {
            AddLogLine(msg::RunCheckByHand(site, engine_.site.SITES_WEB_URL));
        }
        return last == JournalState::Failed;
    case RunRows::Uncertain:
        return last == JournalState::Uncertain;
    case RunRows::All:
        break;
    }
    if (input_.post_again || !input_.settings.SkipPostedSites) {
        return true;
    }
    if (last == JournalState::Posted) {
        AddLogLine(msg::RunAlreadyPosted(site, input_.app.version));
        return false;
    }
    if (last == JournalState::Uncertain) {
        AddLogLine(msg::RunMayHaveArrived(site, input_.app.version));
        AddLogLine(msg::RunCheckByHand(site, engine_.site.SITES_WEB_URL));
        return false;
    }
    return true;
}

// A row the run counted among those to post but does not send.
void SubmissionRun::PassOver() {
    to_post_ = std::max(0, to_post_ - 1);
    view_.SetCounters(to_post_, processed_);
}

void SubmissionRun::Journal(const std::function<void()>& write) {
    try {
        write();
    } catch (const WriteError& e) {
        // Without its journal the run still posts; the user hears once that this run is not recorded.
        if (!journal_failed_) {
            journal_failed_ = true;
            AddLogLine(e.what());
        }
    }
}

void SubmissionRun::Note(JournalChannel channel, JournalState state) {
    if (journal_) {
        std::string const& site = input_.rows[static_cast<std::size_t>(current_row_)].Site;
        Journal([&] { journal_->SetState(site, channel, state); });
    }
}

void SubmissionRun::NoteChannel(JournalChannel channel, bool succeeded, bool uncertain) {
    uncertain = uncertain && !succeeded;
    uncertain_ = uncertain_ || uncertain;
    delivered_ = delivered_ || (succeeded && channel != JournalChannel::Ftp);
    Note(channel, succeeded   ? JournalState::Posted
                  : uncertain ? JournalState::Uncertain
                              : JournalState::Failed);
}

void SubmissionRun::AfterRow(const std::string& site, std::string& ftp_error) {
    if (flags_.SkipRequested) {
        AddLogLine(ftp_error.empty() ? "SKIPPED -> " + site + " - " : site + " -> FTP error: " + ftp_error);
    }
    ftp_error.clear();
    flags_.SkipRequested = false;
}

void SubmissionRun::Light(RunChannel channel) {
    // The lamps of channels that ran this row stay lit but stop blinking: together they show what ran.
    for (RunChannel const other : kChannels) {
        if (other != channel) {
            view_.SetLamp(other, lit_[static_cast<std::size_t>(other)], false);
        }
    }
    lit_[static_cast<std::size_t>(channel)] = true;
    view_.SetLamp(channel, true, true);
}

void SubmissionRun::Idle() {
    for (RunChannel const channel : kChannels) {
        view_.SetStatus(channel, "Idle");
        view_.SetLamp(channel, false, false);
        lit_[static_cast<std::size_t>(channel)] = false;
    }
}

void SubmissionRun::SaveRows() {
    auto const file = SiteSelectionFile(gwide_, input_.app_name);
    try {
        if (!file) {
            throw WriteError(gwide_.DataDir() / (input_.app_name + "_SITES.dat"));
        }
        if (!input_.rows.empty()) {
            WriteSiteSelectionFile(*file, input_.rows);
        }
    } catch (const WriteError& e) {
        // The run goes on: the rows are still handed back to the window, which can save them again.
        AddLogLine(e.what());
    }
}

void SubmissionRun::Finish() {
    current_row_ = -1;
    SaveRows();
    view_.SetCurrentSite("");
    Idle();
    try {
        report_.WriteRunReport(log_);
    } catch (const WriteError& e) {
        AddLogLine(e.what());
    }
    view_.RowsChanged(input_.rows);
}

} // namespace postrix
