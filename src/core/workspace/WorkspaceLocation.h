// Where the workspace and the publisher's shipped data are: beside the program file for a portable copy,
// in the user's data folder for an installed one, or wherever --workspace says.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace postrix {

enum class WorkspaceMode {
    Portable,  // the folder of the program file
    Installed, // $XDG_DATA_HOME/Postrix
    Chosen,    // named on the command line
};

struct WorkspaceLocation {
    std::filesystem::path root;
    WorkspaceMode mode = WorkspaceMode::Portable;
    std::optional<std::filesystem::path> shipped_data; // nothing when no shipped data was found
};

// What the choice depends on, gathered by the front end so the choice itself reads no environment.
struct WorkspaceSearch {
    std::filesystem::path program_dir;                // the folder of the program file
    std::optional<std::filesystem::path> chosen;      // --workspace DIR
    std::filesystem::path data_home;                  // see UserDataHome()
    std::optional<std::filesystem::path> source_data; // the source tree's data/, for a build folder
};

// The marker file a portable copy carries beside its program file.
inline constexpr std::string_view kPortableMarker = "portable";

// A portable copy: the program's folder may be written to and holds a workspace (its settings or its
// data folder) or the marker. A writable folder alone is not enough: a build folder or a prefix that
// happens to be the user's own must not collect a workspace by accident.
bool IsPortableFolder(const std::filesystem::path& program_dir);

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
std::filesystem::path UserDataHome();

// The folder below the data home that an installed copy keeps its workspace in.
std::filesystem::path InstalledWorkspace(const std::filesystem::path& data_home);

// The workspace to use and the shipped data for it. The shipped data follows the program's layout,
// whichever workspace is chosen: "defaults" beside a portable program, "share/postrix" under an
// installed program's prefix, then the other one, then the source tree.
WorkspaceLocation LocateWorkspace(const WorkspaceSearch& search);

// "portable", "installed", or "chosen with --workspace".
std::string_view ModeName(WorkspaceMode mode);

// One line for --version and the About box: "Workspace: <root> (<mode>)".
std::string DescribeWorkspace(const WorkspaceLocation& location);

// Makes a missing workspace as the program's first start does: the folder (with its parents), its
// sub-folders and a copy of the shipped data. A workspace that has its data folder is left alone. False
// when the folder cannot be made.
bool PrepareWorkspace(const WorkspaceLocation& location);

} // namespace postrix
