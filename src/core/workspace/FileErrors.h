// The failures a workspace file operation reports to the user.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace postrix {

// A write the operating system refused; the old file, if any, is still whole.
class WriteError : public std::runtime_error {
public:
    explicit WriteError(const std::filesystem::path& path);
    // With the system's reason ("No space left on device"), for a failure the user must act on.
    WriteError(const std::filesystem::path& path, int error_number);
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A file that had to be there (a line file a caller asked for) could not be read.
class ReadError : public std::runtime_error {
public:
    explicit ReadError(const std::filesystem::path& path);
};

} // namespace postrix
