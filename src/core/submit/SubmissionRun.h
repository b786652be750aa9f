// One submission run over a snapshot of what it needs: it walks the application's rows in order, loads each
// site to post, runs its FTP, HTTP and e-mail channels, keeps the rows' books and the report, and tells its
// view every step. It runs on a thread of its own; Skip and Cancel reach it through RunFlags. With the
// setting "ParallelSites" above 1 it posts that many sites at once, each on a lane of its own.
#pragma once

#include "core/catalogue/AppRecord.h"
#include "core/catalogue/CompanyRecord.h"
#include "core/ports/Clock.h"
#include "core/reports/ReportWriter.h"
#include "core/scripts/Expansion.h"
#include "core/sites/SiteLibrary.h"
#include "core/submit/HostGate.h"
#include "core/submit/RowsFile.h"
#include "core/submit/RunJournal.h"
#include "core/submit/RunView.h"
#include "core/submit/SiteSelection.h"
#include "core/workspace/AtomicFile.h"
#include "core/workspace/GlobalWide.h"
#include "core/workspace/Settings.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

enum class RunRows { All, Failed, Uncertain };

// What the run works on, copied from the session when the run starts.
struct RunInput {
    std::string app_name;
    AppRecord app;
    std::string company_name;
    CompanyRecord company;
    std::vector<SiteSelection> rows;
    Settings settings;
    // The upload password the Simtel sites share; without one their rows are passed over.
    std::string simtel_password;
    // Sites whose rows this run passes over although they are marked to post; their rows stay as they are.
    std::vector<std::string> left_out;
    // Which rows the run journal lets through: all of them (a normal run), or only those whose last run
    // for this version failed, or only those it left uncertain.
    RunRows only = RunRows::All;
    // Post again: rows the journal shows as posted (or perhaps posted) with this version go out anyway.
    bool post_again = false;
};

class SubmissionRun;

// The categories chosen in the row at `index`; nothing when there is no such row.
std::optional<RowCategories> RowCategoriesAt(const std::vector<SiteSelection>& rows, int index);

// The site one lane of a run is posting, and where that site's lines go. A run that posts one site after
// another has one lane writing straight to the view and the report. A run posting sites at once has a lane
// per site under way, each staging its files in a folder of its own and holding its site's log lines, FTP
// list and report pages until the site is done, so the lines of one site stay together.
class RunLane {
public:
    RunLane(const RunLane&) = delete;
    RunLane& operator=(const RunLane&) = delete;
    ~RunLane();

    // What the lane's channels expand: its own copy of the run's records, the site it is posting and that
    // site's row.
    const ExpansionInputs& inputs() const { return inputs_; }
    // The workspace's folders as the lane sees them (sites at once: a staging folder of its own).
    const TGWide& gwide() const { return gwide_; }
    int RowIndex() const { return row_; }
    const Settings& settings() const;
    // Set by Skip for this lane's site; the channels end their transfer when it is.
    std::atomic<bool>& skip() { return *skip_; }
    const std::atomic<bool>& cancel() const;
    // A line of the run log, and of the site's report page under way.
    void Log(std::string_view text);
    void Page(std::string_view text);
    // The statuses, lamps, FTP list, bytes and mail progress of this lane's site.
    RunView& view() { return *view_; }

private:
    friend class SubmissionRun;

    // The categories chosen in the row at `index`; nothing when there is no such row.
    std::optional<RowCategories> RowCategoriesAt(const std::vector<SiteSelection>& rows, int index);
    class Buffer;
    RunLane(SubmissionRun& run, const TGWide& gwide, std::atomic<bool>* skip);

    SubmissionRun& run_;
    TGWide const gwide_;
    SiteLibrary library_; // for the sites' files alone: the lane reads no list
    ExpansionInputs inputs_;
    int row_ = -1;
    std::atomic<bool> own_skip_{false};
    std::atomic<bool>* skip_;
    std::unique_ptr<Buffer> buffer_; // sites at once: what the lane holds until its site is done
    RunView* view_;
    std::optional<ChannelPage> page_;
    bool uncertain_ = false;    // a channel of the row went out without an answer
    bool delivered_ = false;    // the row's HTTP post or mail reached the site
    std::array<bool, 3> lit_{}; // by RunChannel
};

class SubmissionRun {
public:
    // The channels of one lane, made when the lane is.
    using ChannelMaker = std::function<std::unique_ptr<RunChannels>(RunLane&)>;

    SubmissionRun(const TGWide& gwide, const Clock& clock, RunInput input, RunView& view,
                  ReportWriter& report, RunFlags& flags);
    ~SubmissionRun();

