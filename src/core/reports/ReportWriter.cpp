#include "core/reports/ReportWriter.h"

#include "core/app/Publisher.h"
#include "core/ports/Messages.h"
#include "core/workspace/AtomicFile.h"
#include "core/workspace/CodePage.h"
#include "core/workspace/FileNames.h"
#include "core/workspace/LineFile.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace postrix {

namespace {

// Scripts, forms, plug-ins and outside addresses stay off every page: the pages are opened from the user's
// disk, where a script would reach the user's files. The one frame a page may hold is the site's reply,
// written into the page itself (about:srcdoc): nothing is fetched into it, and it can load nothing else.
constexpr std::string_view kPolicyMeta =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src file: data:; "
    "style-src 'unsafe-inline'; frame-src about:; base-uri 'none'; form-action 'none'\">";

// The policy of the reply's own page: it may style itself and show the images it carries, and fetch nothing.
constexpr std::string_view kReplyPolicyMeta =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
    "style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'\">";

// The widths 287 here and 290 in the value cell add up to the 577 of the bars that span both
// columns in AddHeaderTable.
constexpr std::string_view kLabelCellLead =
    "    <td width=\"287\" align=\"right\"><font face=\"Arial\" color=\"#000080\"><small>";
constexpr std::string_view kValueCellLead = "    <td width=\"290\"><small><font face=\"Arial\">";
constexpr std::string_view kMainLabelLead =
    "    <td width=\"149\" align=\"right\"><font face=\"Arial\" color=\"#000080\"><small>";
// Stops short of the "<small>" tag, which count_label puts on a line of its own.
constexpr std::string_view kMainCountLabelLead =
    "    <td width=\"149\" align=\"right\"><font face=\"Arial\" color=\"#000080\">";
constexpr std::string_view kMainValueLead = "    <td width=\"243\"><small><font face=\"Arial\">";
constexpr std::string_view kValueCellTail = "</font></small></td>";
// First of the main table's three columns: 154, 149 and 243 make the 546 of the section bars, and
// the link rows span the last two with 392. Change one width and the sums have to follow.
constexpr std::string_view kIndentCell = "    <td width=\"154\"></td>";

// Needed because a std::string cannot be joined with a string_view by "+", nor is a string_view
// turned into a string implicitly in the line lists.
std::string Str(std::string_view text) {
    return std::string(text);
}

bool IsAscii(std::string_view text) {
    // The cast matters where char is signed: a byte such as 0xE9 would be negative there and pass
    // as less than 0x80.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The page's bytes: the code page the workspace writes (Windows-1252 when every character fits, else
// UTF-8), declared in the head so a browser shows the characters as written. `lines[1]` is "<head>".
std::string EncodePage(std::vector<std::string> lines) {
    std::string const text = JoinLines(lines);
    // Text that is not ASCII and comes back from EncodeFileText unchanged has stayed UTF-8. An
    // "é", two bytes in UTF-8 and one in Windows-1252, changes when it is converted, so such a
    // page is declared windows-1252. Pure ASCII reads the same either way and gets windows-1252
    // too.
    bool const utf8 = !IsAscii(text) && EncodeFileText(text) == text;
    std::string const charset = utf8 ? "utf-8" : "windows-1252";
    std::vector<std::string> const meta{
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset + "\">",
        Str(kPolicyMeta)};
    // Goes in right after "<head>", ahead of the title, so the character set is known before any
    // text that depends on it. Both tags are plain ASCII, so adding them cannot upset the choice
    // of character set made above.
    lines.insert(lines.begin() + 2, meta.begin(), meta.end());
    return EncodeFileText(JoinLines(lines));
}

void WritePage(const std::filesystem::path& path, std::vector<std::string> lines) {
    // Pages are rewritten many times a run and can be made again: they are not worth a disk flush each.
    WriteFileAtomically(path, EncodePage(std::move(lines)), Flush::Skip);
}

// The site's reply as the site sent it, as a page of its own in a frame below the transcript. Held in the
// frame's srcdoc, escaped, it cannot reach the report's markup or restyle it; the empty sandbox keeps it from
// running scripts, sending forms, refreshing or navigating the report (to a false log-in page, say).
void AddReplyFrame(std::vector<std::string>& lines, const std::vector<std::string>& reply) {
    if (reply.empty()) {
        return;
    }
    lines.push_back("<iframe sandbox=\"\" width=\"100%\" height=\"600\" srcdoc=\"" +
                    HtmlEscape(kReplyPolicyMeta));
    for (auto const& line : reply) {
        lines.push_back(HtmlEscape(line));
    }
    lines.push_back("\"></iframe>");
}

// A line of the log or of a channel transcript, stamped with the time it was written.
std::string TimedLine(std::string_view time, std::string_view text) {
    return "<p><small><font face=\"Arial\">[" + Str(time) + "] - " + HtmlEscape(text) + "</font></small></p>";
}

// The label is a list of lines because a count label takes two lines where the others take one.
void AddMainDetailRow(std::vector<std::string>& lines, std::vector<std::string> label,
                      std::string value_cell) {
    lines.push_back("  <tr>");
    lines.push_back(Str(kIndentCell));
    lines.insert(lines.end(), label.begin(), label.end());
    lines.push_back(std::move(value_cell));
    lines.push_back("  </tr>");
}

void AddSpacerRow(std::vector<std::string>& lines) {
    lines.insert(lines.end(), {"  <tr>", Str(kIndentCell), "    <td width=\"149\"></td>",
                               "    <td width=\"243\"></td>", "  </tr>"});
}

void AddMainSectionRow(std::vector<std::string>& lines, std::string cell) {
    lines.insert(lines.end(), {"  <tr>", std::move(cell), "  </tr>"});
}

// Every link gets a list of its own, so the item passed in has to be a complete "<li>" element.
void AddMainLinkRow(std::vector<std::string>& lines, std::string item) {
    lines.insert(lines.end(), {"  <tr>", Str(kIndentCell), "    <td width=\"392\" colspan=\"2\"><ul>",
                               std::move(item), "    </ul>", "    </td>", "  </tr>"});
}

} // namespace

// Works in one pass over the input, so the "&" of an entity it writes is not escaped again:
// "a<b&c" becomes "a&lt;b&amp;c". Text must go through it once, since a second call would show the
// entities themselves. Bytes of multi-byte characters pass through unchanged.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string ReportFileName(std::string_view name) {
    // Valid names are kept as they are; the rest of the function deals with the others.
    if (IsValidRecordName(name)) {
        return Str(name);
    }
    std::string safe;
    for (char c : Utf8Prefix(name, kMaxRecordNameBytes)) {
        auto const byte = static_cast<unsigned char>(c);
        // Path separators and control characters, NUL included, become "_", so "a/b" gives "a_b"
        // and stays a single path step. Bytes from 0x80 up are kept, which leaves multi-byte
        // characters whole.
        safe += (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) ? '_' : c;
    }
    // A cut inside a multi-byte character, or many multi-byte characters, can still be too long in bytes.
    while (safe.size() > kMaxRecordNameBytes) {
        // Takes off one character per round instead of cutting at a byte count, which could split
        // a multi-byte character.
        safe = Str(Utf8Prefix(safe, Utf8Length(safe) - 1));
    }
    // An empty name or "." would mean the parent folder itself, and ".." the folder above it.
    if (safe.empty() || safe == "." || safe == "..") {
        safe = "_";
    }
    return safe;
}

