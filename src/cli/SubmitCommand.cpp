// postrix-cli submit: the program's Save/Submit without a window. The preparation runs as the window runs
// it, its questions answered by --yes; the run works on a thread of its own while this one prints.
#include "CommandHelpers.h"
#include "Commands.h"

#include "core/app/RunPreparation.h"
#include "core/app/Session.h"
#include "core/ports/Clock.h"
#include "core/ports/Messages.h"
#include "core/reports/ReportWriter.h"
#include "core/submit/RunChannelSet.h"
#include "core/submit/SubmissionRun.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/UserConfig.h"

#include <array>
#include <atomic>
#include <charconv>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

namespace postrix {
namespace {

// The exit codes of submit. kStopped means that no run was started; kSomeFailed also covers a run
// that was cancelled, even if no site failed.
constexpr int kAllPosted = 0;
constexpr int kSomeFailed = 1;
constexpr int kStopped = 2;

// Every line goes out at once and whole: the run's thread writes while the user watches.
class ConsoleOut {
public:
    ConsoleOut(std::ostream& out, bool json) : out_(out), json_(json) {}

    void Event(std::string_view kind, Json fields) {
        std::lock_guard const lock(mutex_);
        if (json_) {
            Json line = {{"event", kind}};
            line.update(fields);
            PrintJson(out_, std::move(line), -1);
        } else if (kind == "log") {
            out_ << Printable(fields["text"].get<std::string>()) << '\n';
        }
        out_.flush();
    }
    bool json() const { return json_; }

private:
    std::ostream& out_;
    bool json_;
    std::mutex mutex_;
};

// The questions of the preparation: --yes answers each with Yes, else the run is refused. Messages go to
// standard error, where a stop's reason belongs.
class ConsolePrompts : public Prompts {
public:
    ConsolePrompts(std::ostream& err, bool yes) : err_(err), yes_(yes) {}

    // With --yes the question is answered without being shown. Otherwise its text is printed, so
    // the user learns what was asked, and the answer is Cancel, not No.
    Answer ask(std::string_view text, Buttons) override {
        if (yes_) {
            return Answer::Yes;
        }
        err_ << text << " (not answered: give --yes)\n";
        return Answer::Cancel;
    }
    void message(std::string_view text) override { err_ << text << '\n'; }
    void beep() override {}
    void showErrorForm(std::string_view title, std::string_view message, std::string_view) override {
        err_ << (title.empty() ? "" : std::string(title) + ": ") << message << '\n';
    }
    // There is nobody to type a name, so the result is empty even with --yes.
    std::optional<std::string> promptForName(std::string_view) override { return std::nullopt; }

private:
    std::ostream& err_;
    bool yes_;
};

class ConsolePreparation : public RunPreparationView {
public:
    ConsolePreparation(Invocation& invocation, ConsoleOut& out, const Session& session, bool yes)
        : invocation_(invocation), out_(out), session_(session), yes_(yes) {}

    void ClearRunLists() override {}
    void AskSimtelPassword() override {}
    bool EditMailSettings() override {
        invocation_.err() << "The mail settings SMTP, EMAIL and NAME are set with: postrix-cli set-setting "
                             "SMTP=host[:port] "
                             "EMAIL=address NAME=name "
                             "(or in the program's Settings dialog).\n";
        return false;
    }
    void ShowSitesRow(std::size_t row) override {
        if (row < session_.selection.size()) {
            invocation_.err() << "Row " << row + 1 << ": " << session_.selection.rows()[row].Site << '\n';
        }
    }
    bool VerifySubmission(std::string_view app, std::string_view company, const PostCounts& c) override {
        out_.Event("verification", {{"app", app},
                                    {"company", company},
                                    {"total", c.total},
                                    {"new", c.new_submissions},
                                    {"update", c.updates},
                                    {"http", c.http},
                                    {"ftp", c.ftp},
                                    {"ftpZipped", c.ftp_zipped},
                                    {"email", c.email}});
        if (!out_.json()) {
            invocation_.out() << "Application: " << Printable(app) << "\nCompany: " << Printable(company)
                              << "\nTotal Sites: " << c.total << "\nNew: " << c.new_submissions
                              << "\nUpdate: " << c.updates << "\nHTTP: " << c.http << "\nFTP: " << c.ftp
                              << "\nFTP w/Zips: " << c.ftp_zipped << "\nEMAIL: " << c.email << '\n';
        }
        if (!yes_) {
            invocation_.err() << "Not started: give --yes to start the submission.\n";
        }
        return yes_;
    }

private:
    Invocation& invocation_;
    ConsoleOut& out_;
    const Session& session_;
    bool yes_;
};

// Mail leaves the switch for the last return, which also gives a value outside the enumeration a
// name.
std::string_view ChannelName(RunChannel channel) {
    switch (channel) {
    case RunChannel::Ftp:
        return "ftp";
    case RunChannel::Http:
        return "http";
    case RunChannel::Mail:
        break;
    }
    return "mail";
}

// Every event of a site carries its name, also while sites are posted at once and their events interleave.
class ConsoleView : public RunView {
public:
    explicit ConsoleView(ConsoleOut& out) : out_(out) {}

