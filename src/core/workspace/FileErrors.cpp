/*
 * Builds each error's message from its path; WriteError also keeps its own copy of the path for
 * callers.
 */
#include "workspace/FileErrors.h"

namespace postrix {

WriteError::WriteError(const std::filesystem::path& path)
    : std::runtime_error("Unable to write to " + path.string()), path_(path) {}

ReadError::ReadError(const std::filesystem::path& path)
    : std::runtime_error("Unable to read " + path.string()) {}

} // namespace postrix
