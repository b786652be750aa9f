#include "core/submit/SubmissionRun.h"

#include "core/net/MailClient.h"
#include "core/partners/SimtelPassword.h"
#include "core/ports/Messages.h"
#include "core/submit/RunChecks.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/TextHelpers.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

namespace postrix {
namespace {

constexpr std::size_t kWrapColumns = 72;
constexpr RunChannel kChannels[] = {RunChannel::Ftp, RunChannel::Http, RunChannel::Mail};

std::vector<std::string> Wrapped(const std::vector<std::string>& lines) {
    return SplitLines(WrapText(JoinLines(lines), kWrapColumns));
}

using SiteSet = std::set<std::string, std::less<>>;

// What this run counts to post: a row left out counts as one not marked.
PostCounts CountThisRun(const RunInput& input, const SiteSet& left_out) {
    return CountPostsLeavingOut(input.rows, input.app.platforms, input.app.status,
                                [&left_out](const std::string& site) { return left_out.contains(site); });
}

// The mail server's port when the setting names none, by how mail is protected.
int DefaultSmtpPort(const Settings& settings) {
    return DefaultMailPort(ParseMailSecurity(settings.SMTPSECURITY).value_or(MailSecurity::None));
}

// While sites are posted at once the run wakes for Skip, a chosen site or a lane that ended; a flag set
// without notice is seen within this.
constexpr std::chrono::milliseconds kUnnoticedFlagWait{250};

} // namespace

// What a lane posting one of several sites at once holds back until its site is done, and what of it the
// view shows while the user follows the site.
class RunLane::Buffer : public RunView {
public:
    explicit Buffer(RunLane& lane) : lane_(lane) {}

    std::vector<std::string> log;
    std::vector<std::string> ftp;
    std::vector<std::pair<ChannelPage, std::vector<std::string>>> pages; // with the HTTP reply

    void SetCurrentSite(std::string_view) override {}
    void SetStatus(RunChannel channel, std::string_view text) override {
        Show([&](RunView& view) { view.SetStatus(channel, text); },
             [&] { status_[static_cast<std::size_t>(channel)] = text; });
    }
    void SetLamp(RunChannel channel, bool lit, bool blinking) override {
        Show([&](RunView& view) { view.SetLamp(channel, lit, blinking); },
             [&] {
                 lamps_[static_cast<std::size_t>(channel)] = {lit, blinking};
             });
    }
    void SetCounters(int, int) override {}
    void AddLogLine(std::string_view text) override { log.emplace_back(text); }
    void ClearFtpList() override {}
    void AddFtpLine(std::string_view text) override { ftp.emplace_back(text); }
    void SetHttpBytes(std::uint64_t bytes) override {
        Show([&](RunView& view) { view.SetHttpBytes(bytes); }, [&] { bytes_ = bytes; });
    }
    void SetMailProgress(int percent) override {
        Show([&](RunView& view) { view.SetMailProgress(percent); }, [&] { percent_ = percent; });
    }
    void RowsChanged(const std::vector<SiteSelection>&) override {}

    // Shows the lane's site as it stands now, when the view starts to follow it.
    void Replay(RunView& view) const {
        for (RunChannel const channel : kChannels) {
            auto const c = static_cast<std::size_t>(channel);
            view.SetStatus(channel, status_[c]);
            view.SetLamp(channel, lamps_[c].first, lamps_[c].second);
        }
        view.SetHttpBytes(bytes_);
        view.SetMailProgress(percent_);
    }
    void Clear() {
        log.clear();
        ftp.clear();
        pages.clear();
        status_.fill("Idle");
        lamps_.fill({false, false});
        bytes_ = 0;
        percent_ = 0;
    }

private:
    template <typename ShowIt, typename Keep> void Show(ShowIt show, Keep keep) {
        SubmissionRun& run = lane_.run_;
        std::lock_guard const lock(run.mutex_);
        keep();
        if (run.shown_ == &lane_) {
            run.view_.EventsOf(run.input_.rows[static_cast<std::size_t>(lane_.row_)].Site);
            show(run.view_);
        }
    }

