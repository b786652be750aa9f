// When a stored script counts as no script at all.
#pragma once

#include <string_view>

namespace postrix {

// A script of nothing but blanks (spaces, tabs) and line breaks has nothing to send: it is no script when
// a site is saved, checked, previewed or run, the same as an empty one.
inline bool IsNoScript(std::string_view script) {
    return script.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

} // namespace postrix
