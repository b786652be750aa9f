// Tgeteng: the data-file update's window. The update runs on a worker thread so the window keeps
// repainting; its statuses reach the controls through queued calls.
#pragma once

#include "core/net/CurlHttpClient.h"
#include "core/ports/Clock.h"
#include "core/ports/Prompts.h"
#include "core/sites/DataUpdate.h"

#include <QDialog>
#include <QThread>

#include <memory>
#include <string>

namespace Ui {
class Tgeteng;
}

namespace postrix::gui {

class Tgeteng : public QDialog {
    Q_OBJECT

public:
    // Opening the window empties UpdatesDir and reads the proxy; `url` is the archive's address.
    Tgeteng(const TGWide& gwide, const Settings& settings, std::string url, Prompts& prompts,
            QWidget* parent = nullptr);
    ~Tgeteng() override;

    // The completion mark: the library was updated and the program must restart.
    bool Completed() const { return update_->Completed(); }
    bool Running() const;

    // Every way of closing comes here: a download still running is cancelled and waited for.
    void done(int result) override;

private:
    class QueuedView;

    void Button1Click();
    void WorkerFinished();
    void ShowMessage(const QString& text);
    void EndBusy();
    void StopWorker();

    std::unique_ptr<Ui::Tgeteng> ui_;
    Prompts& prompts_;
    std::string url_;
    CurlHttpClient http_;
    SystemClock clock_;
    std::unique_ptr<QueuedView> view_;
    std::unique_ptr<DataUpdate> update_;
    std::unique_ptr<QThread> worker_;
    bool busy_ = false;
    int messages_open_ = 0;
    bool finish_waiting_ = false;
};

} // namespace postrix::gui
