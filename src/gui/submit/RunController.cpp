#include "gui/submit/RunController.h"

#include "QtText.h"
#include "core/app/RunPreparation.h"
#include "core/ports/Messages.h"
#include "gui/app/BackgroundCall.h"
#include "gui/app/BusyCursor.h"
#include "gui/partners/Tsimtellpassfrm.h"
#include "gui/submit/PreflightForm.h"
#include "gui/submit/SubmitPage.h"
#include "gui/submit/TSubmissionVerifyFrm.h"

#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <optional>
#include <string>

namespace postrix::gui {

// One pre-flight check of a snapshot on a worker thread; the window goes on repainting meanwhile.
class PreflightJob {
public:
    // http must not be null, since Start dereferences it on the worker. gwide is kept by reference
    // and must outlive the job, while the snapshot is the job's own.
    PreflightJob(QObject& owner, const TGWide& gwide, RunInput snapshot, std::unique_ptr<HttpClient> http)
        : gwide_(gwide), snapshot_(std::move(snapshot)), http_(std::move(http)), call_(owner) {
        // This is called from the check on the worker while Abort is called on the user-interface
        // thread, hence the atomic flag.
        options_.should_abort = [this] { return abort_.load(); };
    }
    ~PreflightJob() { Abort(); } // the call's thread is joined before the members it reads go

    // The worker writes report_, so Report() may be read from done onwards, not while the check
    // runs.
    void Start(std::function<void()> done) {
        call_.Start([this] { report_ = RunPreflight(gwide_, snapshot_, *http_, options_); }, std::move(done));
    }
    void Abort() { abort_ = true; }
    const PreflightReport& Report() const { return report_; }

private:
    const TGWide& gwide_;
    RunInput const snapshot_;
    std::unique_ptr<HttpClient> http_;
    PreflightOptions options_;
    std::atomic<bool> abort_{false};
    PreflightReport report_;
    BackgroundCall call_; // last: joined first
};

namespace {

// A check that ends this soon shows no window of its own; the clicks meanwhile are held back.
constexpr int kQuietCheckMs = 400;

// Hands every call of the run's thread to the page on the user-interface thread, in order.
class QueuedRunView : public RunView {
public:
    QueuedRunView(SubmitPage& page, std::function<void(std::vector<SiteSelection>)> rows)
        : page_(&page), rows_(std::move(rows)) {}

    void SetCurrentSite(std::string_view name) override {
        Post([name = ToQt(name)](SubmitPage& p) { p.SetCurrentSite(name); });
    }
    void SetStatus(RunChannel channel, std::string_view text) override {
        Post([channel, text = ToQt(text)](SubmitPage& p) { p.SetStatus(channel, text); });
    }
    void SetLamp(RunChannel channel, bool lit, bool blinking) override {
        Post([=](SubmitPage& p) { p.SetLamp(channel, lit, blinking); });
    }
    void SetCounters(int to_post, int processed) override {
        Post([=](SubmitPage& p) { p.SetCounters(to_post, processed); });
    }
    void AddLogLine(std::string_view text) override {
        Post([text = ToQt(text)](SubmitPage& p) { p.AddLogLine(text); });
    }
    void ClearFtpList() override {
        Post([](SubmitPage& p) { p.ClearFtpList(); });
    }
    void AddFtpLine(std::string_view text) override {
        Post([text = ToQt(text)](SubmitPage& p) { p.AddFtpLine(text); });
    }
    void SetHttpBytes(std::uint64_t bytes) override {
        Post([bytes](SubmitPage& p) { p.SetHttpBytes(bytes); });
    }
    void SetMailProgress(int percent) override {
        Post([percent](SubmitPage& p) { p.SetMailProgress(percent); });
    }
    void SetSitesUnderWay(const std::vector<std::string>& sites) override {
        QStringList names;
        for (auto const& site : sites) {
            names << ToQt(site);
        }
        Post([names](SubmitPage& p) { p.SetSitesUnderWay(names); });
    }
    void RowsChanged(const std::vector<SiteSelection>& rows) override {
        QPointer<SubmitPage> page = page_;
        QMetaObject::invokeMethod(
            page_.data(),
            [page, rows, apply = rows_] {
                if (page) {
                    apply(rows);
                }
            },
            Qt::QueuedConnection);
    }

private:
    // Runs f later on the page's thread. The queued call owns its values, which is why the setters
    // turn a string_view into a QString first: the viewed text may be gone when the call arrives.
    // The page is tested again on arrival, since it may have been destroyed while the call waited.
    template <typename F> void Post(F f) {
        QPointer<SubmitPage> page = page_;
        QMetaObject::invokeMethod(
            page_.data(),
            [page, f = std::move(f)] {
                if (page) {
                    f(*page);
                }
            },
            Qt::QueuedConnection);
    }

    QPointer<SubmitPage> page_;
    std::function<void(std::vector<SiteSelection>)> rows_;
};

// The window's part of the preparation.
class WindowPreparation : public RunPreparationView {
public:
    // Holds references to the controller's members, so it must not outlive the Start call that
    // makes it.
    WindowPreparation(Session& session, Prompts& prompts, const RunTransports& transports, SubmitPage& page,
                      const RunController::WindowHooks& hooks, QWidget* parent,
                      const std::function<bool(const PostCounts&)>& verify)
        : session_(session), prompts_(prompts), transports_(transports), page_(page), hooks_(hooks),
          parent_(parent), verify_(verify) {}

