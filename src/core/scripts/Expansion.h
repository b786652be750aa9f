// Template expansion: a template's %NAME% variables replaced by the values of one application, company and
// site. It keeps no state and asks no question, so any thread or run lane can call it on inputs of its own.
#pragma once

#include "core/catalogue/AppRecord.h"
#include "core/catalogue/CompanyRecord.h"
#include "core/ports/Clock.h"
#include "core/scripts/Variables.h"
#include "core/sites/SiteDefinition.h"

#include <optional>
#include <string>
#include <string_view>

namespace postrix {

// What an expansion reads its values from.
struct ExpansionInputs {
    AppRecord app{};
    std::string app_name{};
    CompanyRecord company{};
    std::string company_name{};
    SiteDefinition site{}; // the site expanded for
    // Run mode: the categories chosen in the row being processed; nothing when there is no such row (the
    // lookup then fails).
    std::optional<RowCategories> row{};
    const Clock* clock = nullptr; // nothing: the system clock
};

// An expansion's outcome. On an error the text is the input as it came, and `error` names the unknown
// variable ("%UNKNOWN%" for a category with no value; empty for a percent sign left open).
struct Expanded {
    std::string text;
    std::string error;
    bool ok = true;
};

// The template's %NAME% variables replaced by their values in one left-to-right pass; values are never
// scanned again, and the first error ends the expansion. `encoding` applies to the values alone: the
// template's own text stays as written.
Expanded ExpandText(const ExpansionInputs& inputs, std::string_view text, ExpansionMode mode,
                    ValueEncoding encoding = ValueEncoding::AsIs);
// One variable's value (the name without percent signs); an unknown name is an error.
Expanded ExpandVariable(const ExpansionInputs& inputs, std::string_view name, ExpansionMode mode);

} // namespace postrix
