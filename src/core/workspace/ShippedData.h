// The publisher's data that ships with the program (help pages, report images, later the default scripts
// and the site library), laid out like a workspace, and its copy into a new workspace.
#pragma once

#include <filesystem>

namespace postrix {

// Copies every file of `source` into the same place below `root`, never over an existing file.
// Returns how many files were copied; files that cannot be copied are skipped.
int InstallShippedData(const std::filesystem::path& source, const std::filesystem::path& root);

} // namespace postrix
