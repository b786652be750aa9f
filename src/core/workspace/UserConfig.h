// Where per-user files outside the workspace live: the conversion mark and the fallback secret file.
#pragma once

#include <filesystem>

namespace postrix {

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::filesystem::path UserConfigHome();

// The program's own folder below it: ".../Quillmark/Postrix".
std::filesystem::path PostrixUserConfigDir(const std::filesystem::path& config_home);

} // namespace postrix
