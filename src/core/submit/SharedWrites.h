// One file that several threads change and write whole, each write flushed to disk: a change made while
// another thread's write is under way rides on the next write instead of queueing a write of its own, so
// eight lanes posting at once do not wait for eight disk flushes one after another.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>

namespace postrix {

class SharedWrites {
public:
    enum class Wait { UntilWritten, No };

    // Call with `lock` held (the mutex guarding the file's data) right after a change. `content()` takes
    // the file's content from the data (with `lock` held); `write(content)` writes it (without). With
    // Wait::UntilWritten the call returns once a write that holds the change has ended; with Wait::No it
    // returns at once when another thread is writing, which then writes again for it. A failed write
    // throws WriteError to the thread that made it; the changes it held count as tried.
    template <typename Content, typename Write>
    void Commit(std::unique_lock<std::mutex>& lock, Content content, Write write, Wait wait) {
        std::uint64_t const mine = ++changes_;
        // Another thread is writing: it, or the next writer, takes this change along.
        while (writing_) {
            if (wait == Wait::No) {
                return;
            }
            done_.wait(lock);
            if (written_ >= mine) {
                return;
            }
        }
        // This thread writes until no change is left out: its own, and those of callers that did not wait.
        while (written_ < changes_) {
            writing_ = true;
            std::uint64_t const upto = changes_;
            auto made = content();
            lock.unlock();
            std::exception_ptr error;
            try {
                write(made);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            writing_ = false;
            written_ = upto;
            done_.notify_all();
            if (error) {
                std::rethrow_exception(error);
            }
        }
    }

private:
    std::uint64_t changes_ = 0;
    std::uint64_t written_ = 0;
    bool writing_ = false;
    std::condition_variable done_;
};

} // namespace postrix