    void SiteStarted(std::string_view name) override {
        site_ = name;
        Event("site", {});
    }
    void EventsOf(std::string_view site) override { site_ = site; }
    void SetCurrentSite(std::string_view) override {}
    void SetStatus(RunChannel channel, std::string_view text) override {
        Event("status", {{"channel", ChannelName(channel)}, {"text", text}});
    }
    void SetLamp(RunChannel, bool, bool) override {}
    void SetCounters(int to_post, int processed) override {
        Event("counters", {{"toPost", to_post}, {"processed", processed}});
    }
    void AddLogLine(std::string_view text) override { Event("log", {{"text", text}}); }
    void ClearFtpList() override {}
    void AddFtpLine(std::string_view text) override { Event("ftp", {{"text", text}}); }
    void SetHttpBytes(std::uint64_t) override {}
    void SetMailProgress(int) override {}
    void RowsChanged(const std::vector<SiteSelection>&) override {}

private:
    void Event(std::string_view kind, Json fields) {
        if (!site_.empty()) {
            fields["site"] = site_;
        }
        out_.Event(kind, std::move(fields));
    }

    ConsoleOut& out_;
    std::string site_; // of the events being told
};

// Ctrl+C (SIGINT) and SIGTERM cancel the run as the Cancel button does: the transfer under way ends, the
// journal and the report are written, and the command ends with 128 + the signal's number, as a shell
// expects of a program a signal stopped. A second signal ends the program at once: the journal still holds
// every site that was reached.
std::atomic<bool>* g_cancel = nullptr;
std::atomic<int> g_signal{0};
extern "C" void OnInterrupt(int signal) {
    g_signal.store(signal);
    if (g_cancel != nullptr) {
        g_cancel->store(true);
    }
    std::signal(signal, SIG_DFL);
}

// Sets the handler for SIGINT and SIGTERM while it lives, and puts back what was there before.
class InterruptHandlers {
public:
    explicit InterruptHandlers(std::atomic<bool>& cancel) {
        g_signal.store(0);
        g_cancel = &cancel;
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            previous_[i] = std::signal(kSignals[i], OnInterrupt);
        }
    }
    ~InterruptHandlers() {
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            std::signal(kSignals[i], previous_[i]);
        }
        g_cancel = nullptr;
    }
    InterruptHandlers(const InterruptHandlers&) = delete;
    InterruptHandlers& operator=(const InterruptHandlers&) = delete;

    // The signal that cancelled the run, or 0.
    static int Received() { return g_signal.load(); }

private:
    static constexpr std::array<int, 2> kSignals = {SIGINT, SIGTERM};
    std::array<void (*)(int), 2> previous_{};
};

// No text means all rows. An unknown word gives an empty result, which the caller must tell apart
// from RunRows::All.
std::optional<RunRows> ParseOnly(std::string_view text) {
    if (text.empty()) {
        return RunRows::All;
    }
    if (text == "failed") {
        return RunRows::Failed;
    }
    if (text == "uncertain") {
        return RunRows::Uncertain;
    }
    return std::nullopt;
}