std::string ReportWriter::Now() const {
    return clock_.LongTimeText(clock_.Now());
}

std::string ReportWriter::Today() const {
    return clock_.ShortDateText(clock_.Now());
}

// Without a run there is no run folder, and a page would land in the working folder.
void ReportWriter::RequireRun() const {
    if (run_folder_.empty()) {
        throw std::logic_error("report pages written before BeginRun");
    }
}

std::string ReportWriter::MainReportUrl() const {
    return FileUrl(main_report_path_);
}

void ReportWriter::BeginRun(std::string_view application) {
    LocalDateTime const start = clock_.Now();
    application_ = application;
    run_stamp_ = TimestampText(start);
    run_date_ = clock_.ShortDateText(start);
    time_started_ = clock_.LongTimeText(start);
    time_completed_ = time_started_;
    success_count_ = 0;
    failure_count_ = 0;
    stopped_.clear();
    site_responses_.clear();

    auto const app_folder = dirs_.ReportsDir() / ReportFileName(application);
    run_folder_ = app_folder / run_stamp_;
    std::error_code ec;
    std::filesystem::create_directories(run_folder_, ec);

    banner_ref_ = "\"" + Link(dirs_.ImagesDir() / "pxsr.jpg") + "\"";
    background_ref_ = "\"" + Link(dirs_.ImagesDir() / "back.jpg") + "\"";
    main_report_path_ = run_folder_ / "MainReport.htm";
    log_report_path_ = run_folder_ / "LogReport.htm";
    footer_ = Str(msg::kReportFooterLead) + Str(msg::kMainCaption);

    WriteLogReport({});
    WriteMainReport();
}

// Links between the run's pages and to the workspace's images are relative to the run folder, so they keep
// working when the workspace is moved or copied whole (a portable copy on a USB stick). Only the main page's
// own address, which the program opens, is a full file URL.
std::string ReportWriter::Link(const std::filesystem::path& target) const {
    return UrlPathText(target.lexically_relative(run_folder_).generic_string());
}

