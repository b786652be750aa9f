#include "workspace/AtomicFile.h"

#include "workspace/FileErrors.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace postrix {
namespace {

mode_t NewFileMode() {
    // umask can only be read by setting it; this runs once, before any other thread writes files.
    static mode_t const mode = [] {
        mode_t const mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t const n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Closes the file it holds when it goes.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() { ::close(fd_); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

private:
    int fd_;
};

// How much more a file that grows while it is read is read at a time.
constexpr std::size_t kReadChunk = 64 * 1024;

} // namespace

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
    // Start-up reads a settings file per site, so a read is one open, fstat, read and close. O_NONBLOCK
    // keeps a pipe where a file should be from stalling the open; it then reads as missing, as a folder does.
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    FileHandle const handle(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    // One byte more than the size asked for: a read that comes back short has reached the end; one that
    // fills the buffer means the file grew since fstat, and reading goes on.
    std::string bytes;
    std::size_t used = 0;
    std::size_t want = static_cast<std::size_t>(status.st_size) + 1;
    while (true) {
        bytes.resize(used + want);
        ssize_t const n = ::read(fd, bytes.data() + used, want);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        used += static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(n) < want) {
            break;
        }
        want = std::max<std::size_t>(want, kReadChunk);
    }
    bytes.resize(used);
    return bytes;
}

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, Flush flush) {
    std::error_code ec;
    std::filesystem::path target = path;
    // Write through a link to the file it names, not over the link itself.
    if (std::filesystem::is_symlink(path, ec)) {
        target = std::filesystem::weakly_canonical(path, ec);
        if (ec) {
            throw WriteError(path);
        }
    }

    mode_t mode = NewFileMode();
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0) {
            throw WriteError(path);
        }
        mode = old.st_mode & 07777;
    }

    std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    if (target.parent_path().empty()) {
        temp = "." + target.filename().string() + ".XXXXXX";
    }
    int const fd = ::mkstemp(temp.data());
    if (fd < 0) {
        throw WriteError(path, errno);
    }
    bool ok = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && (flush == Flush::Skip || ::fsync(fd) == 0);
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        throw WriteError(path, error != 0 ? error : EIO);
    }
}

} // namespace postrix
