// The publisher's data that ships with the program (help pages, report images, later the default scripts
// and the site library), laid out like a workspace, and its copy into a new workspace.
#pragma once

#include <filesystem>
#include <optional>

namespace postrix {

// The "defaults" folder beside the program file, else `fallback` (the source tree's data/ folder, for a
// program run from its build folder); nothing when neither exists.
std::optional<std::filesystem::path> FindShippedData(const std::filesystem::path& program_dir,
                                                     const std::filesystem::path& fallback);

// Copies every file of `source` into the same place below `root`, never over an existing file.
// Returns how many files were copied; files that cannot be copied are skipped.
int InstallShippedData(const std::filesystem::path& source, const std::filesystem::path& root);

} // namespace postrix
