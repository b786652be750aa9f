// The report folders a run leaves under the workspace's reports folder, as the report browser and
// postrix-cli show them: one folder per application, one per run inside it, each run's MainReport.htm.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

// The main page's file name inside a run folder.
inline constexpr std::string_view kMainReportName = "MainReport.htm";

// A folder name read back from disk that stays one step below its parent: not empty, not "." or "..",
// no "/" and no NUL. The browser hands such names back for opening and deleting, so nothing it is given
// can reach outside the reports folder.
bool IsReportFolderName(std::string_view name);

class ReportFolders {
public:
    explicit ReportFolders(std::filesystem::path reports_dir) : reports_dir_(std::move(reports_dir)) {}

    const std::filesystem::path& Dir() const { return reports_dir_; }

    // The application folders, by name without regard to case. Only real folders count: files and
    // symbolic links (which could lead anywhere) are left out.
    std::vector<std::string> Applications() const;
    // The run folders of one application, newest first: run folders are named by their start time
    // (year-month-day-hour-minute-second-millisecond), compared part by part as numbers because the
    // millisecond has no fixed width. Other names follow, by name. Empty for a name that is not a
    // real folder of the reports folder.
    std::vector<std::string> Runs(std::string_view application) const;

    // Deletes the files directly inside the run folder (sub-folders are not entered), then the folder.
    // What cannot be deleted is passed over; true when the run folder is gone.
    bool DeleteRun(std::string_view application, std::string_view run) const;
    // Deletes the files of every run folder, then the run folders, then the application folder, passing
    // over what cannot be deleted; true when the application folder is gone.
    bool DeleteApplication(std::string_view application) const;

    // The run's main page, and its address for a web browser. Throw std::invalid_argument for a name
    // that is not a folder name (IsReportFolderName).
    std::filesystem::path MainReportPath(std::string_view application, std::string_view run) const;
    std::string MainReportUrl(std::string_view application, std::string_view run) const;

private:
    std::filesystem::path reports_dir_;
};

} // namespace postrix
