// Committing written manifests in a local clone of the user's fork or bucket, with git run as a program
// (an argument vector, no shell between), so no value can become a command.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace postrix {

struct GitResult {
    bool ok = false;
    std::string message; // git's own words when it failed
};

// True when `folder` is the top of a git work tree.
bool IsGitWorkTree(const std::filesystem::path& folder);

// `git add` of the files (relative to `repo`), then `git commit` of them with `message`, which is put on one
// line without control characters first.
GitResult CommitFiles(const std::filesystem::path& repo, const std::vector<std::filesystem::path>& files,
                      const std::string& message);

} // namespace postrix
