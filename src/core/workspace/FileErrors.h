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
    // With the system's reason ("No space left on device"); what() stays "Unable to write to <path>".
    WriteError(const std::filesystem::path& path, int error_number);
    const std::filesystem::path& path() const { return path_; }
    // The system's reason, empty when none was known.
    const std::string& reason() const { return reason_; }
    // what() followed by ": " and the reason, when there is one.
    std::string WithReason() const;

private:
    std::filesystem::path path_;
    std::string reason_;
};

// A file that had to be there (a line file a caller asked for) could not be read.
class ReadError : public std::runtime_error {
public:
    explicit ReadError(const std::filesystem::path& path);
};

} // namespace postrix
