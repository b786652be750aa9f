#include "workspace/AtomicFile.h"

#include "workspace/FileErrors.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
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

// The letters and digits mkstemp puts in place of "XXXXXX".
constexpr std::size_t kRandomLength = 6;

// No write takes this long: a temporary older than this is a leftover whoever wrote it, also when its
// process id has since been given to another program.
constexpr std::chrono::seconds kAbandonedAfter{3600};

bool IsRandomPart(std::string_view text) {
    return text.size() == kRandomLength && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

// What the name of a temporary says: the file it was to replace, and the process writing it (0 in the
// names of earlier versions, which carry none).
struct Temporary {
    std::string_view target;
    pid_t writer = 0;
};

std::optional<Temporary> ParseTemporaryName(std::string_view name) {
    // The part after the target's name holds no dot, so the last dot ends the target's name.
    std::size_t const dot = name.rfind('.');
    if (name.empty() || name.front() != '.' || dot == std::string_view::npos || dot < 2) {
        return std::nullopt;
    }
    Temporary temp{name.substr(1, dot - 1), 0};
    std::string_view const tail = name.substr(dot + 1);
    if (IsRandomPart(tail)) {
        return temp;
    }
    if (tail.size() < kRandomLength + 2 || tail[tail.size() - kRandomLength - 1] != '-' ||
        !IsRandomPart(tail.substr(tail.size() - kRandomLength))) {
        return std::nullopt;
    }
    std::string_view const digits = tail.substr(0, tail.size() - kRandomLength - 1);
    pid_t pid = 0;
    auto const [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) {
        return std::nullopt;
    }
    temp.writer = pid;
    return temp;
}

// Whether a temporary was left behind by a writer that was killed (or lost its power) between making it
// and renaming it. Another lane of this process, or another copy of the program, may be writing the same
// file at this moment: the process id in the name tells such a live writer from a dead one, so only the
// temporaries of processes that are gone are removed, and those older than any write takes. A name without
// a process id was made by a version from before the id was added, and no such writer runs beside this one.
bool IsLeftOver(const Temporary& temp, const struct stat& status) {
    auto const changed = std::chrono::system_clock::from_time_t(status.st_mtime);
    if (std::chrono::system_clock::now() - changed > kAbandonedAfter || temp.writer == 0) {
        return true;
    }
    if (temp.writer == ::getpid()) {
        return false;
    }
    return ::kill(temp.writer, 0) != 0 && errno == ESRCH;
}

// Closes the folder listing it holds when it goes.
class FolderHandle {
public:
    explicit FolderHandle(DIR* dir) : dir_(dir) {}
    ~FolderHandle() { ::closedir(dir_); }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

private:
    DIR* dir_;
};

// Removes the left-over temporaries in `folder` of the file named `target` and of every other file the
// folder holds; nothing else is touched, and a temporary that cannot be removed is passed over. A leftover
// appears only when a writer dies, so a process looks at each folder once, at its first write there: a run
// writing a thousand site pages into its folder must not list the folder a thousand times.
void RemoveLeftOverTemporaries(const std::filesystem::path& folder, std::string_view target) {
    std::filesystem::path const dir = folder.empty() ? std::filesystem::path(".") : folder;
    {
        static std::mutex mutex;
        static std::set<std::string, std::less<>> cleaned; // guarded by mutex
        std::lock_guard const lock(mutex);
        if (!cleaned.insert(std::filesystem::absolute(dir).lexically_normal().string()).second) {
            return;
        }
    }
    DIR* const listing = ::opendir(dir.c_str());
    if (listing == nullptr) {
        return;
    }
    FolderHandle const handle(listing);
    int const dir_fd = ::dirfd(listing);
    while (dirent const* entry = ::readdir(listing)) {
        std::string_view const name = entry->d_name;
        if (name.size() < 2 + kRandomLength || name[0] != '.') {
            continue;
        }
        auto const temp = ParseTemporaryName(name);
        if (!temp) {
            continue;
        }
        struct stat status {};
        struct stat of_file {};
        bool const known_target =
            temp->target == target ||
            (::fstatat(dir_fd, std::string(temp->target).c_str(), &of_file, AT_SYMLINK_NOFOLLOW) == 0 &&
             S_ISREG(of_file.st_mode));
        if (known_target && ::fstatat(dir_fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && IsLeftOver(*temp, status)) {
            ::unlinkat(dir_fd, entry->d_name, 0);
        }
    }
}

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
        if (!S_ISREG(old.st_mode)) {
            throw WriteError(path, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
        }
        if ((old.st_mode & 0222) == 0) {
            throw WriteError(path, EACCES);
        }
        mode = old.st_mode & 07777;
    }

    std::string const name = target.filename().string();
    RemoveLeftOverTemporaries(target.parent_path(), name);
    std::string const temp_name = "." + name + "." + std::to_string(::getpid()) + "-XXXXXX";
    std::string temp = (target.parent_path() / temp_name).string();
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

bool IsAtomicTemporaryName(std::string_view name) {
    return ParseTemporaryName(name).has_value();
}

} // namespace postrix
