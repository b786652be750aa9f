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

// The part of a screen a window may take (the screen less its task bars), in the window system's units.
struct ScreenArea {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The largest window a first start opens: larger only shows more empty grid on a big screen.
inline constexpr int kFirstWidthCap = 1280;
inline constexpr int kFirstHeightCap = 860;

// Where the window opens when no place is stored: four fifths of the area each way, capped at
// kFirstWidthCap x kFirstHeightCap, centred. Never smaller than the window's minimum size; where the
// minimum is larger than the area, the window starts at the area's top left corner so that its title
// bar stays in reach.
WindowPlace FirstWindowPlace(const ScreenArea& area, int min_width, int min_height);

// The file in the per-user config folder that holds the place.
std::filesystem::path WindowPlaceFile(const std::filesystem::path& config_dir);

// The stored place; nothing when none was stored or the stored size is not usable.
std::optional<WindowPlace> ReadWindowPlace(const std::filesystem::path& config_dir);

// Stores the place (the folder must exist). Throws WriteError when the file cannot be written.
void WriteWindowPlace(const std::filesystem::path& config_dir, const WindowPlace& place);

} // namespace postrix
