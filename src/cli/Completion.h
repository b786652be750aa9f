// Shell completion scripts for postrix-cli (bash, zsh, fish), made from the command table so they never
// drift from the commands; application, company and site names come from the program at completion time.
#pragma once

#include <iosfwd>
#include <string_view>

namespace postrix {

// Writes the script for `shell` ("bash", "zsh" or "fish"); false for any other shell.
bool PrintCompletion(std::ostream& out, std::string_view shell);

} // namespace postrix
