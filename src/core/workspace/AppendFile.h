// Appends to a record file: one record a call, on disk before the call returns when asked.
#pragma once

#include "core/workspace/AtomicFile.h"

#include <filesystem>
#include <string_view>

namespace postrix {

// Appends `bytes` to the file (made when missing) and, unless `flush` is Flush::Skip, flushes it to disk. A
// record that cannot be written whole is taken back, so the file ends where it ended before. Throws
// WriteError with the system's reason.
void AppendToFile(const std::filesystem::path& path, std::string_view bytes, Flush flush = Flush::Wait);

} // namespace postrix
