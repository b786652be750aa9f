// The template variables: their names and descriptions, and what an expansion reads its values from.
#pragma once

#include "core/catalogue/AppRecord.h"
#include "core/catalogue/CompanyRecord.h"
#include "core/ports/Clock.h"

#include <array>
#include <functional>
#include <optional>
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

// Where an expansion reads its values, at the moment it runs. The session points these at its records.
struct ExpansionSources {
    const AppRecord* app = nullptr;
    const std::string* app_name = nullptr;
    const CompanyRecord* company = nullptr;
    const std::string* company_name = nullptr;
    // Run mode: the row at CurrentRowIndex; nothing when there is no such row (the lookup then fails).
    std::function<std::optional<RowCategories>()> row;
    const Clock* clock = nullptr;
};

} // namespace postrix
