// One submission run over a snapshot of what it needs: it walks the application's rows in order, loads each
// site to post, runs its FTP, HTTP and e-mail channels, keeps the rows' books and the report, and tells its
// view every step. It runs on a thread of its own; Skip and Cancel reach it through RunFlags.
#pragma once

#include "app/Clock.h"
#include "app/Prompts.h"
#include "catalogue/AppRecord.h"
#include "catalogue/CompanyRecord.h"
#include "reports/ReportWriter.h"
#include "sites/EngineBuilder.h"
#include "submit/RunJournal.h"
#include "submit/RunView.h"
#include "submit/SiteSelection.h"
#include "workspace/GlobalWide.h"
#include "workspace/Settings.h"

#include <array>
#include <functional>
#include <optional>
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

class SubmissionRun {
public:
    SubmissionRun(const TGWide& gwide, Prompts& prompts, const Clock& clock, RunInput input, RunView& view,
                  ReportWriter& report, RunFlags& flags);

    // Starts the report, wraps the two descriptions to 72 columns, walks every row with `channels`, saves
    // the rows and writes the run report (also after Cancel). The channels see the site of the row being
    // processed through engine().
    void Run(RunChannels& channels);

    // The site loaded for the row being processed, expanding over the snapshot.
    TEngBuild& engine() { return engine_; }
    const RunInput& input() const { return input_; }
    const std::vector<SiteSelection>& rows() const { return input_.rows; }
    int CurrentRowIndex() const { return current_row_; }
    bool Cancelled() const { return cancelled_; }

    // A line of the run log, shown at once and kept for the log page.
    void AddLogLine(std::string_view text);
    const std::vector<std::string>& log() const { return log_; }

private:
    // One row; false when Cancel ended the run.
    bool ProcessRow(std::size_t i, RunChannels& channels);
    void RunFtp(RunChannels& channels, bool& succeeded, std::string& ftp_error);
    void EndPage(std::string_view channel, const std::string& site, const std::vector<std::string>& reply);
    void KeepBooks(std::size_t i, bool succeeded);
    // Whether the journal lets the row be posted; says why when it does not.
    bool Admitted(const std::string& site);
    void PassOver();
    // Writes a step into the journal; a journal that cannot be written is reported once and the run goes on.
    void Journal(const std::function<void()>& write);
    void Note(JournalChannel channel, JournalState state);
    void NoteChannel(JournalChannel channel, bool succeeded, bool uncertain);
    void AfterRow(const std::string& site, std::string& ftp_error);
    void Light(RunChannel channel);
    void Idle();
    void SaveRows();
    void Finish();

    const TGWide& gwide_;
    const Clock& clock_;
    RunInput input_;
    RunView& view_;
    ReportWriter& report_;
    RunFlags& flags_;
    TEngBuild engine_;
    std::vector<std::string> log_;
    int current_row_ = -1;
    int to_post_ = 0;
    int processed_ = 0;
    bool cancelled_ = false;
    std::array<bool, 3> lit_{}; // by RunChannel
    std::optional<RunJournal> journal_;
    bool journal_failed_ = false;
    bool uncertain_ = false; // a channel of the current row went out without an answer
    bool delivered_ = false; // the current row's HTTP post or mail reached the site
};

} // namespace postrix