std::string ReportWriter::BannerLine() const {
    return "<p><img src=" + banner_ref_ + " alt=\".jpg\"" + " WIDTH=\"180\" HEIGHT=\"60\"></p>";
}

std::string ReportWriter::FooterParagraph() const {
    return "<p><small><font face=\"Arial\" color=\"#400080\">" + HtmlEscape(footer_) + "</font></small></p>";
}

// The body's start shared by the site pages and the log page: banner, a title bar, the date, time and
// application, and the way back to the main page.
void ReportWriter::AddHeaderTable(std::vector<std::string>& lines, std::string_view title) const {
    lines.push_back("<body leftmargin=\"0\" bgcolor=\"#FFFFFF\">");
    lines.push_back(BannerLine());
    lines.push_back("<table border=\"0\" cellpadding=\"2\" width=\"581\" cellspacing=\"0\">");
    lines.push_back("  <tr>");
    lines.push_back(
        "    <td width=\"577\" bgcolor=\"#000080\" colspan=\"2\"><p align=\"right\"><font face=\"Arial\" "
        "color=\"#FFFFFF\"><strong>" +
        HtmlEscape(title) + "</strong></font></td>");
    lines.push_back("  </tr>");
    std::pair<std::string_view, std::string> const rows[] = {
        {"Date:", Today()}, {"Time:", Now()}, {"Application:", application_}};
    for (auto const& [label, value] : rows) {
        lines.push_back("  <tr>");
        lines.push_back(Str(kLabelCellLead) + Str(label) + "</small></font></td>");
        lines.push_back(Str(kValueCellLead) + HtmlEscape(value) + Str(kValueCellTail));
        lines.push_back("  </tr>");
    }
    lines.push_back("  <tr>");
    lines.push_back("    <td width=\"577\" colspan=\"2\" bgcolor=\"#000080\"><p align=\"right\"><a href=\"" +
                    Link(main_report_path_) + "\"><font face=\"Arial\" color=\"#FFFFFF\"><strong>&lt;&lt;");
    lines.push_back("Back to Main</strong></font></a></td>");
    lines.push_back("  </tr>");
    lines.push_back("</table>");
}

// Makes the page in memory and writes nothing; the caller owns it, so several pages can be open at
// once, each passed to AddLine and FinishPage. BeginRun must have run, because the header links to
// the main page's path.
ChannelPage ReportWriter::StartPage(std::string_view site, std::string_view channel) const {
    // "<head>" has to stay the second line, since EncodePage inserts its tags by position.
    ChannelPage page{Str(channel),
                     Str(site),
                     {"<html>", "<head>", "<title>" + HtmlEscape(channel) + " </title>", "</head>"}};
    AddHeaderTable(page.lines, page.site + page.channel + " Log:");
    return page;
}

void ReportWriter::AddLine(ChannelPage& page, std::string_view text) const {
    page.lines.push_back(TimedLine(Now(), text));
}

void ReportWriter::FinishPage(ChannelPage page, const std::vector<std::string>& response_lines) {
    RequireRun();
    if (page.channel == "HTTP") {
        AddReplyFrame(page.lines, response_lines);
    }
    page.lines.insert(page.lines.end(), {" ", FooterParagraph(), "</body>", "</html>"});
    auto const path = run_folder_ / (ReportFileName(page.site) + " _" + page.channel + ".htm");
    WritePage(path, std::move(page.lines));

    std::string upper(page.channel);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    site_responses_.push_back({page.site + " " + upper, Link(path)});
    // Not after every page: a page that grows with the run, rewritten per site, made a long run's bookkeeping
    // grow with its length.
    if (std::chrono::steady_clock::now() - main_written_ >= main_page_every_) {
        WriteMainReport();
    }
}

void ReportWriter::BeginChannelPage(std::string_view channel) {
    // There is one page_ for this set of calls, so beginning another page before EndChannelPage
    // drops the lines gathered so far.
    page_ = StartPage(current_site_, channel);
}

void ReportWriter::AddPageLine(std::string_view text) {
    AddLine(page_, text);
}

void ReportWriter::EndChannelPage(std::string_view channel, std::string_view site_name,
                                  const std::vector<std::string>& response_lines) {
    // The page's header names the site it was begun for; its file and list entry the one named here.
    page_.channel = Str(channel);
    page_.site = Str(site_name);
    FinishPage(std::move(page_), response_lines);
    // A moved-from page has unspecified contents; the reset makes sure nothing of it is left for a
    // later AddPageLine.
    page_ = {};
}

// Replaces the log page written by BeginRun. The caller passes the whole log, as the page is built
// anew and not appended to. The main page comes second and picks up the current counts and a new
// completion time.
void ReportWriter::WriteRunReport(const std::vector<std::string>& log) {
    RequireRun();
    WriteLogReport(log);
    WriteMainReport();
}

