// Where the user left the main window: its size, position and whether it was maximised, kept per user
// in the config folder (not in the workspace, which several users may share).
#pragma once

#include <filesystem>
#include <optional>

namespace postrix {

struct WindowPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;

    bool operator==(const WindowPlace&) const = default;
};

// The file in the per-user config folder that holds the place.
std::filesystem::path WindowPlaceFile(const std::filesystem::path& config_dir);

// The stored place; nothing when none was stored or the stored size is not usable.
std::optional<WindowPlace> ReadWindowPlace(const std::filesystem::path& config_dir);

// Stores the place (the folder must exist). Throws WriteError when the file cannot be written.
void WriteWindowPlace(const std::filesystem::path& config_dir, const WindowPlace& place);

} // namespace postrix
