#include "core/workspace/UserConfig.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace postrix {

std::filesystem::path UserConfigHome() {
    if (char const* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        return xdg;
    }
    if (char const* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".config";
    }
    if (passwd const* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        return std::filesystem::path(pw->pw_dir) / ".config";
    }
    // The user id in the name keeps users of one temporary folder apart.
    return std::filesystem::temp_directory_path() / ("postrix-" + std::to_string(::getuid()));
}

std::filesystem::path PostrixUserConfigDir(const std::filesystem::path& config_home) {
    return config_home / "Quillmark" / "Postrix";
}

} // namespace postrix
