#include "core/workspace/AppendFile.h"

#include "core/workspace/FileErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace postrix {
namespace {

// Closes the descriptor however the append ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

void AppendToFile(const std::filesystem::path& path, std::string_view bytes, Flush flush) {
    Descriptor const fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        throw WriteError(path, errno);
    }
    struct stat before {};
    if (::fstat(fd.get(), &before) != 0 || !S_ISREG(before.st_mode)) {
        throw WriteError(path, errno != 0 ? errno : EINVAL);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t const n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            int const error = n < 0 ? errno : ENOSPC;
            // Half a record would glue itself to the next one written: the file ends as it did. Should even
            // that fail, a reader passes over a last line without its line end.
            static_cast<void>(::ftruncate(fd.get(), before.st_size) == 0);
            throw WriteError(path, error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (flush == Flush::Wait && ::fdatasync(fd.get()) != 0) {
        int const error = errno;
        throw WriteError(path, error);
    }
}

} // namespace postrix