// "--parallel N": sites posted at once, 1 to kMaxParallelSites.
int ParseParallel(const std::string& text) {
    int sites = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), sites);
    // The whole text must be a number in range: "4x" stops before the x, an empty text or "+4"
    // fails to parse, and a number too big for int reports an error; each is refused like 0.
    if (error != std::errc() || end != text.data() + text.size() || sites < 1 || sites > kMaxParallelSites) {
        throw UsageError("--parallel takes a number of sites from 1 to " + std::to_string(kMaxParallelSites) +
                         ", not '" + text + "'");
    }
    return sites;
}

} // namespace

int SubmitCommand(Invocation& invocation) {
    bool const yes = invocation.flag("--yes");
    std::optional<int> parallel;
    if (auto const text = invocation.option("--parallel")) {
        parallel = ParseParallel(*text);
    }
    std::optional<RunRows> const only = ParseOnly(invocation.option("--only").value_or(""));
    if (!only) {
        invocation.err() << "--only takes failed or uncertain\n";
        return kStopped;
    }
    ConsoleOut out(invocation.out(), invocation.json());
    ConsolePrompts prompts(invocation.err(), yes);
    // The application is found on its list before the session opens: a name that is not there stops the
    // command before start-up has built and written any application's rows.
    std::filesystem::path const root = std::filesystem::absolute(invocation.workspace());
    std::vector<std::string> listed;
    TGWide(root).LoadAppList(listed);
    std::string const app_name = FindListed(listed, *invocation.option("--app"), "application list");
    Session::Options options{root, PostrixUserConfigDir(UserConfigHome()), std::nullopt};
    options.first_app = app_name;
    options.passwords = PasswordsFromEnvironment();
    Session session(std::move(options), prompts, invocation.Secrets());
    if (!session.LoadWorkspace()) {
        invocation.err() << msg::kInitFailed << '\n';
        return kStopped;
    }
    session.FirstShow();
    if (session.catalogue.appName() != app_name) {
        session.LoadApp(FindListed(session.catalogue.appList(), app_name, "application list"));
    }
    session.catalogue.ClearChangeMarks();
    session.siteBuilder.ClearChanged();

    std::optional<RunInput> input;
    {
        ConsolePreparation preparation(invocation, out, session, yes);
        input = PrepareRun(session, preparation);
    }
    if (!input) {
        return kStopped;
    }
    input->only = *only;
    input->post_again = invocation.flag("--post-again");
    if (parallel) {
        input->settings.ParallelSites = *parallel;
    }

    SystemClock const clock;
    RunFlags flags;
    ConsoleView view(out);
    ReportWriter report(session.gwide(), clock);
    SubmissionRun run(session.gwide(), clock, std::move(*input), view, report, flags);
    RunTransports const transports = CurlTransports();

    std::optional<InterruptHandlers> handlers(std::in_place, flags.CancelRequested);
    // A failure the run does not handle itself (a report folder or journal that cannot be made) stops the
    // command with its message; one at the start means nothing was sent.
    std::optional<std::string> failure;
    std::thread worker([&] {
        try {
            run.Run([&](RunLane& lane) { return std::make_unique<RunChannelSet>(lane, transports); });
        } catch (const std::exception& e) {
            failure = e.what();
        }
    });
    worker.join();
    int const signal = InterruptHandlers::Received();
    handlers.reset();
    if (failure) {
        prompts.showErrorForm(msg::kRunStoppedTitle, *failure, {});
        return kStopped;
    }

    std::string const report_path = report.MainReportPath().string();
    out.Event("done", {{"succeeded", report.SuccessCount()},
                       {"failed", report.FailureCount()},
                       {"cancelled", run.Cancelled()},
                       {"stopped", run.Stopped()},
                       {"report", report_path}});
    if (!invocation.json()) {
        invocation.out() << "Succeeded: " << report.SuccessCount() << "\nFailed: " << report.FailureCount()
                         << '\n';
        if (!run.Stopped().empty()) {
            invocation.out() << "Stopped: " << Printable(run.Stopped()) << '\n';
        }
        invocation.out() << "Report: " << report_path << '\n';
    }
    if (signal != 0) {
        return 128 + signal;
    }
    // A run stopped by a record it could not write sent part of its sites at most.
    return report.FailureCount() == 0 && !run.Cancelled() && run.Stopped().empty() ? kAllPosted : kSomeFailed;
}

} // namespace postrix
