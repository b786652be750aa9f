#include "core/workspace/WindowPlace.h"

#include "core/workspace/ProfileFile.h"

#include <algorithm>
#include <string>
#include <utility>

namespace postrix {
namespace {

constexpr std::string_view kSection = "MainWindow";

// One side of the first place: its start and length within an area side of `span` from `start`.
std::pair<int, int> FirstSpan(int start, int span, int cap, int least) {
    int const length = std::max(least, std::min(span * 4 / 5, cap));
    return {start + std::max(0, (span - length) / 2), length};
}

} // namespace

WindowPlace FirstWindowPlace(const ScreenArea& area, int min_width, int min_height) {
    auto const [left, width] = FirstSpan(area.left, area.width, kFirstWidthCap, min_width);
    auto const [top, height] = FirstSpan(area.top, area.height, kFirstHeightCap, min_height);
    return {left, top, width, height, false};
}

std::filesystem::path WindowPlaceFile(const std::filesystem::path& config_dir) {
    return config_dir / "window.dat";
}

std::optional<WindowPlace> ReadWindowPlace(const std::filesystem::path& config_dir) {
    ProfileFile const file(WindowPlaceFile(config_dir));
    WindowPlace place;
    // The default 0 makes a missing file or key fail the size check below.
    place.width = file.ReadNumber(kSection, "Width", 0);
    place.height = file.ReadNumber(kSection, "Height", 0);
    if (place.width <= 0 || place.height <= 0) {
        return std::nullopt;
    }
    place.left = file.ReadNumber(kSection, "Left", 0);
    place.top = file.ReadNumber(kSection, "Top", 0);
    place.maximized = file.ReadFlag(kSection, "Maximized", false);
    return place;
}

void WriteWindowPlace(const std::filesystem::path& config_dir, const WindowPlace& place) {
    // ProfileEntry only views its text, so these strings own the digits until the write returns.
    std::string const left = std::to_string(place.left);
    std::string const top = std::to_string(place.top);
    std::string const width = std::to_string(place.width);
    std::string const height = std::to_string(place.height);
    // One batch replaces the file once, so a failed save cannot leave a new position beside an old
    // size.
    ProfileFile(WindowPlaceFile(config_dir))
        .WriteValues({{kSection, "Left", left},
                      {kSection, "Top", top},
                      {kSection, "Width", width},
                      {kSection, "Height", height},
                      {kSection, "Maximized", place.maximized ? "1" : "0"}});
}

} // namespace postrix