    void ClearRunLists() override { page_.ClearLists(); }
    // The form may unmark the Simtel rows; the Sites page shows what the run will count.
    void AskSimtelPassword() override {
        Tsimtellpassfrm form(session_, prompts_, transports_.mail, parent_);
        form.exec();
        if (session_.hooks().rowsChanged) {
            session_.hooks().rowsChanged();
        }
    }
    bool EditMailSettings() override { return hooks_.edit_settings && hooks_.edit_settings(); }
    void ShowSitesRow(std::size_t row) override {
        if (hooks_.show_sites_row) {
            hooks_.show_sites_row(row);
        }
    }
    bool VerifySubmission(std::string_view app, std::string_view company, const PostCounts& counts) override {
        if (verify_) {
            return verify_(counts);
        }
        TSubmissionVerifyFrm dialog(ToQt(app), ToQt(company), counts, parent_);
        return dialog.exec() == QDialog::Accepted;
    }
    std::optional<PreflightReport> CheckBeforeRun(const RunInput& snapshot) override {
        PreflightJob job(page_, session_.gwide(), snapshot, transports_.http());
        QEventLoop loop;
        bool done = false;
        job.Start([&] {
            done = true;
            loop.quit();
        });
        QTimer::singleShot(kQuietCheckMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!done) {
            // A slow server: a window with Cancel, modal so the main window takes no clicks meanwhile.
            QProgressDialog progress(QObject::tr("Checking what the submission will send..."),
                                     QObject::tr("Cancel"), 0, 0, parent_);
            progress.setObjectName(QStringLiteral("PreflightProgress"));
            progress.setWindowTitle(QObject::tr("Pre-flight Check"));
            progress.setWindowModality(Qt::ApplicationModal);
            progress.setMinimumDuration(0);
            QObject::connect(&progress, &QProgressDialog::canceled, [&job] { job.Abort(); });
            progress.show();
            while (!done) {
                loop.exec();
            }
        }
        // A check the user stopped leaves the verification as it always was.
        if (job.Report().cancelled) {
            return std::nullopt;
        }
        return job.Report();
    }
    VerifyChoice VerifyWithProblems(std::string_view app, std::string_view company, const PostCounts& counts,
                                    const PreflightReport& report) override {
        if (verify_) {
            return verify_(counts) ? VerifyChoice::Start : VerifyChoice::Stop;
        }
        TSubmissionVerifyFrm dialog(ToQt(app), ToQt(company), counts, parent_, &report);
        dialog.exec();
        return dialog.Choice();
    }

private:
    Session& session_;
    Prompts& prompts_;
    const RunTransports& transports_;
    SubmitPage& page_;
    const RunController::WindowHooks& hooks_;
    QWidget* parent_;
    const std::function<bool(const PostCounts&)>& verify_;
};

} // namespace

struct RunController::ActiveRun {
    ActiveRun(Session& session, const Clock& clock, RunInput input, SubmitPage& page,
              std::function<void(std::vector<SiteSelection>)> rows, RunTransports transports)
        : view(page, std::move(rows)), report(session.gwide(), clock),
          run(session.gwide(), clock, std::move(input), view, report, flags),
          transports(std::move(transports)) {}

