// Comparing names the way the pick lists do: without regard to case.
#pragma once

#include <string_view>

namespace postrix {

// Equal when the names differ only in the case of ASCII letters.
bool SameNameNoCase(std::string_view a, std::string_view b);

// Orders names without regard to ASCII case (ties keep a stable byte order).
bool LessNoCase(std::string_view a, std::string_view b);

} // namespace postrix
