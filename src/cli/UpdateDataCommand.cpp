// postrix-cli update-data: the data-file update without a window, from the configured update server,
// another address, or an archive on disk. It prints the statuses the window shows.
#include "CommandHelpers.h"
#include "Commands.h"

#include "core/app/Endpoints.h"
#include "core/net/CurlHttpClient.h"
#include "core/ports/Clock.h"
#include "core/ports/Messages.h"
#include "core/sites/DataUpdate.h"
#include "core/workspace/Settings.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace postrix {
namespace {

// The window's statuses as lines. The download reports every few kilobytes; a line is printed for each
// tenth of a known length, else once a second, and always for the last count.
class ConsoleUpdateView : public DataUpdateView {
public:
    ConsoleUpdateView(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    void Status(std::string_view text) override {
        if (text.starts_with("Received ")) {
            pending_received_ = std::string(text);
            if (!DueForProgress()) {
                return;
            }
            pending_received_.clear();
        } else {
            FlushReceived();
        }
        out_ << Printable(text) << '\n' << std::flush;
    }
    void BarRange(std::uint64_t) override {}
    void BarPosition(std::uint64_t) override {}
    void Percent(int percent) override { percent_ = percent; }
    void Trace(std::string_view, bool) override {}
    void Message(std::string_view text) override {
        FlushReceived();
        (text == msg::kUpdateComplete ? out_ : err_) << Printable(text) << '\n' << std::flush;
    }
    // On the console the status line and the message are both printed: a failure goes to the error
    // output alone, once.
    void Failure(std::string_view text) override {
        FlushReceived();
        err_ << Printable(text) << '\n' << std::flush;
    }

private:
    bool DueForProgress() {
        auto const now = std::chrono::steady_clock::now();
        // Integer division compares tenths: 39 to 40 percent is due at once, 40 to 49 waits for
        // the second to pass. With a percentage that stays at 0, time alone decides.
        bool const due =
            percent_ / 10 != printed_percent_ / 10 || now - printed_at_ >= std::chrono::seconds(1);
        if (due) {
            printed_percent_ = percent_;
            printed_at_ = now;
        }
        return due;
    }
    void FlushReceived() {
        if (!pending_received_.empty()) {
            out_ << pending_received_ << '\n';
            pending_received_.clear();
        }
    }

    std::ostream& out_;
    std::ostream& err_;
    std::string pending_received_;
    int percent_ = 0;
    // Makes the first count due even at 0 percent, since -10 / 10 is -1 and 0 / 10 is 0; a start
    // of -1 would divide to 0.
    int printed_percent_ = -10;
    std::chrono::steady_clock::time_point printed_at_{};
};

// Why the file cannot be read as an archive (the system's words), or nothing when it can.
std::optional<std::string> UnreadableFile(const std::filesystem::path& path) {
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::generic_category().message(errno);
    }
    struct stat st {};
    bool const folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    if (folder) {
        return std::generic_category().message(EISDIR);
    }
    return std::nullopt;
}

} // namespace

int UpdateDataCommand(Invocation& invocation) {
    auto const url = invocation.option("--url");
    auto const file = invocation.option("--file");
    if (url && file) {
        throw UsageError("give either --url or --file, not both");
    }
    std::filesystem::path const root = std::filesystem::absolute(invocation.workspace());
    TGWide const gwide(root);
    std::error_code ec;
    if (!std::filesystem::is_directory(gwide.SitesDir(), ec)) {
        invocation.err() << "No site library in " << root.string() << '\n';
        return kExitFailure;
    }
    // An archive that cannot be read stops the command before it makes a folder or opens the secret store.
    if (file) {
        if (auto const problem = UnreadableFile(*file)) {
            invocation.err() << "Unable to read " << *file << ": " << *problem << '\n';
            return kExitFailure;
        }
    }
    Settings const settings = SettingsStore(root, invocation.Secrets()).LoadSettings();
    CurlHttpClient http;
    SystemClock const clock;
    ConsoleUpdateView view(invocation.out(), invocation.err());
    DataUpdate update(gwide, settings, http, clock, view);
    if (!file) {
        update.Start(url ? *url : UpdateArchiveUrl(ReadEndpoints(root)));
        return update.Completed() ? kExitOk : kExitFailure;
    }
    std::filesystem::create_directories(gwide.UpdatesDir(), ec);
    if (!std::filesystem::copy_file(*file, update.ArchiveFile(),
                                    std::filesystem::copy_options::overwrite_existing, ec)) {
        invocation.err() << "Unable to read " << *file << ": " << ec.message() << '\n';
        return kExitFailure;
    }
    view.Status(msg::kUpdateUnzipping);
    update.Unpack();
    return update.Completed() ? kExitOk : kExitFailure;
}

} // namespace postrix