    // A failure the run does not handle itself (a report folder or journal that cannot be made) ends the
    // run; its text is shown once the thread is over. One at the start means nothing was sent.
    void Run() {
        try {
            run.Run([this](RunLane& lane) { return std::make_unique<RunChannelSet>(lane, transports); });
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }

    std::optional<std::string> failure; // written by the run's thread, read after it has ended
    RunFlags flags;
    QueuedRunView view;
    ReportWriter report;
    SubmissionRun run;
    RunTransports transports;
    std::unique_ptr<OverrideCursor> cursor;
    QThread* thread = nullptr;
};

RunController::RunController(Session& session, Prompts& prompts, Shell& shell, SubmitPage& page,
                             QWidget* dialog_parent, WindowHooks hooks)
    : QObject(&page), session_(session), prompts_(prompts), shell_(shell), page_(page),
      dialog_parent_(dialog_parent), hooks_(std::move(hooks)), transports_(CurlTransports()) {
    connect(&page, &SubmitPage::checkClicked, this, &RunController::Check);
    connect(&page, &SubmitPage::retryFailedClicked, this, &RunController::RetryFailed);
    connect(&page, &SubmitPage::siteChosen, this, [this](const QString& site) {
        if (active_) {
            active_->flags.Choose(site.toStdString());
        }
    });
}

RunController::~RunController() {
    if (active_ && active_->thread) {
        // The window goes while a run works: stop it and wait, so no channel outlives what it reports to.
        active_->flags.RequestCancel();
        active_->flags.RequestSkip();
        active_->thread->wait();
    }
}

void RunController::Start(RunRows only) {
    if (active_ || session_.Posting || preparing_ || checking_) {
        return;
    }
    std::optional<RunInput> input;
    {
        WindowPreparation preparation(session_, prompts_, transports_, page_, hooks_, dialog_parent_,
                                      verify_);
        preparing_ = true;
        input = PrepareRun(session_, preparation);
        preparing_ = false;
    }
    if (hooks_.app_fields_changed) {
        hooks_.app_fields_changed(); // the wrapped descriptions, and records saved on the way
    }
    if (!input) {
        return;
    }
    input->only = only;
    input->post_again = page_.PostAgain();

    int const total = session_.selection.counts().total;
    auto apply_rows = [this](std::vector<SiteSelection> rows) {
        session_.selection.Replace(std::move(rows));
    };
    active_ =
        std::make_unique<ActiveRun>(session_, *clock_, std::move(*input), page_, apply_rows, transports_);
    active_->cursor = std::make_unique<OverrideCursor>(Qt::BusyCursor);
    session_.Posting = true;
    page_.SetRunning(true);
    page_.SetProgressMaximum(total);
    page_.SetCounters(total, 0);
    if (hooks_.set_running) {
        hooks_.set_running(true);
    }

    ActiveRun* run = active_.get();
    run->thread = QThread::create([run] { run->Run(); });
    run->thread->setObjectName(QStringLiteral("submission run"));
    connect(run->thread, &QThread::finished, this, &RunController::Finished, Qt::QueuedConnection);
    run->thread->start();
}

void RunController::Check() {
    if (active_ || session_.Posting || preparing_ || checking_) {
        return;
    }
    // Replaces the job of the previous check, which was kept until now. The snapshot is taken
    // here, on the user-interface thread, before the worker begins.
    check_ = std::make_unique<PreflightJob>(page_, session_.gwide(), SessionSnapshot(session_),
                                            transports_.http());
    checking_ = true;
    page_.SetChecking(true);
    page_.setCursor(Qt::BusyCursor);
    check_->Start([this] { CheckFinished(); });
}

void RunController::CheckFinished() {
    checking_ = false;
    page_.unsetCursor();
    page_.SetChecking(false);
    PreflightForm form(check_->Report(), dialog_parent_);
    form.exec();
}

void RunController::Skip() {
    if (active_) {
        active_->flags.RequestSkip();
    }
}

void RunController::Cancel() {
    if (!active_ || asking_cancel_) {
        return;
    }
    asking_cancel_ = true;
    Answer const answer = prompts_.ask(msg::kCancelRunQuestion, Buttons::YesNo);
    asking_cancel_ = false;
    if (ended_while_asking_) {
        ended_while_asking_ = false;
        Finished();
        return;
    }
    if (answer == Answer::Yes && active_) {
        active_->flags.RequestCancel();
    }
}

void RunController::Finished() {
    if (!active_) {
        return;
    }
    if (asking_cancel_) {
        // The run ended while Cancel's question was open: the question is closed, and the end is shown
        // once it is gone, so the question about the report never stands behind it.
        ended_while_asking_ = true;
        prompts_.withdrawQuestion();
        return;
    }
    active_->thread->wait();
    delete active_->thread;
    active_->thread = nullptr;
    std::string const report_url = active_->report.MainReportUrl();
    UpdateRetryable(active_->run.input().app_name, active_->run.input().app.version);
    bool const has_report = !active_->report.MainReportPath().empty();
    std::optional<std::string> const failure = active_->failure;
    std::string const stopped = active_->run.Stopped();
    int const succeeded = active_->report.SuccessCount();
    int const failed = active_->report.FailureCount();

    // The run wrote the rows as it went; the window now holds the same.
    session_.selection.TakeBack(active_->run.rows());
    active_->cursor.reset();
    session_.Posting = false;
    page_.SetRunning(false);
    if (hooks_.set_running) {
        hooks_.set_running(false);
    }
    active_.reset();

    if (failure) {
        prompts_.showErrorForm(msg::kRunStoppedTitle, *failure);
    } else if (!stopped.empty()) {
        // Part of the sites were posted before a record could not be written: the user learns why the run
        // stopped, then may see what was sent.
        prompts_.showErrorForm(msg::kRunStoppedTitle, msg::RunStopped(stopped));
    }
    if (!failure &&
        prompts_.ask(msg::RunDoneQuestion(succeeded, failed, !stopped.empty()), Buttons::YesNo) ==
            Answer::Yes &&
        has_report) {
        shell_.OpenUrl(report_url);
    }
    emit runFinished();
}

void RunController::RefreshRetryable() {
    if (!active_ && !session_.catalogue.appName().empty()) {
        UpdateRetryable(session_.catalogue.appName(), session_.catalogue.app().version);
    }
}

void RunController::UpdateRetryable(const std::string& app_name, const std::string& version) {
    // No journal file means nothing to retry. Failures recorded for version 1.0 do not count when
    // 1.1 is asked about.
    auto const file = RunJournalFile(session_.gwide(), app_name);
    page_.SetRetryable(file && !RunJournal(*file).SitesIn(JournalState::Failed, version).empty());
}

} // namespace postrix::gui
