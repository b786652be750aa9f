#include "workspace/FileErrors.h"

#include <cstring>

namespace postrix {

WriteError::WriteError(const std::filesystem::path& path)
    : std::runtime_error("Unable to write to " + path.string()), path_(path) {}

WriteError::WriteError(const std::filesystem::path& path, int error_number)
    : std::runtime_error("Unable to write to " + path.string() + ": " + std::strerror(error_number)),
      path_(path) {}

ReadError::ReadError(const std::filesystem::path& path)
    : std::runtime_error("Unable to read " + path.string()) {}

} // namespace postrix
