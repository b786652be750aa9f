// Save/Submit, Skip and Cancel: the preparation on the user-interface thread, then the run on a worker
// thread whose every step reaches the Submit page through queued calls. The session is touched only on
// the user-interface thread: the rows the run changes come back to it there.
#pragma once

#include "core/app/Session.h"
#include "core/ports/Clock.h"
#include "core/ports/Prompts.h"
#include "core/ports/Shell.h"
#include "core/submit/RunChannelSet.h"

#include <QObject>

#include <functional>
#include <memory>

class QThread;

namespace postrix::gui {

class SubmitPage;

class RunController : public QObject {
    Q_OBJECT

public:
    // What the main window does for the run.
    struct WindowHooks {
        std::function<void(bool running)> set_running; // menus greyed or usable again
        std::function<void(std::size_t row)> show_sites_row;
        std::function<bool()> edit_settings; // the Settings dialog; false after Cancel
        std::function<void()> app_fields_changed;
    };

    RunController(Session& session, Prompts& prompts, Shell& shell, SubmitPage& page, QWidget* dialog_parent,
                  WindowHooks hooks);
    ~RunController() override;

    // Tests put loopback-only or scripted transports and a fixed clock here.
    void SetTransports(RunTransports transports) { transports_ = std::move(transports); }
    void SetClock(const Clock& clock) { clock_ = &clock; }
    // The verification dialog's answer without showing it (tests); nothing: the dialog asks.
    void SetVerification(std::function<bool(const PostCounts&)> verify) { verify_ = std::move(verify); }

    bool Running() const { return active_ != nullptr; }

    void Submit() { Start(RunRows::All); }
    // Retry failed sites: a run of the failed rows alone; the uncertain ones are listed, not posted.
    void RetryFailed() { Start(RunRows::Failed); }
    void Skip();
    void Cancel();
    // Outside a run: Retry failed sites usable when the journal of the application shown holds failures of
    // its version.
    void RefreshRetryable();
    // The Check button: the pre-flight check of the next run on a worker thread, then its table.
    void Check();

signals:
    // The run has ended and the window is usable again (after the question about the report).
    void runFinished();

private:
    struct ActiveRun;
    void CheckFinished();
    // `only`: every row marked to post, or a rerun of the rows the journal shows as failed.
    void Start(RunRows only);
    void Finished();
    // Whether the journal shows rows of the application's version that failed, for Retry failed sites.
    void UpdateRetryable(const std::string& app_name, const std::string& version);

    Session& session_;
    Prompts& prompts_;
    Shell& shell_;
    SubmitPage& page_;
    QWidget* dialog_parent_;
    WindowHooks hooks_;
    RunTransports transports_;
    SystemClock system_clock_;
    const Clock* clock_ = &system_clock_;
    std::function<bool(const PostCounts&)> verify_;
    std::unique_ptr<ActiveRun> active_;
    std::unique_ptr<class PreflightJob> check_; // the Check button's last check
    bool checking_ = false;
    bool preparing_ = false;          // Save/Submit's preparation is under way
    bool asking_cancel_ = false;      // Cancel's question is open
    bool ended_while_asking_ = false; // the run ended meanwhile; Cancel shows the end once it is closed
};

} // namespace postrix::gui
