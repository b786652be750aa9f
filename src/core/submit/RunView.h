// What a submission run shows while it works (the Submit page, or the command line's console), and the
// channels it drives for each site. Both are called on the run's own thread: a view that owns widgets
// hands each call over to its user-interface thread.
#pragma once

#include "core/submit/SiteSelection.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

enum class RunChannel { Ftp, Http, Mail };

class RunView {
public:
    virtual ~RunView() = default;
    virtual void SetCurrentSite(std::string_view name) = 0;                // empty: no site
    virtual void SetStatus(RunChannel channel, std::string_view text) = 0; // "Idle", ...
    virtual void SetLamp(RunChannel channel, bool lit, bool blinking) = 0; // dark lamps never blink
    virtual void SetCounters(int to_post, int processed) = 0;              // the two LED counters
    virtual void AddLogLine(std::string_view text) = 0;
    virtual void ClearFtpList() = 0;
    virtual void AddFtpLine(std::string_view text) = 0;
    virtual void SetHttpBytes(std::uint64_t bytes) = 0;
    virtual void SetMailProgress(int percent) = 0; // 0 to 100
    // The rows as the run changed them (after each site's bookkeeping and at the end).
    virtual void RowsChanged(const std::vector<SiteSelection>& rows) = 0;
    // While sites are posted at once: the sites under way, in the order they started (empty at the end).
    // The current site, statuses, lamps and counts then follow the one chosen (RunFlags::Choose), else the
    // first; each site's log lines and FTP list arrive together when the site is done.
    virtual void SetSitesUnderWay(const std::vector<std::string>& /*sites*/) {}
    // A site's turn began (once a site, in the order they start, whether one site is posted at a time or
    // several at once).
    virtual void SiteStarted(std::string_view /*site*/) {}
    // The calls that follow, up to the next EventsOf, are about `site` (empty: about the run as a whole).
    // While sites are posted at once the run says so before every burst of one site's calls; one site at a
    // time, SiteStarted says it.
    virtual void EventsOf(std::string_view /*site*/) {}
};

// The flags Skip and Cancel set from the user-interface thread and the channels poll while they wait. Set
// through RequestSkip, RequestCancel and Choose, they also wake a run that waits for them (WaitForChange).
struct RunFlags {
    std::atomic<bool> SkipRequested{false};
    std::atomic<bool> CancelRequested{false};

    void RequestSkip() {
        SkipRequested = true;
        Notify();
    }
    void RequestCancel() {
        CancelRequested = true;
        Notify();
    }
    // While sites are posted at once, Skip acts on the site chosen among those under way; with none chosen
    // (or one no longer under way), on the one under way longest.
    void Choose(std::string site) {
        {
            std::lock_guard const lock(mutex_);
            chosen_ = std::move(site);
            ++changes_;
        }
        changed_.notify_all();
    }
    std::string Chosen() const {
        std::lock_guard const lock(mutex_);
        return chosen_;
    }

    // Something the run waits for happened (a request, a choice, a lane that ended).
    void Notify() {
        {
            std::lock_guard const lock(mutex_);
            ++changes_;
        }
        changed_.notify_all();
    }
    // The count of changes so far, to wait for the next one.
    std::uint64_t Changes() const {
        std::lock_guard const lock(mutex_);
        return changes_;
    }
    // Waits until a change after the count `seen` (or `at_most`, for a flag set without notice, as a signal
    // handler sets it); the count now.
    std::uint64_t WaitForChange(std::uint64_t seen, std::chrono::milliseconds at_most) const {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, at_most, [&] { return changes_ != seen; });
        return changes_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string chosen_;        // under mutex_
    std::uint64_t changes_ = 0; // under mutex_
};

// The three channels of one site. Each reports its own lines and pages; a failure is its false result, never
// an exception. `UploadAttempt` may set `SkipRequested` with `ftp_error` for a reply that makes further
// attempts pointless.
class RunChannels {
public:
    virtual ~RunChannels() = default;
    virtual bool UploadAttempt(std::string& ftp_error) = 0;
    // The FTP transcript of the site, for its report page.
    virtual std::vector<std::string> FtpTranscript() const = 0;
    // `response_lines`: the site's reply, for its report page.
    virtual bool PostHttp(bool is_new, std::vector<std::string>& response_lines) = 0;
    virtual bool SendSubmissionMail(bool is_new, std::size_t row, bool copy) = 0;
    // After a false PostHttp or SendSubmissionMail: the request went out whole but its answer never came,
    // so the site may hold it.
    virtual bool Uncertain() const { return false; }
    // The row's main file was confirmed by the server (226) in one of this row's attempts, though a later
    // file of the attempt may have failed.
    virtual bool FtpConfirmed() const { return false; }
};

} // namespace postrix
