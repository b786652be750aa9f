// The reports command: the run reports under the workspace's reports folder, as the report browser lists
// them.
#include "CommandHelpers.h"
#include "Commands.h"

#include "core/reports/ReportFolders.h"
#include "core/workspace/GlobalWide.h"
#include "core/workspace/TextHelpers.h"

#include <filesystem>
#include <ostream>
#include <string>

namespace postrix {

int ReportsCommand(Invocation& invocation) {
    std::error_code ec;
    std::filesystem::path root = std::filesystem::absolute(invocation.workspace(), ec);
    if (ec) {
        root = invocation.workspace();
    }
    ReportFolders const folders(TGWide(root).ReportsDir());

    Json array = Json::array();
    if (!invocation.json()) {
        invocation.out() << "Application\tRun\tReport\n";
    }
    for (const auto& application : folders.Applications()) {
        auto const runs = folders.Runs(application);
        Json runs_json = Json::array();
        for (const auto& run : runs) {
            std::string const report = folders.MainReportPath(application, run).string();
            if (invocation.json()) {
                // The run folder is named by the run's start time.
                runs_json.push_back(
                    {{"run", run}, {"report", report}, {"started", IsoDateTime(ReadTimestampText(run))}});
            } else {
                invocation.out() << Printable(application, Tabs::Escape) << '\t'
                                 << Printable(run, Tabs::Escape) << '\t' << Printable(report, Tabs::Escape)
                                 << '\n';
            }
        }
        if (invocation.json()) {
            array.push_back({{"application", application}, {"runs", std::move(runs_json)}});
        } else if (runs.empty()) {
            // Listed by the browser too, until its folder is deleted.
            invocation.out() << Printable(application, Tabs::Escape) << "\t\t\n";
        }
    }
    if (invocation.json()) {
        PrintJson(invocation.out(), array);
    }
    return kExitOk;
}

} // namespace postrix
