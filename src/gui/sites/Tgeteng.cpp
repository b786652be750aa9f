#include "gui/sites/Tgeteng.h"

#include "QtText.h"
#include "ui_Tgeteng.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <climits>

namespace postrix::gui {
namespace {

int ClampToInt(std::uint64_t value) {
    return static_cast<int>(std::min<std::uint64_t>(value, INT_MAX));
}

} // namespace

// Hands each call of the update's thread to the window on the user-interface thread, in order. Calls
// still queued when the window is gone are dropped by Qt.
class Tgeteng::QueuedView : public DataUpdateView {
public:
    explicit QueuedView(Tgeteng& window) : window_(window) {}

    void Status(std::string_view text) override {
        Post([text = ToQt(text)](Ui::Tgeteng& ui) { ui.Label4->setText(text); });
    }
    void BarRange(std::uint64_t maximum) override {
        Post([maximum](Ui::Tgeteng& ui) { ui.bar->setRange(0, ClampToInt(maximum)); });
    }
    void BarPosition(std::uint64_t position) override {
        // A position beyond the end fills the bar (a download without a length announced).
        Post([position](Ui::Tgeteng& ui) {
            ui.bar->setValue(std::min(ClampToInt(position), ui.bar->maximum()));
        });
    }
    void Percent(int percent) override {
        Post([percent](Ui::Tgeteng& ui) { ui.percent->SetValue(percent); });
    }
    void Trace(std::string_view line, bool replace_last) override {
        Post([line = ToQt(line), replace_last](Ui::Tgeteng& ui) {
            if (replace_last && ui.lTrack->count() > 0) {
                ui.lTrack->item(ui.lTrack->count() - 1)->setText(line);
            } else {
                ui.lTrack->addItem(line);
            }
        });
    }
    void Message(std::string_view text) override {
        QMetaObject::invokeMethod(
            &window_, [window = &window_, text = ToQt(text)] { window->ShowMessage(text); },
            Qt::QueuedConnection);
    }

private:
    template <typename F> void Post(F f) {
        QMetaObject::invokeMethod(
            &window_, [ui = window_.ui_.get(), f = std::move(f)] { f(*ui); }, Qt::QueuedConnection);
    }

    Tgeteng& window_;
};

Tgeteng::Tgeteng(const TGWide& gwide, const Settings& settings, std::string url, Prompts& prompts,
                 QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::Tgeteng>()), prompts_(prompts), url_(std::move(url)) {
    ui_->setupUi(this);
    ui_->percent->SetValue(0);
    view_ = std::make_unique<QueuedView>(*this);
    update_ = std::make_unique<DataUpdate>(gwide, settings, http_, clock_, *view_);
    connect(ui_->Button1, &QPushButton::clicked, this, &Tgeteng::Button1Click);
    adjustSize();
    if (QScreen* screen = QApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

Tgeteng::~Tgeteng() {
    StopWorker();
}

bool Tgeteng::Running() const {
    return worker_ && worker_->isRunning();
}

void Tgeteng::Button1Click() {
    if (Running()) {
        return;
    }
    ui_->Button1->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    busy_ = true;
    worker_.reset(QThread::create([this] { update_->Start(url_); }));
    connect(worker_.get(), &QThread::finished, this, &Tgeteng::WorkerFinished, Qt::QueuedConnection);
    worker_->start();
}

void Tgeteng::WorkerFinished() {
    // The completion message, queued before the thread ended, may still be open: the window closes
    // once the user has read it.
    if (messages_open_ > 0) {
        finish_waiting_ = true;
        return;
    }
    finish_waiting_ = false;
    EndBusy();
    if (update_->Completed()) {
        accept();
    }
}

void Tgeteng::EndBusy() {
    if (busy_) {
        busy_ = false;
        QApplication::restoreOverrideCursor();
    }
    ui_->Button1->setEnabled(true);
}

void Tgeteng::ShowMessage(const QString& text) {
    ++messages_open_;
    prompts_.message(text.toStdString());
    --messages_open_;
    if (messages_open_ == 0 && finish_waiting_) {
        WorkerFinished();
    }
}

// The download stops within a tenth of a second; copying, once begun, is let finish.
void Tgeteng::StopWorker() {
    if (Running()) {
        update_->Cancel();
        worker_->wait();
    }
    EndBusy();
}

void Tgeteng::done(int result) {
    StopWorker();
    QDialog::done(result);
}

} // namespace postrix::gui
