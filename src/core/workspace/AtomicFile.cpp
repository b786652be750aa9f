#include "core/workspace/AtomicFile.h"

#include "core/workspace/FileErrors.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

namespace {

// The file a write to `path` replaces (through a link, the file it names) and the permissions the new
// version gets: those of the old one, or the default for a new file. Throws WriteError for what cannot be
// written over.
struct WriteTarget {
    std::filesystem::path file;
    mode_t mode = 0;
    bool exists = false;
};

WriteTarget TargetOf(const std::filesystem::path& path) {
    std::error_code ec;
    WriteTarget target{path, NewFileMode(), false};
    // Write through a link to the file it names, not over the link itself.
    if (std::filesystem::is_symlink(path, ec)) {
        target.file = std::filesystem::weakly_canonical(path, ec);
        if (ec) {
            throw WriteError(path);
        }
    }
    struct stat old {};
    if (::stat(target.file.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) {
            throw WriteError(path, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
        }
        if ((old.st_mode & 0222) == 0) {
            throw WriteError(path, EACCES);
        }
        target.mode = old.st_mode & 07777;
        target.exists = true;
    }
    return target;
}

// Makes a new temporary beside `target` (its leftovers removed first) and returns its name and open file.
std::pair<std::string, int> MakeTemporary(const std::filesystem::path& path, const WriteTarget& target) {
    std::string const name = target.file.filename().string();
    RemoveLeftOverTemporaries(target.file.parent_path(), name);
    std::string const temp_name = "." + name + "." + std::to_string(::getpid()) + "-XXXXXX";
    std::string temp = (target.file.parent_path() / temp_name).string();
    int const fd = ::mkstemp(temp.data());
    if (fd < 0) {
        throw WriteError(path, errno);
    }
    return {std::move(temp), fd};
}

// Writes `bytes` from the start of `fd` (a longer old content cut after them), sets its permissions,
// flushes when asked and closes it; the error number of what failed, or 0.
int FillAndClose(int fd, std::string_view bytes, mode_t mode, Flush flush) {
    bool ok = WriteAll(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
              ::fchmod(fd, mode) == 0 && (flush == Flush::Skip || ::fsync(fd) == 0);
    int error = ok ? 0 : (errno != 0 ? errno : EIO);
    if (::close(fd) != 0 && ok) {
        error = errno != 0 ? errno : EIO;
    }
    return error;
}

} // namespace

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, Flush flush) {
    WriteTarget const target = TargetOf(path);
    auto const [temp, fd] = MakeTemporary(path, target);
    int error = FillAndClose(fd, bytes, target.mode, flush);
    if (error == 0 && ::rename(temp.c_str(), target.file.c_str()) != 0) {
        error = errno != 0 ? errno : EIO;
    }
    if (error != 0) {
        ::unlink(temp.c_str());
        throw WriteError(path, error);
    }
}

RewrittenFile::RewrittenFile(std::filesystem::path path) : path_(std::move(path)) {}

RewrittenFile::~RewrittenFile() {
    if (!spare_.empty()) {
        ::unlink(spare_.c_str());
    }
}

void RewrittenFile::Write(std::string_view bytes, Flush flush) {
    WriteTarget const target = TargetOf(path_);
    if (!target.exists || !can_trade_) {
        WriteFileAtomically(path_, bytes, flush);
        return;
    }
    int fd = -1;
    if (!spare_.empty()) {
        // Written over where it stands rather than emptied first: a file system mounted to discard what is
        // freed (as SSDs often are) spends far longer freeing a file's blocks than writing them.
        fd = ::open(spare_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            spare_.clear(); // removed by someone else: a new one is made
        }
    }
    if (fd < 0) {
        auto made = MakeTemporary(path_, target);
        spare_ = std::move(made.first);
        fd = made.second;
    }
    int error = FillAndClose(fd, bytes, target.mode, flush);
    if (error == 0 &&
        ::renameat2(AT_FDCWD, spare_.c_str(), AT_FDCWD, target.file.c_str(), RENAME_EXCHANGE) != 0) {
        error = errno != 0 ? errno : EIO;
        if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
            // This file system cannot trade two names in one step: the spare replaces the file instead, and
            // every later write makes its own temporary.
            can_trade_ = false;
            error = ::rename(spare_.c_str(), target.file.c_str()) == 0 ? 0 : (errno != 0 ? errno : EIO);
            if (error == 0) {
                spare_.clear();
            }
        }
    }
    if (error != 0) {
        throw WriteError(path_, error);
    }
}

bool IsAtomicTemporaryName(std::string_view name) {
    return ParseTemporaryName(name).has_value();
}

} // namespace postrix
