#include "core/workspace/WorkspaceLocation.h"

#include "core/workspace/GlobalWide.h"
#include "core/workspace/ShippedData.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace postrix {
namespace {

namespace fs = std::filesystem;

// access() rather than the permission bits: it answers for this process, so a read-only mount, an ACL or
// a folder owned by someone else count, and it is right for root as well.
bool IsWritableFolder(const fs::path& dir) {
    std::error_code ec;
    return fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK) == 0;
}

// Either trace is enough, so a workspace without its settings file or without its data folder is
// still recognised.
bool HoldsWorkspace(const fs::path& dir) {
    std::error_code ec;
    return fs::is_regular_file(dir / "settings.dat", ec) || fs::is_directory(dir / "data", ec);
}

std::optional<fs::path> FirstFolder(std::initializer_list<fs::path> candidates) {
    std::error_code ec;
    for (auto const& candidate : candidates) {
        // An empty candidate stands for an unset option and is skipped; the first existing folder
        // wins, so the caller's order is the priority.
        if (!candidate.empty() && fs::is_directory(candidate, ec)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> FindShippedData(const WorkspaceSearch& search, bool portable) {
    fs::path const beside = search.program_dir / "defaults";
    // For a program in /usr/bin this gives /usr/share/postrix.
    fs::path const under_prefix = search.program_dir.parent_path() / "share" / "postrix";
    fs::path const source = search.source_data.value_or(fs::path());
    return portable ? FirstFolder({beside, under_prefix, source})
                    : FirstFolder({under_prefix, beside, source});
}

} // namespace

bool IsPortableFolder(const fs::path& program_dir) {
    std::error_code ec;
    return IsWritableFolder(program_dir) &&
           (HoldsWorkspace(program_dir) || fs::exists(program_dir / kPortableMarker, ec));
}

fs::path UserDataHome() {
    // A relative value is ignored, as the XDG specification requires; an empty one fails the same
    // test.
    if (char const* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        return xdg;
    }
    if (char const* home = std::getenv("HOME"); home && *home) {
        return fs::path(home) / ".local" / "share";
    }
    // Without HOME, the account database supplies the home folder.
    if (passwd const* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        return fs::path(pw->pw_dir) / ".local" / "share";
    }
    // The user id gives each user a separate fallback name in the temporary folder.
    return fs::temp_directory_path() / ("postrix-" + std::to_string(::getuid()));
}

fs::path InstalledWorkspace(const fs::path& data_home) {
    return data_home / "Postrix";
}

WorkspaceLocation LocateWorkspace(const WorkspaceSearch& search) {
    bool const portable = IsPortableFolder(search.program_dir);
    WorkspaceLocation location;
    if (search.chosen) {
        location.root = *search.chosen;
        location.mode = WorkspaceMode::Chosen;
    } else if (portable) {
        location.root = search.program_dir;
        location.mode = WorkspaceMode::Portable;
    } else {
        location.root = InstalledWorkspace(search.data_home);
        location.mode = WorkspaceMode::Installed;
    }
    location.shipped_data = FindShippedData(search, portable);
    return location;
}

std::string_view ModeName(WorkspaceMode mode) {
    switch (mode) {
    case WorkspaceMode::Portable:
        return "portable";
    case WorkspaceMode::Installed:
        return "installed";
    case WorkspaceMode::Chosen:
        return "chosen with --workspace";
    }
    return "";
}

std::string DescribeWorkspace(const WorkspaceLocation& location) {
    return "Workspace: " + location.root.string() + " (" + std::string(ModeName(location.mode)) + ")";
}

bool PrepareWorkspace(const WorkspaceLocation& location) {
    std::error_code ec;
    fs::create_directories(location.root, ec);
    // The folder's presence decides, not the error code above, so a root that already existed
    // passes too.
    if (!fs::is_directory(location.root, ec)) {
        return false;
    }
    TGWide const gwide(location.root);
    // Must be asked before CreateDirectories(): an existing data folder marks a workspace already
    // set up, and shipped data is not copied into it again.
    if (fs::exists(gwide.DataDir(), ec)) {
        return true;
    }
    gwide.CreateDirectories();
    if (location.shipped_data) {
        InstallShippedData(*location.shipped_data, location.root);
    }
    return true;
}

} // namespace postrix
