// A folder made immutable for one test (as `chattr +i` does): nothing can be made, renamed or removed in it,
// not even by root. It needs root and a file system with the flag (ext4 has it, tmpfs not); the flag is
// cleared again when the object goes, so the test's temporary folder can be removed.
#pragma once

#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace postrix::test {

class ImmutableFolder {
public:
    explicit ImmutableFolder(std::filesystem::path dir) : dir_(std::move(dir)) { made_ = SetFlag(true); }
    ~ImmutableFolder() {
        if (made_) {
            SetFlag(false);
        }
    }
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;

    // False when this machine cannot make the folder immutable (not root, or no such flag there).
    bool Made() const { return made_; }

private:
    bool SetFlag(bool on) const {
        int const fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    std::filesystem::path dir_;
    bool made_ = false;
};

} // namespace postrix::test
