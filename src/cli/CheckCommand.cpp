// postrix-cli check: the pre-flight check of one application's next run, sending nothing to any site.
#include "CommandHelpers.h"
#include "Commands.h"
#include "ReadOnlySession.h"

#include "core/app/RunPreparation.h"
#include "core/app/Session.h"
#include "core/net/CurlHttpClient.h"
#include "core/submit/Preflight.h"

#include <charconv>
#include <exception>
#include <ostream>
#include <string>

namespace postrix {
namespace {

constexpr int kNoProblem = 0;
constexpr int kProblems = 1;
constexpr int kNotRun = 2;

// The application's own problems name no site; the table names them so.
constexpr std::string_view kNoSite = "(application)";

PreflightOptions Options(const Invocation& invocation) {
    PreflightOptions options;
    if (auto const text = invocation.option("--timeout")) {
        long seconds = 0;
        auto const [end, error] = std::from_chars(text->data(), text->data() + text->size(), seconds);
        if (error != std::errc() || end != text->data() + text->size() || seconds < 1 || seconds > 600) {
            throw UsageError("--timeout takes a number of seconds from 1 to 600, not '" + *text + "'");
        }
        options.url_timeout_seconds = seconds;
    }
    return options;
}

void PrintTable(std::ostream& out, const PreflightReport& report) {
    out << "Site\tProblem\tWhere to fix\n";
    for (const PreflightProblem& p : report.problems) {
        out << Printable(p.site.empty() ? kNoSite : p.site, Tabs::Escape) << '\t'
            << Printable(p.problem, Tabs::Escape) << '\t' << Printable(p.where, Tabs::Escape) << '\n';
    }
    std::size_t const sites = report.checked_sites.size();
    if (report.problems.empty()) {
        out << "No problems found; " << sites << (sites == 1 ? " site" : " sites") << " checked.\n";
    } else {
        out << report.problems.size() << (report.problems.size() == 1 ? " problem" : " problems") << "; "
            << report.FailingSites().size() << " of " << sites << (sites == 1 ? " site" : " sites")
            << " failing.\n";
    }
}

Json ReportJson(const std::string& app, const PreflightReport& report) {
    Json problems = Json::array();
    for (const PreflightProblem& p : report.problems) {
        problems.push_back({{"site", p.site}, {"problem", p.problem}, {"where", p.where}});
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
    return report.Clean() ? kNoProblem : kProblems;
}

} // namespace postrix
