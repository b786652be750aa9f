// postrix-cli check: the pre-flight check of one application's next run, sending nothing to any site.
#include "CommandHelpers.h"
#include "Commands.h"
#include "ReadOnlySession.h"

#include "core/app/RunPreparation.h"
#include "core/app/Session.h"
#include "core/net/CurlHttpClient.h"
#include "core/ports/Messages.h"
#include "core/submit/Preflight.h"

#include <charconv>
#include <exception>
#include <ostream>
#include <string>
#include <string_view>

namespace postrix {
namespace {

// The exit statuses of this command: a finished check gives 0 or 1, while 2 says that no report
// was made, so a script can tell a failing application from a check that could not run.
constexpr int kNoProblem = 0;
constexpr int kProblems = 1;
constexpr int kNotRun = 2;

// The application's own problems name no site; the table names them so.
constexpr std::string_view kNoSite = "(application)";

// Without --timeout the default of PreflightOptions stands.
PreflightOptions Options(const Invocation& invocation) {
    PreflightOptions options;
    if (auto const text = invocation.option("--timeout")) {
        long seconds = 0;
        auto const [end, error] = std::from_chars(text->data(), text->data() + text->size(), seconds);
        // from_chars stops at the first character it cannot use, so the end test refuses "30s",
        // which would otherwise pass as 30. Empty text and numbers too large for a long come back
        // as an error, and 0 or 601 fail the range test.
        if (error != std::errc() || end != text->data() + text->size() || seconds < 1 || seconds > 600) {
            throw UsageError("--timeout takes a number of seconds from 1 to 600, not '" + *text + "'");
        }
        options.url_timeout_seconds = seconds;
    }
    return options;
}

std::string_view SeverityName(PreflightSeverity severity) {
    return severity == PreflightSeverity::Warning ? "warning" : "error";
}

std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

void PrintTable(std::ostream& out, const PreflightReport& report) {
    out << "Site\tProblem\tWhere to fix\n";
    for (const PreflightProblem& p : report.problems) {
        // A warning is marked in its own words; an error is the table's ordinary row.
        std::string const problem =
            p.severity == PreflightSeverity::Warning ? std::string(msg::kWarningMark) + p.problem : p.problem;
        out << Printable(p.site.empty() ? kNoSite : p.site, Tabs::Escape) << '\t'
            << Printable(problem, Tabs::Escape) << '\t' << Printable(p.where, Tabs::Escape) << '\n';
    }
    std::size_t const sites = report.checked_sites.size();
    std::size_t const warnings = report.WarningCount();
    if (report.problems.empty()) {
        out << "No problems found; " << Counted(sites, "site", "sites") << " checked.\n";
    } else {
        out << Counted(report.ErrorCount(), "problem", "problems")
            << (warnings > 0 ? ", " + Counted(warnings, "warning", "warnings") : std::string()) << "; "
            << report.FailingSites().size() << " of " << Counted(sites, "site", "sites") << " failing.\n";
    }
}

Json ReportJson(const std::string& app, const PreflightReport& report) {
    Json problems = Json::array();
    for (const PreflightProblem& p : report.problems) {
        problems.push_back({{"site", p.site},
                            {"problem", p.problem},
                            {"where", p.where},
                            {"severity", SeverityName(p.severity)}});
    }
    return Json{{"app", app},
                {"checkedSites", report.checked_sites},
                {"failingSites", report.FailingSites()},
                {"problems", std::move(problems)}};
}

} // namespace

int CheckCommand(Invocation& invocation) {
    PreflightOptions const options = Options(invocation);
    PreflightReport report;
    std::string app;
    try {
        ReadOnlySession ro(invocation.workspace(), PasswordsFromEnvironment());
        Session& s = ro.session;
        // The settings (mail, proxy) and the Simtel password, as the window has them when a run starts.
        s.FirstShow();
        s.LoadApp(FindListed(s.catalogue.appList(), *invocation.option("--app"), "application list"));
        app = s.catalogue.appName();
        CurlHttpClient http;
        report = RunPreflight(s.gwide(), SessionSnapshot(s), http, options);
    } catch (const std::exception& e) {
        invocation.err() << e.what() << '\n';
        return kNotRun;
    }
    if (invocation.json()) {
        PrintJson(invocation.out(), ReportJson(app, report));
    } else {
        PrintTable(invocation.out(), report);
    }
    // Warnings are shown and fail nothing: the status counts the errors alone.
    return report.Passed() ? kNoProblem : kProblems;
}

} // namespace postrix
