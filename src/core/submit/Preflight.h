// The pre-flight check: what a run would send, looked at row by row without sending anything to a site —
// the scripts expand, no one-line field holds a line break, the variables the scripts use are filled, the
// addresses are well-formed, and the application's file and download addresses agree with its record.
#pragma once

#include "core/net/HttpClient.h"
#include "core/submit/SubmissionRun.h"
#include "core/workspace/GlobalWide.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

struct PreflightOptions {
    // For each download address's probe, connection included.
    long url_timeout_seconds = 5;
    // Polled between the steps and while a probe waits; true ends the check early.
    std::function<bool()> should_abort;
};

// An error fails its site; a warning names what the run would do that the user may not mean, and lets the
// site go.
enum class PreflightSeverity { Error, Warning };

struct PreflightProblem {
    std::string site; // the row's site; empty for the application's and the settings' own problems
    std::string problem;
    std::string where; // where the user fixes it, as "Page > Tab: Field"
    PreflightSeverity severity = PreflightSeverity::Error;

    bool operator==(const PreflightProblem&) const = default;
};

struct PreflightReport {
    // The application's and the settings' problems first, then the rows' in list order.
    std::vector<PreflightProblem> problems;
    // The sites of the rows a run would post, in list order.
    std::vector<std::string> checked_sites;
    bool cancelled = false;

    // Nothing found at all, warnings included.
    bool Clean() const { return problems.empty() && !cancelled; }
    // No error: a run would fail no site for what was found.
    bool Passed() const { return ErrorCount() == 0 && !cancelled; }
    std::size_t ErrorCount() const;
    std::size_t WarningCount() const { return problems.size() - ErrorCount(); }
    // The sites with an error of their own, each once, in row order.
    std::vector<std::string> FailingSites() const;
};

// The total of a "Content-Range" header ("bytes 0-0/1234"): the decimal number after its last "/", blanks
// after it allowed; nothing when the server does not know it ("*") or wrote something else.
std::optional<std::uint64_t> RangeTotal(std::string_view content_range);

// Checks every row of `input` that a run would post (the run's own rules: Post not passed over, the loaded
// site compatible, a Simtel row only with the password), expanding in Run mode over the snapshot. The
// application's download addresses are probed once each through `http` (HEAD, then a GET of the first
// byte when HEAD is refused), with the settings' proxy. Nothing is written and nothing reaches a site.
PreflightReport RunPreflight(const TGWide& gwide, const RunInput& input, HttpClient& http,
                             const PreflightOptions& options = {});

} // namespace postrix
