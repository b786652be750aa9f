// One blocking exchange (a mail, an HTTP request) on a thread of its own, so the dialog that waits for it
// keeps repainting and its Cancel button stays live.
#pragma once

#include <QObject>
#include <QThread>

#include <functional>
#include <utility>

namespace postrix::gui {

class BackgroundCall {
public:
    // `owner` is the window the results go to; it must outlive this object (make it a member).
    explicit BackgroundCall(QObject& owner) : owner_(owner) {}
    // Waits for a call still under way: its work reads the owner's members. Abort it first.
    ~BackgroundCall() { Join(); }
    BackgroundCall(const BackgroundCall&) = delete;
    BackgroundCall& operator=(const BackgroundCall&) = delete;

    bool Running() const { return thread_ != nullptr; }

    // Runs work on a new thread and then done on the owner's thread. One call at a time.
    void Start(std::function<void()> work, std::function<void()> done) {
        thread_ = QThread::create(std::move(work));
        QObject::connect(
            thread_, &QThread::finished, &owner_,
            [this, done = std::move(done)] {
                Join();
                done();
            },
            Qt::QueuedConnection);
        thread_->start();
    }

    // Runs f on the owner's thread soon (progress from inside the work); dropped when the owner is gone.
    void Post(std::function<void()> f) const {
        QMetaObject::invokeMethod(&owner_, std::move(f), Qt::QueuedConnection);
    }

private:
    void Join() {
        if (thread_ != nullptr) {
            thread_->wait();
            delete thread_;
            thread_ = nullptr;
        }
    }

    QObject& owner_;
    QThread* thread_ = nullptr;
};

} // namespace postrix::gui
