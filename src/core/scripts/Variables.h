// The template variables: their names and descriptions, the expansion modes and value encodings.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace postrix {

// Run: for a real submission; Test: for checking a script. They differ only in SITECAT1 and SITECAT2.
enum class ExpansionMode { Run, Test };

// How a variable's value is written into the expanded text. AsIs: byte for byte (mail, FTP, the check).
// Form: for an HTTP script, which is written in form encoding already; the characters that would change the
// form's structure ("&", "=", "#", "+", "%"), control characters such as line breaks, and every byte outside
// ASCII go out percent-encoded, so a value always stays inside its field. Spaces stay, for the script's own
// space rule to turn into "%20" with the rest.
enum class ValueEncoding { AsIs, Form };

struct VariableInfo {
    std::string_view name; // without percent signs
    std::string_view description;
};
inline constexpr std::size_t kVariableCount = 64;
// Every variable, in the order the variables window lists them.
extern const std::array<VariableInfo, kVariableCount> kVariables;

// The categories chosen for the site in the row a run is processing (labels, "NOT SET!" or "N/A").
struct RowCategories {
    std::string category1;
    std::string category2;
};

} // namespace postrix
