#include "core/workspace/FileErrors.h"

#include <cstring>

namespace postrix {

WriteError::WriteError(const std::filesystem::path& path)
    : std::runtime_error("Unable to write to " + path.string()), path_(path) {}

WriteError::WriteError(const std::filesystem::path& path, int error_number) : WriteError(path) {
    reason_ = std::strerror(error_number);
}

std::string WriteError::WithReason() const {
    return reason_.empty() ? std::string(what()) : std::string(what()) + ": " + reason_;
}

ReadError::ReadError(const std::filesystem::path& path)
    : std::runtime_error("Unable to read " + path.string()) {}

} // namespace postrix