void ReportWriter::WriteLogReport(const std::vector<std::string>& log) {
    std::vector<std::string> lines{"<html>", "<head>",
                                   "<title>" + HtmlEscape(application_) + " Log File </title>", "</head>"};
    AddHeaderTable(lines, application_ + " Log:");
    for (auto const& line : log) {
        lines.push_back(TimedLine(Now(), line));
    }
    lines.insert(lines.end(), {FooterParagraph(), "</body>", "</html>"});
    WritePage(log_report_path_, std::move(lines));
}

// Written at the start, at the end and, while sites finish, at most every main_page_every_; "Time Completed"
// is the time of the latest write.
void ReportWriter::WriteMainReport() {
    time_completed_ = Now();
    std::vector<std::string> lines{
        "<html>",
        "<head>",
        "<title>Submission Report</title>",
        "</head>",
        "<body topmargin=\"0\" leftmargin=\"0\" background=" + background_ref_ + ">",
        "<blockquote>",
        "  <p><br>",
        "<img src=" + banner_ref_ + " alt=\".jpg\"" + " WIDTH=\"180\" HEIGHT=\"60\"></p>",
        "</blockquote>",
        "<table border=\"0\" cellpadding=\"2\" width=\"550\" cellspacing=\"0\">"};
    AddMainSectionRow(lines,
                      "    <td width=\"546\" bgcolor=\"#000080\" colspan=\"3\"><p align=\"right\"><font "
                      "face=\"Arial\" color=\"#FFFFFF\"><strong>Submission Detail</strong></font></td>");

    auto const label = [](std::string_view text) {
        return std::vector<std::string>{Str(kMainLabelLead) + Str(text) + "</small></font></td>"};
    };
    auto const count_label = [](std::string_view text) {
        return std::vector<std::string>{Str(kMainCountLabelLead),
                                        "<small>" + Str(text) + "</small></font></td>"};
    };
    auto const value = [](std::string_view text) {
        return Str(kMainValueLead) + HtmlEscape(text) + Str(kValueCellTail);
    };
    AddMainDetailRow(lines, label("Date:"),
                     "<td width=\"243\"><small><font face=\"Arial\">" + HtmlEscape(run_date_) +
                         Str(kValueCellTail));
    AddMainDetailRow(lines, label("Time Started:"), value(time_started_));
    AddMainDetailRow(lines, label("Time Completed:"),
                     "     <td width=\"243\"><small><font face=\"Arial\">" + HtmlEscape(time_completed_) +
                         Str(kValueCellTail));
    AddMainDetailRow(lines, label("Application:"), value(application_));
    AddMainDetailRow(lines, count_label("# of Successful Submissions"),
                     value(std::to_string(success_count_)));
    AddMainDetailRow(lines, count_label("# of Failed Submissions"), value(std::to_string(failure_count_)));
    if (!stopped_.empty()) {
        AddMainDetailRow(lines, count_label("Run Stopped"), value(stopped_));
    }
    AddSpacerRow(lines);

    AddMainSectionRow(lines,
                      "    <td width=\"546\" colspan=\"3\" bgcolor=\"#000080\"><p align=\"right\"><font "
                      "face=\"Arial\" color=\"#FFFFFF\"><strong>Submission Log</strong></font></td>");
    AddMainLinkRow(lines, "      <li><a href=\"" + Link(log_report_path_) +
                              "\"><small><font face=\"Arial\" color=\"#0000FF\"><u>View Submission "
                              "Log</u></font></small></a></li>");
    AddSpacerRow(lines);

    AddMainSectionRow(
        lines, "    <td width=\"546\" colspan=\"3\" bgcolor=\"#000080\"><p align=\"right\"><strong><font "
               "face=\"Arial\" color=\"#FFFFFF\">Site Responses:</font></strong></td>");
    for (auto const& response : site_responses_) {
        AddMainLinkRow(lines, "       <li><a href=\"" + response.href +
                                  "\"><font face=\"Arial\" color=\"#0000FF\"><u><small>" +
                                  HtmlEscape(response.caption) + "</small></u></font></a></li>");
    }

    lines.insert(
        lines.end(),
        {"  <tr>", Str(kIndentCell),
         "    <td width=\"392\" colspan=\"2\"><small><font face=\"Arial\" color=\"#400080\"><small>*E-Mail "
         "Note: ",
         "    that a successful e-mail only means that the e-mail was sent. However there are many",
         "    circumstances that can cause the mail not to be delivered which are beyond the control of",
         "    Postrix.</small></font></small>", " ", FooterParagraph(), "</td>", "  </tr>", "</table>",
         "</body>", "</html>"});
    WritePage(main_report_path_, std::move(lines));
    main_written_ = std::chrono::steady_clock::now();
}

} // namespace postrix