    // Starts the report, wraps the two descriptions to 72 columns, walks every row, saves the rows and
    // writes the run report (also after Cancel). A report folder, journal or rows file that cannot be written
    // at the start throws WriteError before anything is sent. Once a site's journal entry or the rows file
    // cannot be written the run stops: nothing more is sent (sites under way end the transfer they are in)
    // and Stopped() says why. With `channels`, one site after another; with `make`, as
    // many sites at once as the setting "ParallelSites" says, with at most one connection to a host at a
    // time and "HostGapMs" between two. The channels see their lane's site through RunLane::inputs().
    void Run(RunChannels& channels);
    void Run(const ChannelMaker& make);

    // What the channels expand for the row being processed one site after another.
    const ExpansionInputs& inputs() const { return lanes_.front()->inputs(); }
    const RunInput& input() const { return input_; }
    const std::vector<SiteSelection>& rows() const { return input_.rows; }
    bool Cancelled() const { return cancelled_; }
    // Why the run stopped before its end (a file it could not write); empty when it did not.
    std::string Stopped() const;

    // A line of the run log, shown at once and kept for the log page.
    void AddLogLine(std::string_view text);
    const std::vector<std::string>& log() const { return log_; }

private:
    friend class RunLane;
    void Start();
    void RunLanes(const ChannelMaker& make, int count);
    void LaneLoop(RunLane& lane, RunChannels& channels);
    // One row; false when Cancel ended the run.
    bool ProcessRow(RunLane& lane, std::size_t i, RunChannels& channels);
    bool PostRow(RunLane& lane, std::size_t i, RunChannels& channels, std::string& ftp_error);
    void RunFtp(RunLane& lane, RunChannels& channels, bool& succeeded, std::string& ftp_error);
    // The right to a connection to `host` (at once when one site is posted at a time); nothing after Skip
    // or Cancel.
    std::optional<HostGate::Pass> Connect(RunLane& lane, const std::string& host);
    void BeginPage(RunLane& lane, std::string_view channel);
    void EndPage(RunLane& lane, const std::vector<std::string>& reply);
    void KeepBooks(std::size_t i, bool succeeded);
    // Whether the journal lets the row be posted; says why when it does not.
    bool Admitted(RunLane& lane, const std::string& site);
    void PassOver(const std::string& site);
    void BeginSite(RunLane& lane, const std::string& site);
    // Records a step of the lane's site. Written now, it is on disk when the call returns true; false when it
    // could not be written, or the run has stopped, and then nothing more may be sent.
    bool Note(RunLane& lane, JournalChannel channel, JournalState state,
              JournalWrite write = JournalWrite::Now);
    void NoteChannel(RunLane& lane, JournalChannel channel, bool succeeded, bool uncertain);
    // Ends the run early: nothing more is sent. The first reason is logged and kept for the report.
    void Stop(RunLane& lane, const std::string& reason);
    bool StoppedNow() const { return stopped_; }
    void AfterRow(RunLane& lane, const std::string& site, std::string& ftp_error);
    // Sites at once: the lane's held lines go to the log, the view and the report, all together.
    void Release(RunLane& lane);
    // With mutex_ held: the view learns the sites under way and follows the chosen one (else the first).
    void SitesChanged();
    void Follow();
    // Skip and the user's choice, while sites are posted at once.
    void FollowChoice();
    void Light(RunLane& lane, RunChannel channel);
    void Idle(RunView& view, std::array<bool, 3>& lit);
    // Saves the rows (before a site, the row about to be posted marked in the file; at the end flushed to
    // disk); the error, empty when they were saved.
    std::string SaveRows(Flush flush);
    void Finish();

    const TGWide& gwide_;
    const Clock& clock_;
    RunInput input_;
    RunView& view_;
    ReportWriter& report_;
    RunFlags& flags_;
    std::vector<std::unique_ptr<RunLane>> lanes_;
    std::optional<HostGate> gate_; // sites at once only

    // Guard what the lanes share. mutex_: the rows in memory, the counts, the log, the sites under way, the
    // reason the run stopped and the view. The others each a file the lanes write, so one lane's disk flush
    // does not hold up another lane's view or a third's other file. No two are held at once, but mutex_
    // may be taken while journal_mutex_ or rows_file_mutex_ is held (to log why a write failed). None is
    // taken twice by one thread: what logs (AddLogLine, RunLane::Log) is called with mutex_ free.
    mutable std::mutex mutex_;
    std::mutex journal_mutex_;
    std::mutex report_mutex_;
    std::mutex rows_file_mutex_;
    std::optional<RowsFileWriter> rows_file_; // under rows_file_mutex_
    std::vector<std::string> log_;
    std::size_t next_row_ = 0;
    int to_post_ = 0;
    int processed_ = 0;
    std::atomic<bool> cancelled_{false};
    std::set<std::string, std::less<>> left_out_; // RunInput::left_out, for a lookup a row
    std::optional<RunJournal> journal_;
    std::atomic<bool> stopped_{false};
    std::string stop_reason_;
    std::vector<RunLane*> under_way_; // in the order their sites started
    RunLane* shown_ = nullptr;        // the lane the view follows
};

} // namespace postrix
