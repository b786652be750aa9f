// Whether a record's name (application, company, site) can become a file name inside its folder.
#pragma once

#include <string_view>

namespace postrix {

// The longest name a record may have, in bytes, leaving room for its longest ending ("_SITES.dat").
inline constexpr std::size_t kMaxRecordNameBytes = 200;

// False for names with "/" or "\", control characters, "." and "..", empty names, and names too long
// for the file system: such a name could write outside the workspace or not at all.
bool IsValidRecordName(std::string_view name);

} // namespace postrix
