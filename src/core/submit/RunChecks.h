// The checks a submission run makes before it sends anything, and the run's own compatibility rule.
#pragma once

#include "core/catalogue/AppRecord.h"
#include "core/sites/SiteDefinition.h"
#include "core/submit/SiteSelection.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

// The first thing missing from the application shown in the editor, as the message that stops the run;
// nothing when the application may be submitted. The files it names must exist as files.
std::optional<std::string> CheckApplicationForRun(const AppRecord& app, std::string_view app_name,
                                                  std::string_view company_name);

// What the rows say before a run: ready, a row to post still without a category, or nothing to post.
struct RowsCheck {
    enum class Verdict { Ready, CategoryNotSet, NothingToPost };
    Verdict verdict = Verdict::Ready;
    std::size_t row = 0; // the row the Sites page selects when the run stops
    // The error box's text; empty when ready.
    std::string message() const;
};
RowsCheck CheckRowsForRun(const std::vector<SiteSelection>& rows, std::string_view platform,
                          std::string_view status);

// The run's test on the loaded site definition: the rows' rule, and a "Simtel" site takes no Windows NT
// program (such a row is counted among those to post but passed over).
bool IsSiteCompatible(const SiteDefinition& site, std::string_view platform, std::string_view status);

} // namespace postrix
