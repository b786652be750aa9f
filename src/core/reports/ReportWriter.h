// The run's report pages: one folder per application and run under the workspace's reports folder, holding
// MainReport.htm (the summary), LogReport.htm (the run log) and one page per site and channel.
#pragma once

#include "core/ports/Clock.h"
#include "core/workspace/GlobalWide.h"
#include "core/workspace/TextHelpers.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

// One row of the main page's "Site Responses:" list.
struct SiteResponse {
    std::string caption; // site name, a blank and the channel ("Simtel FTP")
    std::string href;    // the site's page as the main page links it (relative to the run folder)
};

// A site's channel page under way, built apart from the writer so sites posted at once each build their own.
struct ChannelPage {
    std::string channel;
    std::string site;
    std::vector<std::string> lines;
};

// Held for the program's lifetime and driven by the run: BeginRun once, then per site and channel
// BeginChannelPage, AddPageLine..., EndChannelPage, and WriteRunReport at the end (also after Cancel).
// Every site page is written once, atomically, as soon as its content is known; the main page at the start,
// at the end and at most every few seconds in between, so a crash mid-run leaves a main page that links the
// site pages finished up to a few seconds before, and a long run does not rewrite a growing page per site.
// Text from outside (names, log and transcript lines) is HTML-escaped; a site's HTTP reply is kept as the
// site sent it, in a sandboxed frame of its own, and every page carries a Content-Security-Policy that keeps
// scripts from running. Links between the run's pages and to the workspace's images are relative.
class ReportWriter {
public:
    // `main_page_every`: how stale the main page may be while sites finish.
    ReportWriter(const TGWide& dirs, const Clock& clock,
                 std::chrono::milliseconds main_page_every = std::chrono::seconds(2))
        : dirs_(dirs), clock_(clock), main_page_every_(main_page_every) {}

    // Starts a run of `application`: resets the counts and the site list, creates the application and run
    // folders (a folder that cannot be made is not reported; the first page written into it is) and
    // writes a main page and an empty log page. Throws WriteError.
    void BeginRun(std::string_view application);

    // The site whose pages are written next (the run sets it when a site starts).
    void SetCurrentSiteName(std::string_view site) { current_site_ = site; }
    const std::string& CurrentSiteName() const { return current_site_; }

    // `channel` is "FTP", "HTTP" or "EMAIL".
    void BeginChannelPage(std::string_view channel);
    void AddPageLine(std::string_view text);
    // Finishes and saves the page as "<site> _<channel>.htm", lists it on the main page and rewrites the
    // main page. For HTTP, `response_lines` (the site's reply to the last post) go onto the page unchanged,
    // in a frame that keeps them from acting on the report.
    // Throws WriteError, and std::logic_error before BeginRun.
    void EndChannelPage(std::string_view channel, std::string_view site_name,
                        const std::vector<std::string>& response_lines = {});

    // The same in steps a caller can take on several threads at once: StartPage and AddLine only read what
    // BeginRun set; FinishPage saves and lists the page as EndChannelPage does, and is the caller's to
    // serialize with the other calls. Throws WriteError.
    ChannelPage StartPage(std::string_view site, std::string_view channel) const;
    void AddLine(ChannelPage& page, std::string_view text) const;
    void FinishPage(ChannelPage page, const std::vector<std::string>& response_lines = {});

    void AddSuccess() { ++success_count_; }
    void AddFailure() { ++failure_count_; }
    // The run ended early because `reason` (a file that could not be written): the main page says so.
    void SetStopped(std::string_view reason) { stopped_ = reason; }
    const std::string& Stopped() const { return stopped_; }

    // Writes the log page from the run log `log`, then the main page with the time completed. Throws
    // WriteError.
    void WriteRunReport(const std::vector<std::string>& log);
    void WriteLogReport(const std::vector<std::string>& log);

    const std::string& RunStamp() const { return run_stamp_; }
    const std::filesystem::path& RunFolder() const { return run_folder_; }
    const std::filesystem::path& MainReportPath() const { return main_report_path_; }
    const std::filesystem::path& LogReportPath() const { return log_report_path_; }
    // The main page's full file URL, for opening it in a browser.
    std::string MainReportUrl() const;
    int SuccessCount() const { return success_count_; }
    int FailureCount() const { return failure_count_; }
    const std::vector<SiteResponse>& SiteResponses() const { return site_responses_; }

private:
    void RequireRun() const;
    std::string Link(const std::filesystem::path& target) const;
    std::string Now() const;
    std::string Today() const;
    std::string BannerLine() const;
    void AddHeaderTable(std::vector<std::string>& lines, std::string_view title) const;
    std::string FooterParagraph() const;
    void WriteMainReport();

    const TGWide& dirs_;
    const Clock& clock_;
    std::chrono::milliseconds main_page_every_;

    std::string application_;
    std::string current_site_;
    std::string run_stamp_;
    std::filesystem::path run_folder_;
    std::filesystem::path main_report_path_;
    std::filesystem::path log_report_path_;
    std::string banner_ref_;
    std::string background_ref_;
    std::string footer_;
    std::string run_date_;
    std::string time_started_;
    std::string time_completed_;
    int success_count_ = 0;
    int failure_count_ = 0;
    std::string stopped_;
    ChannelPage page_;
    std::vector<SiteResponse> site_responses_;
    std::chrono::steady_clock::time_point main_written_{};
};

// Text shown on a page as text: &, <, >, " and ' become entities.
std::string HtmlEscape(std::string_view text);

// `name` when it is a usable file name (IsValidRecordName); otherwise the name with separators and control
// characters turned into "_", cut to the longest record name, and "_" for an empty name, "." or "..", so a
// page never lands outside its folder.
std::string ReportFileName(std::string_view name);

} // namespace postrix
