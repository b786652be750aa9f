// Whole-file reads and crash-safe whole-file replacement, the two ways the program touches a file's bytes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace postrix {

// The file's bytes, or nothing when it is missing or unreadable.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// Replaces the file with `bytes`: a temporary file in the same folder is written, flushed and renamed
// over the old one, so a crash or a full disk never leaves half a file. The old file's permissions are
// kept. A file without any write permission counts as read-only and is refused, as on the desktop the
// workspace came from. Throws WriteError; on failure the old file is untouched. A file that can be made
// again (a report page) may skip the flush with `Flush::Skip`: it is still never seen half written while the
// system runs, and a sudden power loss may cost its latest version.
enum class Flush { Wait, Skip };
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         Flush flush = Flush::Wait);

} // namespace postrix
