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
// over the old one, so a crash or a full disk never leaves half a file. Temporaries of the same file that
// an earlier writer left behind when it was killed are removed first; those another writer is still
// writing stay (see IsAtomicTemporaryName). The old file's permissions are
// kept. A file without any write permission counts as read-only and is refused, as on the desktop the
// workspace came from. Throws WriteError; on failure the old file is untouched. A file that can be made
// again (a report page) may skip the flush with `Flush::Skip`: it is still never seen half written while the
// system runs, and a sudden power loss may cost its latest version.
enum class Flush { Wait, Skip };
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         Flush flush = Flush::Wait);

// A file written over and over, each time replaced as WriteFileAtomically replaces it, without a new file
// made and an old one deleted for each version: the new bytes go into a spare file beside it (named as a
// temporary), which then trades names with it in one step, so the old version becomes the next spare. A run
// that rewrites a file before each of a thousand sites so leaves the file system no file and no blocks
// to free. Where the file system cannot trade names, each write is WriteFileAtomically's. The spare is
// removed when the object goes; one left by a killed process is removed as any leftover temporary. The spare
// is written over in place, so a write that skips the flush is, after a sudden power loss (not after a crash
// of the program), only as good as the disk's own order of writes: the file may then hold parts of its two
// latest versions. It is for a file whose truth is kept elsewhere too, such as a run's rows (its journal).
class RewrittenFile {
public:
    explicit RewrittenFile(std::filesystem::path path);
    ~RewrittenFile();
    RewrittenFile(const RewrittenFile&) = delete;
    RewrittenFile& operator=(const RewrittenFile&) = delete;

    // Replaces the file with `bytes`, as WriteFileAtomically does. Throws WriteError.
    void Write(std::string_view bytes, Flush flush);

private:
    std::filesystem::path path_;
    std::string spare_; // the spare's name, once one is made
    bool can_trade_ = true;
};

// Whether a file name is that of a temporary WriteFileAtomically writes beside its target, for any target:
// "." + the target's name + "." + the writing process's id + "-" + six letters or digits. Names without the
// process id ("." + name + "." + six letters or digits) are those of earlier versions. Such a file is never
// data: a listing of a workspace folder passes over it.
bool IsAtomicTemporaryName(std::string_view name);

} // namespace postrix
