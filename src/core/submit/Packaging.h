// The archives an FTP upload stages: files zipped into a ZIP archive at compression level 9, and a ready
// archive copied into the staging folder. Files are streamed from disk, never read into memory whole.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace postrix {

// Adds each file to `archive` under its bare name, deflated at level 9. `fresh`: the archive starts empty
// (one already there is replaced); otherwise the files join what it holds, replacing members of the same
// name, and a damaged archive (its directory disagrees with its members) is refused. The archive is written
// whole under a temporary name and then renamed, so a failure leaves the old one as it was. Returns the
// error, empty on success.
std::string AddToArchive(const std::filesystem::path& archive,
                         const std::vector<std::filesystem::path>& files, bool fresh);

// Copies `from` to `to`, replacing a file already there. Returns the error, empty on success.
std::string CopyArchive(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace postrix