    RunLane& lane_;
    std::array<std::string, 3> status_{"Idle", "Idle", "Idle"};
    std::array<std::pair<bool, bool>, 3> lamps_{};
    std::uint64_t bytes_ = 0;
    int percent_ = 0;
};

RunLane::RunLane(SubmissionRun& run, const TGWide& gwide, Prompts& prompts, std::atomic<bool>* skip)
    : run_(run), gwide_(gwide), engine_(gwide_, prompts), skip_(skip != nullptr ? skip : &own_skip_),
      view_(&run.view_) {
    if (skip == nullptr) {
        buffer_ = std::make_unique<Buffer>(*this);
        view_ = buffer_.get();
    }
    RunInput& input = run.input_;
    engine_.sources.app = &input.app;
    engine_.sources.app_name = &input.app_name;
    engine_.sources.company = &input.company;
    engine_.sources.company_name = &input.company_name;
    engine_.sources.row = [this]() -> std::optional<RowCategories> {
        auto const& rows = run_.input_.rows;
        if (row_ < 0 || static_cast<std::size_t>(row_) >= rows.size()) {
            return std::nullopt;
        }
        auto const& row = rows[static_cast<std::size_t>(row_)];
        return RowCategories{row.Category1, row.Category2};
    };
}

RunLane::~RunLane() = default;

const Settings& RunLane::settings() const {
    return run_.input_.settings;
}

const std::atomic<bool>& RunLane::cancel() const {
    return run_.flags_.CancelRequested;
}

void RunLane::Log(std::string_view text) {
    if (buffer_) {
        buffer_->log.emplace_back(text);
    } else {
        run_.AddLogLine(text);
    }
}

void RunLane::Page(std::string_view text) {
    if (page_) {
        run_.report_.AddLine(*page_, text);
    }
}

SubmissionRun::SubmissionRun(const TGWide& gwide, Prompts& prompts, const Clock& clock, RunInput input,
                             RunView& view, ReportWriter& report, RunFlags& flags)
    : gwide_(gwide), prompts_(prompts), clock_(clock), input_(std::move(input)), view_(view), report_(report),
      flags_(flags) {
    // The lane of a run that posts one site after another: it shares Skip with the whole run.
    lanes_.push_back(std::unique_ptr<RunLane>(new RunLane(*this, gwide_, prompts_, &flags_.SkipRequested)));
}

SubmissionRun::~SubmissionRun() = default;

void SubmissionRun::AddLogLine(std::string_view text) {
    std::lock_guard const lock(mutex_);
    log_.emplace_back(text);
    view_.AddLogLine(text);
}

void SubmissionRun::Start() {
    // Each of these throws before anything is sent: a run that could not keep its books must not begin.
    report_.BeginRun(input_.app_name);
    input_.app.longdesc = Wrapped(input_.app.longdesc);
    input_.app.NotesToReviewer = Wrapped(input_.app.NotesToReviewer);
    if (auto const file = RunJournalFile(gwide_, input_.app_name)) {
        journal_.emplace(*file);
        // One line a site again, and a journal known to be writable before the first site.
        journal_->Compact();
    }
    if (auto const file = SiteSelectionFile(gwide_, input_.app_name)) {
        rows_file_.emplace(*file, input_.rows);
        rows_file_->Write(Flush::Skip);
    }
    // Looked up once a row: a library whose every site failed its check must not cost rows × sites.
    left_out_ = SiteSet(input_.left_out.begin(), input_.left_out.end());
    to_post_ = CountThisRun(input_, left_out_).total;
    processed_ = 0;
    next_row_ = 0;
    view_.SetCounters(to_post_, processed_);
}

void SubmissionRun::Run(RunChannels& channels) {
    Start();
    LaneLoop(*lanes_.front(), channels);
    Finish();
}

void SubmissionRun::Run(const ChannelMaker& make) {
    int const count = std::clamp(input_.settings.ParallelSites, 1, kMaxParallelSites);
    if (count == 1) {
        std::unique_ptr<RunChannels> const channels = make(*lanes_.front());
        Run(*channels);
        return;
    }
    Start();
    RunLanes(make, count);
    Finish();
}

void SubmissionRun::RunLanes(const ChannelMaker& make, int count) {
    gate_.emplace(std::chrono::milliseconds(std::clamp(input_.settings.HostGapMs, 0, kMaxHostGapMs)));
    std::vector<RunLane*> lanes;
    std::vector<std::unique_ptr<RunChannels>> channels;
    for (int k = 1; k <= count; ++k) {
        // Each lane stages its archives and text files apart: two sites may stage files of the same name.
        auto const files = gwide_.FilesDir() / ("lane" + std::to_string(k));
        // Made here, as the workspace's own files folder is made with the workspace: a mail's script
        // attachment is written there before any upload would make it.
        std::error_code ignored;
        std::filesystem::create_directories(files, ignored);
        lanes_.push_back(
            std::unique_ptr<RunLane>(new RunLane(*this, gwide_.WithFilesDir(files), prompts_, nullptr)));
        lanes.push_back(lanes_.back().get());
        channels.push_back(make(*lanes.back()));
    }
    std::vector<std::thread> threads;
    std::atomic<int> running{count};
    for (int k = 0; k < count; ++k) {
        threads.emplace_back([&, k] {
            LaneLoop(*lanes[static_cast<std::size_t>(k)], *channels[static_cast<std::size_t>(k)]);
            --running;
            flags_.Notify();
        });
    }
    for (std::uint64_t seen = flags_.Changes(); running > 0;) {
        seen = flags_.WaitForChange(seen, kUnnoticedFlagWait);
        FollowChoice();
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    channels.clear();
    for (RunLane* lane : lanes) {
        std::error_code ignored;
        std::filesystem::remove_all(lane->gwide_.FilesDir(), ignored); // staged copies only
    }
}

void SubmissionRun::LaneLoop(RunLane& lane, RunChannels& channels) {
    for (;;) {
        std::size_t i = 0;
        {
            std::lock_guard const lock(mutex_);
            if (cancelled_ || next_row_ >= input_.rows.size()) {
                return;
            }
            i = next_row_++;
        }
        bool go_on = false;
        try {
            go_on = ProcessRow(lane, i, channels);
        } catch (const WriteError& e) {
            Stop(lane, e.WithReason());
        } catch (const std::exception& e) {
            // Whatever went wrong, the books of what was sent may be incomplete: nothing more goes out.
            Stop(lane, e.what());
        }
        Release(lane);
        if (!go_on || stopped_) {
            cancelled_ = cancelled_ || !stopped_;
            return;
        }
    }
}

bool SubmissionRun::ProcessRow(RunLane& lane, std::size_t i, RunChannels& channels) {
    lane.row_ = static_cast<int>(i);
    Idle(lane.view(), lane.lit_);
    std::string ftp_error;
    bool const go_on = PostRow(lane, i, channels, ftp_error);
    if (go_on) {
        AfterRow(lane, input_.rows[i].Site, ftp_error);
    }
    return go_on;
}

bool SubmissionRun::PostRow(RunLane& lane, std::size_t i, RunChannels& channels, std::string& ftp_error) {
    std::string const site = input_.rows[i].Site;
    // A run passes over only a row unmarked in so many words (the totals count only a marked one).
    if (IsPassedOver(input_.rows[i].Post) || left_out_.contains(site)) {
        return true;
    }
    lane.engine_.LoadSite(site);
    SiteDefinition const& def = lane.engine_.site;
    if (!IsSiteCompatible(def, input_.app.platforms, input_.app.status)) {
        return true;
    }
    if (IsSimtelSite(site) && input_.simtel_password.empty()) {
        // Its upload would be refused; the user is told why the row was not processed.
        lane.Log(msg::RunSimtelNoPassword(site));
        return true;
    }
    if (!Admitted(lane, site)) {
        PassOver(site);
        return true;
    }
    lane.skip() = false;
    if (stopped_) {
        return false;
    }
    // The rows are on disk before the site is posted; a rows file that cannot be written stops the run.
    if (std::string const error = SaveRows(Flush::Skip); !error.empty()) {
        Stop(lane, error);
        return false;
    }
    lane.uncertain_ = lane.delivered_ = false;
    BeginSite(lane, site);

    bool const is_new = SubmissionOf(input_.rows[i].Submit) == Submission::New;
    bool succeeded = true;
    // Cancel, or a record that could not be written, ends the site before its remaining channels.
    auto ended_here = [&] {
        bool const stopped = stopped_;
        if (!stopped && !flags_.CancelRequested) {
            return false;
        }
        {
            std::lock_guard const lock(report_mutex_);
            succeeded && !stopped ? report_.AddSuccess() : report_.AddFailure();
        }
        // The site's remaining channels never ran; one that reached the site must not be sent again unseen.
        Note(lane, JournalChannel::Site,
             lane.uncertain_ || lane.delivered_ ? JournalState::Uncertain : JournalState::Failed,
             JournalWrite::Written);
        return true;
    };

    if (def.USE_FTP_UPLOAD && !lane.skip()) {
        RunFtp(lane, channels, succeeded, ftp_error);
    }
    if (ended_here()) {
        return false;
    }

    std::string const& url = is_new ? def.HTTP_NEW_SCRIPT_URL : def.HTTP_UPDATE_SCRIPT_URL;
    if (PostsHttp(def, is_new) && succeeded && !lane.skip()) {
        Light(lane, RunChannel::Http);
        BeginPage(lane, "HTTP");
        std::vector<std::string> reply;
        auto const pass = Connect(lane, HostKeyOfUrl(TrimLeadingSpaces(url)));
        if (pass && Note(lane, JournalChannel::Http, JournalState::Pending)) {
            if (!channels.PostHttp(is_new, reply)) {
                succeeded = false;
            }
            NoteChannel(lane, JournalChannel::Http, succeeded, channels.Uncertain());
        } else {
            succeeded = false;
        }
        EndPage(lane, reply);
    }
    if (ended_here()) {
        return false;
    }

    if (MailsTo(def, is_new) && succeeded && !lane.skip()) {
        BeginPage(lane, "EMAIL");
        Light(lane, RunChannel::Mail);
        std::string const smtp = HostKeyOfServer(input_.settings.SMTP, DefaultSmtpPort(input_.settings));
        auto const pass = Connect(lane, smtp);
        if (pass && Note(lane, JournalChannel::Mail, JournalState::Pending)) {
            bool const mailed = channels.SendSubmissionMail(is_new, i, false);
            NoteChannel(lane, JournalChannel::Mail, mailed, channels.Uncertain());
            if (!mailed) {
                succeeded = false;
            } else if (def.EMAIL_SEND_COPY) {
                channels.SendSubmissionMail(is_new, i, true); // the copy's outcome is not the site's
            }
        } else {
            succeeded = false;
        }
        EndPage(lane, {});
    }
    if (stopped_ && ended_here()) {
        return false;
    }

    // Not waited for: a step lost to a power cut leaves the channels pending, which reads as uncertain.
    bool const recorded = Note(lane, JournalChannel::Site,
                               succeeded         ? JournalState::Posted
                               : lane.uncertain_ ? JournalState::Uncertain
                                                 : JournalState::Failed,
                               JournalWrite::Written);
    KeepBooks(i, succeeded);
    return recorded && !flags_.CancelRequested;
}

void SubmissionRun::RunFtp(RunLane& lane, RunChannels& channels, bool& succeeded, std::string& ftp_error) {
    Light(lane, RunChannel::Ftp);
    BeginPage(lane, "FTP");
    lane.view().ClearFtpList();
    std::string const host = HostKeyOfServer(lane.engine_.site.FTP_SERVER, 21);
    bool uploaded = false;
    bool pending = false;
    // Cancel ends the attempts as Skip does: the run stops right after this channel.
    for (int failed = 0;
         !uploaded && failed <= input_.settings.FTPRetries && !lane.skip() && !flags_.CancelRequested;) {
        auto const pass = Connect(lane, host);
        // Pending only once a connection may start: a lane that waited for its host and gave up sent nothing.
        if (pass && !pending) {
            pending = Note(lane, JournalChannel::Ftp, JournalState::Pending);
            if (!pending) {
                break;
            }
        }
        if (pass) {
            uploaded = channels.UploadAttempt(ftp_error);
        }
        if (!uploaded) {
            ++failed;
        }
    }
    if (!uploaded) {
        succeeded = false;
    }
    // An upload cut short is failed, never uncertain: sending the file again replaces it, it does not post
    // twice. But a main file the server confirmed is on the site whatever failed after it (the added text
    // file): the site is left for the user to check, never sent again by itself.
    if (pending) {
        NoteChannel(lane, JournalChannel::Ftp, uploaded, channels.FtpConfirmed());
    }
    for (auto const& line : channels.FtpTranscript()) {
        lane.Page(line);
    }
    EndPage(lane, {});
}

std::optional<HostGate::Pass> SubmissionRun::Connect(RunLane& lane, const std::string& host) {
    if (!gate_) {
        return HostGate::Free(); // one site at a time: one connection at a time
    }
    return gate_->Enter(host, lane.skip(), flags_.CancelRequested);
}

void SubmissionRun::BeginPage(RunLane& lane, std::string_view channel) {
    lane.page_ = report_.StartPage(input_.rows[static_cast<std::size_t>(lane.row_)].Site, channel);
}

void SubmissionRun::EndPage(RunLane& lane, const std::vector<std::string>& reply) {
    if (!lane.page_) {
        return;
    }
    ChannelPage page = std::move(*lane.page_);
    lane.page_.reset();
    if (lane.buffer_) {
        lane.buffer_->pages.emplace_back(std::move(page), reply);
        return;
    }
    try {
        std::lock_guard const lock(report_mutex_);
        report_.FinishPage(std::move(page), reply);
    } catch (const WriteError& e) {
        // What was sent was sent: a page that cannot be written must not keep the site's books from being
        // kept.
        lane.Log(e.what());
    }
}

void SubmissionRun::KeepBooks(std::size_t i, bool succeeded) {
    {
        std::lock_guard const lock(report_mutex_);
        succeeded ? report_.AddSuccess() : report_.AddFailure();
    }
    SiteSelection changed;
    {
        std::lock_guard const lock(mutex_);
        SiteSelection& row = input_.rows[i];
        if (succeeded) {
            row.Submit = Submission::Update;
            row.LastPost = PostDateToday(clock_);
            if (input_.settings.ResetToNoPost) {
                row.Post = PostMark::PassedOver;
            }
        }
        changed = row;
        ++processed_;
        to_post_ = std::max(0, to_post_ - 1);
        if (gate_) {
            view_.EventsOf(row.Site);
        }
        view_.SetCounters(to_post_, processed_);
        view_.RowsChanged(input_.rows);
    }
    // The file takes the row with the next site's write, or the run's last.
    std::lock_guard const lock(rows_file_mutex_);
    if (rows_file_) {
        rows_file_->Update(i, changed);
    }
}

bool SubmissionRun::Admitted(RunLane& lane, const std::string& site) {
    // Pending stands for "nothing known": an entry read back is never pending.
    JournalState last = JournalState::Pending;
    if (journal_) {
        std::lock_guard const lock(journal_mutex_);
        last = journal_->SiteState(site, input_.app.version).value_or(JournalState::Pending);
    }
    std::string const& web = lane.engine_.site.SITES_WEB_URL;
    switch (input_.only) {
    case RunRows::Failed:
        // A site that may hold the post is the user's to check; only plain failures are sent again.
        if (last == JournalState::Uncertain) {
            lane.Log(msg::RunCheckByHand(site, web));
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
        lane.Log(msg::RunAlreadyPosted(site, input_.app.version));
        return false;
    }
    if (last == JournalState::Uncertain) {
        lane.Log(msg::RunMayHaveArrived(site, input_.app.version));
        lane.Log(msg::RunCheckByHand(site, web));
        return false;
    }
    return true;
}

// A row the run counted among those to post but does not send.
void SubmissionRun::PassOver(const std::string& site) {
    std::lock_guard const lock(mutex_);
    to_post_ = std::max(0, to_post_ - 1);
    view_.EventsOf(site);
    view_.SetCounters(to_post_, processed_);
}

void SubmissionRun::BeginSite(RunLane& lane, const std::string& site) {
    if (journal_) {
        LocalDateTime const now = clock_.Now();
        std::string const when = clock_.ShortDateText(now) + " " + clock_.LongTimeText(now);
        // Nothing is sent before the first channel's step is written, which takes this along.
        std::lock_guard const lock(journal_mutex_);
        journal_->BeginSite(site, input_.app.version, when, JournalWrite::Later);
    }
    std::lock_guard const lock(mutex_);
    view_.SiteStarted(site);
    if (!lane.buffer_) {
        report_.SetCurrentSiteName(site);
        view_.SetCurrentSite(site);
        return;
    }
    under_way_.push_back(&lane);
    SitesChanged();
}

bool SubmissionRun::Note(RunLane& lane, JournalChannel channel, JournalState state, JournalWrite write) {
    if (!journal_) {
        return !stopped_;
    }
    std::lock_guard const lock(journal_mutex_);
    std::string const& site = input_.rows[static_cast<std::size_t>(lane.row_)].Site;
    // Once the run has stopped nothing more is sent, so no channel starts; how a transfer already under way
    // ended is still worth writing down if the file takes it.
    if (stopped_ && state == JournalState::Pending) {
        journal_->SetState(site, channel, state, JournalWrite::Later);
        return false;
    }
    try {
        journal_->SetState(site, channel, state, write);
    } catch (const WriteError& e) {
        Stop(lane, e.WithReason());
        return false;
    }
    return !stopped_;
}

void SubmissionRun::Stop(RunLane& lane, const std::string& reason) {
    {
        std::lock_guard const lock(mutex_);
        if (stopped_.exchange(true)) {
            return;
        }
        stop_reason_ = reason;
    }
    lane.Log(msg::RunStopped(reason));
}

std::string SubmissionRun::Stopped() const {
    std::lock_guard const lock(mutex_);
    return stop_reason_;
}

void SubmissionRun::NoteChannel(RunLane& lane, JournalChannel channel, bool succeeded, bool uncertain) {
    uncertain = uncertain && !succeeded;
    lane.uncertain_ = lane.uncertain_ || uncertain;
    lane.delivered_ = lane.delivered_ || (succeeded && channel != JournalChannel::Ftp);
    // Held back until the next step is written (the next channel's start, or the site's end): nothing is sent
    // in between, and a run that dies first leaves the channel pending, which is never posted again.
    Note(lane, channel,
         succeeded   ? JournalState::Posted
         : uncertain ? JournalState::Uncertain
                     : JournalState::Failed,
         JournalWrite::Later);
}

void SubmissionRun::AfterRow(RunLane& lane, const std::string& site, std::string& ftp_error) {
    if (lane.skip()) {
        lane.Log(ftp_error.empty() ? "SKIPPED -> " + site + " - " : site + " -> FTP error: " + ftp_error);
    }
    ftp_error.clear();
    lane.skip() = false;
}

void SubmissionRun::Release(RunLane& lane) {
    if (!lane.buffer_) {
        return;
    }
    RunLane::Buffer& held = *lane.buffer_;
    {
        std::lock_guard const lock(report_mutex_);
        for (auto& [page, reply] : held.pages) {
            try {
                report_.FinishPage(std::move(page), reply);
            } catch (const WriteError& e) {
                held.log.emplace_back(e.what());
            }
        }
    }
    std::lock_guard const lock(mutex_);
    view_.EventsOf(input_.rows[static_cast<std::size_t>(lane.row_)].Site);
    for (auto const& line : held.log) {
        log_.push_back(line);
        view_.AddLogLine(line);
    }
    if (!held.ftp.empty()) {
        view_.AddFtpLine("--- " + input_.rows[static_cast<std::size_t>(lane.row_)].Site + " ---");
        for (auto const& line : held.ftp) {
            view_.AddFtpLine(line);
        }
    }
    held.Clear();
    if (auto const it = std::find(under_way_.begin(), under_way_.end(), &lane); it != under_way_.end()) {
        under_way_.erase(it);
        SitesChanged();
    }
}

void SubmissionRun::SitesChanged() {
    std::vector<std::string> sites;
    for (RunLane const* lane : under_way_) {
        sites.push_back(input_.rows[static_cast<std::size_t>(lane->row_)].Site);
    }
    view_.SetSitesUnderWay(sites);
    Follow();
}

void SubmissionRun::Follow() {
    std::string const chosen = flags_.Chosen();
    RunLane* shown = under_way_.empty() ? nullptr : under_way_.front();
    for (RunLane* lane : under_way_) {
        if (input_.rows[static_cast<std::size_t>(lane->row_)].Site == chosen) {
            shown = lane;
        }
    }
    if (shown == shown_) {
        return;
    }
    shown_ = shown;
    if (shown_ == nullptr) {
        view_.EventsOf("");
        view_.SetCurrentSite("");
        std::array<bool, 3> lit{};
        Idle(view_, lit);
        return;
    }
    view_.EventsOf(input_.rows[static_cast<std::size_t>(shown_->row_)].Site);
    view_.SetCurrentSite(input_.rows[static_cast<std::size_t>(shown_->row_)].Site);
    shown_->buffer_->Replay(view_);
}

void SubmissionRun::FollowChoice() {
    std::lock_guard const lock(mutex_);
    Follow();
    if (flags_.SkipRequested.exchange(false) && shown_ != nullptr) {
        shown_->skip() = true;
    }
}

void SubmissionRun::Light(RunLane& lane, RunChannel channel) {
    // The lamps of channels that ran this row stay lit but stop blinking: together they show what ran.
    for (RunChannel const other : kChannels) {
        if (other != channel) {
            lane.view().SetLamp(other, lane.lit_[static_cast<std::size_t>(other)], false);
        }
    }
    lane.lit_[static_cast<std::size_t>(channel)] = true;
    lane.view().SetLamp(channel, true, true);
}

void SubmissionRun::Idle(RunView& view, std::array<bool, 3>& lit) {
    for (RunChannel const channel : kChannels) {
        view.SetStatus(channel, "Idle");
        view.SetLamp(channel, false, false);
        lit[static_cast<std::size_t>(channel)] = false;
    }
}

std::string SubmissionRun::SaveRows(Flush flush) {
    std::lock_guard const lock(rows_file_mutex_);
    if (!rows_file_) {
        return WriteError(gwide_.DataDir() / (input_.app_name + "_SITES.dat")).what();
    }
    try {
        // Written before every site and cheap: the journal, flushed at every step, is what keeps a site
        // from a second post, so only the run's last write waits for the disk.
        rows_file_->Write(flush);
    } catch (const WriteError& e) {
        return e.WithReason();
    }
    return {};
}

void SubmissionRun::Finish() {
    for (auto const& lane : lanes_) {
        lane->row_ = -1;
    }
    view_.EventsOf(""); // what follows is the run's own
    if (std::string const error = SaveRows(Flush::Wait); !error.empty()) {
        // The rows are still handed back to the window, which can save them again.
        AddLogLine(error);
    }
    view_.SetCurrentSite("");
    if (gate_) {
        view_.SetSitesUnderWay({});
    }
    Idle(view_, lanes_.front()->lit_);
    if (stopped_) {
        report_.SetStopped(stop_reason_);
    }
    try {
        report_.WriteRunReport(log_);
    } catch (const WriteError& e) {
        AddLogLine(e.what());
    }
    view_.RowsChanged(input_.rows);
}

} // namespace postrix
