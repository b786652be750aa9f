#include "core/reports/ReportWriter.h"

#include "core/workspace/FileErrors.h"
#include "core/workspace/LineFile.h"

#include "core/FileBytes.h"
#include "support/FixedClock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {
namespace {

using test::FolderEntries;
using test::ReadBytes;

// The search resumes behind the inserted text, so a replacement may contain what it replaces:
// turning "\n" into "\r\n" would otherwise find the same line end again and never finish. The text
// to find must not be empty, since an empty one matches everywhere.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

// Page text in the test's notation: "\n" line ends.
std::string Expected(std::string text) {
    ReplaceAll(text, "\n", "\r\n");
    return text;
}

constexpr std::string_view kHead =
    R"(<meta http-equiv="Content-Type" content="text/html; charset=windows-1252">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; img-src file: data:; style-src 'unsafe-inline'; frame-src about:; base-uri 'none'; form-action 'none'">
)";

const std::string kHttpPage = "<html>\n<head>\n" + std::string(kHead) + R"(<title>HTTP </title>
</head>
<body leftmargin="0" bgcolor="#FFFFFF">
<p><img src="../../../images/pxsr.jpg" alt=".jpg" WIDTH="180" HEIGHT="60"></p>
<table border="0" cellpadding="2" width="581" cellspacing="0">
  <tr>
    <td width="577" bgcolor="#000080" colspan="2"><p align="right"><font face="Arial" color="#FFFFFF"><strong>Archive ExpressHTTP Log:</strong></font></td>
  </tr>
  <tr>
    <td width="287" align="right"><font face="Arial" color="#000080"><small>Date:</small></font></td>
    <td width="290"><small><font face="Arial">05.03.2026</font></small></td>
  </tr>
  <tr>
    <td width="287" align="right"><font face="Arial" color="#000080"><small>Time:</small></font></td>
    <td width="290"><small><font face="Arial">09:07:10</font></small></td>
  </tr>
  <tr>
    <td width="287" align="right"><font face="Arial" color="#000080"><small>Application:</small></font></td>
    <td width="290"><small><font face="Arial">Tool Pro</font></small></td>
  </tr>
  <tr>
    <td width="577" colspan="2" bgcolor="#000080"><p align="right"><a href="MainReport.htm"><font face="Arial" color="#FFFFFF"><strong>&lt;&lt;
Back to Main</strong></font></a></td>
  </tr>
</table>
<p><small><font face="Arial">[09:07:10] - Posting to Archive Express</font></small></p>
<p><small><font face="Arial">[09:07:11] - Post done, reply 200 &amp; 1 line</font></small></p>
<iframe sandbox="" width="100%" height="600" srcdoc="&lt;meta http-equiv=&quot;Content-Security-Policy&quot; content=&quot;default-src &#39;none&#39;; img-src data:; style-src &#39;unsafe-inline&#39;; base-uri &#39;none&#39;; form-action &#39;none&#39;&quot;&gt;
&lt;h1 class=&quot;ok&quot;&gt;Thanks&lt;/h1&gt;
&lt;p&gt;Tom&#39;s &amp;amp; more&lt;/p&gt;
"></iframe>
 
<p><small><font face="Arial" color="#400080">Report created by Postrix 2.24</font></small></p>
</body>
</html>
)";

const std::string kMainPage = "<html>\n<head>\n" + std::string(kHead) + R"(<title>Submission Report</title>
</head>
<body topmargin="0" leftmargin="0" background="../../../images/back.jpg">
<blockquote>
  <p><br>
<img src="../../../images/pxsr.jpg" alt=".jpg" WIDTH="180" HEIGHT="60"></p>
</blockquote>
<table border="0" cellpadding="2" width="550" cellspacing="0">
  <tr>
    <td width="546" bgcolor="#000080" colspan="3"><p align="right"><font face="Arial" color="#FFFFFF"><strong>Submission Detail</strong></font></td>
  </tr>
  <tr>
    <td width="154"></td>
    <td width="149" align="right"><font face="Arial" color="#000080"><small>Date:</small></font></td>
<td width="243"><small><font face="Arial">05.03.2026</font></small></td>
  </tr>
  <tr>
    <td width="154"></td>
    <td width="149" align="right"><font face="Arial" color="#000080"><small>Time Started:</small></font></td>
    <td width="243"><small><font face="Arial">09:07:02</font></small></td>
  </tr>
  <tr>
    <td width="154"></td>
    <td width="149" align="right"><font face="Arial" color="#000080"><small>Time Completed:</small></font></td>
     <td width="243"><small><font face="Arial">09:08:30</font></small></td>
  </tr>
  <tr>
    <td width="154"></td>
    <td width="149" align="right"><font face="Arial" color="#000080"><small>Application:</small></font></td>
    <td width="243"><small><font face="Arial">Tool Pro</font></small></td>
  </tr>
  <tr>
    <td width="154"></td>
    <td width="149" align="right"><font face="Arial" color="#000080">
<small># of Successful Submissions</small></font></td>
    <td width="243"><small><font face="Arial">1</font></small></td>
  </tr>
  <tr>
    <td width="154"></td>
    <td width="149" align="right"><font face="Arial" color="#000080">
<small># of Failed Submissions</small></font></td>
    <td width="243"><small><font face="Arial">1</font></small></td>
  </tr>
  <tr>
    <td width="154"></td>
    <td width="149"></td>
    <td width="243"></td>
  </tr>
  <tr>
    <td width="546" colspan="3" bgcolor="#000080"><p align="right"><font face="Arial" color="#FFFFFF"><strong>Submission Log</strong></font></td>
  </tr>
  <tr>
    <td width="154"></td>
    <td width="392" colspan="2"><ul>
      <li><a href="LogReport.htm"><small><font face="Arial" color="#0000FF"><u>View Submission Log</u></font></small></a></li>
    </ul>
    </td>
  </tr>
  <tr>
    <td width="154"></td>
    <td width="149"></td>
    <td width="243"></td>
  </tr>
  <tr>
    <td width="546" colspan="3" bgcolor="#000080"><p align="right"><strong><font face="Arial" color="#FFFFFF">Site Responses:</font></strong></td>
  </tr>
  <tr>
    <td width="154"></td>
    <td width="392" colspan="2"><ul>
       <li><a href="Archive%20Express%20_HTTP.htm"><font face="Arial" color="#0000FF"><u><small>Archive Express HTTP</small></u></font></a></li>
    </ul>
    </td>
  </tr>
  <tr>
    <td width="154"></td>
    <td width="392" colspan="2"><ul>
       <li><a href="Freeware%20Corner%20_EMAIL.htm"><font face="Arial" color="#0000FF"><u><small>Freeware Corner EMAIL</small></u></font></a></li>
    </ul>
    </td>
  </tr>
  <tr>
    <td width="154"></td>
    <td width="392" colspan="2"><small><font face="Arial" color="#400080"><small>*E-Mail Note: 
    that a successful e-mail only means that the e-mail was sent. However there are many
    circumstances that can cause the mail not to be delivered which are beyond the control of
    Postrix.</small></font></small>
 
<p><small><font face="Arial" color="#400080">Report created by Postrix 2.24</font></small></p>
</td>
  </tr>
</table>
</body>
</html>
)";

// The lines of a written page, for checks on a few of them.
std::vector<std::string> PageLines(const std::filesystem::path& path) {
    // The tests count on lines without their line ends and without an empty entry after the final
    // one, so the last element is "</html>".
    return SplitLines(ReadBytes(path));
}

// Matches a whole line, indent included; a part of a line does not count.
bool HasLine(const std::vector<std::string>& lines, std::string_view line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ReportWriterTest : public ::testing::Test {
protected:
    // The order of these members matters: dirs is built from the root path, and the writer from
    // dirs and the clock, so each must exist before the next.
    test::TempDir root;
    TGWide dirs{root.path()};
    test::FixedClock clock;
    ReportWriter writer{dirs, clock};

    // Moves the clock within the hour. Date and hour keep the fixture's values, and milliseconds
    // fall back to 0 unless given, so an earlier value does not linger.
    void At(int minute, int second, int millisecond = 0) {
        clock.now.minute = minute;
        clock.now.second = second;
        clock.now.millisecond = millisecond;
    }
};

TEST_F(ReportWriterTest, WholeRunOfTwoSitesWritesEveryPage) {
    writer.BeginRun("Tool Pro");
    EXPECT_EQ(writer.RunFolder(), dirs.ReportsDir() / "Tool Pro" / "2026-03-05-09-07-02-05");

    At(7, 10);
    writer.SetCurrentSiteName("Archive Express");
    writer.BeginChannelPage("HTTP");
    writer.AddPageLine("Posting to Archive Express");
    At(7, 11);
    writer.AddPageLine("Post done, reply 200 & 1 line");
    writer.EndChannelPage("HTTP", "Archive Express",
                          {"<h1 class=\"ok\">Thanks</h1>", "<p>Tom's &amp; more</p>"});
    writer.AddSuccess();

    At(8, 0);
    writer.SetCurrentSiteName("Freeware Corner");
    writer.BeginChannelPage("EMAIL");
    writer.AddPageLine("Sending mail to submit@freeware-corner.example");
    writer.AddPageLine("E-mail failed: 550 mailbox unavailable");
    writer.EndChannelPage("EMAIL", "Freeware Corner", {"<p>not shown: only HTTP pages carry a reply</p>"});
    writer.AddFailure();

    At(8, 30);
    writer.WriteRunReport({"Archive Express -> OK", "Freeware Corner -> E-mail error: 550"});

    EXPECT_EQ(FolderEntries(dirs.ReportsDir()), std::vector<std::string>{"Tool Pro"});
    EXPECT_EQ(FolderEntries(writer.RunFolder()),
              (std::vector<std::string>{"Archive Express _HTTP.htm", "Freeware Corner _EMAIL.htm",
                                        "LogReport.htm", "MainReport.htm"}));
    EXPECT_EQ(ReadBytes(writer.RunFolder() / "Archive Express _HTTP.htm"), Expected(kHttpPage));
    EXPECT_EQ(ReadBytes(writer.MainReportPath()), Expected(kMainPage));

    auto const mail = PageLines(writer.RunFolder() / "Freeware Corner _EMAIL.htm");
    EXPECT_EQ(mail[4], "<title>EMAIL </title>");
    EXPECT_TRUE(HasLine(mail, "<p><small><font face=\"Arial\">[09:08:00] - E-mail failed: 550 mailbox "
                              "unavailable</font></small></p>"));
    EXPECT_FALSE(HasLine(mail, "<p>not shown: only HTTP pages carry a reply</p>"));
    EXPECT_EQ(mail[mail.size() - 4], " ");

    auto const log = PageLines(writer.LogReportPath());
    EXPECT_EQ(log[4], "<title>Tool Pro Log File </title>");
    EXPECT_TRUE(HasLine(log,
                        "    <td width=\"577\" bgcolor=\"#000080\" colspan=\"2\"><p align=\"right\"><font "
                        "face=\"Arial\" color=\"#FFFFFF\"><strong>Tool Pro Log:</strong></font></td>"));
    std::vector<std::string> const tail(log.end() - 5, log.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{
                  "<p><small><font face=\"Arial\">[09:08:30] - Archive Express -&gt; OK</font></small></p>",
                  "<p><small><font face=\"Arial\">[09:08:30] - Freeware Corner -&gt; E-mail error: "
                  "550</font></small></p>",
                  "<p><small><font face=\"Arial\" color=\"#400080\">Report created by Postrix "
                  "2.24</font></small></p>",
                  "</body>", "</html>"}));
}

// A crash mid-run still leaves a main page that links the pages finished so far, and a log page behind it.
TEST_F(ReportWriterTest, MainPageLinksFinishedSitePagesWithinItsInterval) {
    // No interval: the main page is rewritten with every site page.
    ReportWriter writer(dirs, clock, std::chrono::milliseconds(0));
    writer.BeginRun("Tool Pro");
    auto const empty = PageLines(writer.MainReportPath());
    EXPECT_TRUE(HasLine(empty, "    <td width=\"243\"><small><font face=\"Arial\">0</font></small></td>"));
    EXPECT_EQ(
        std::count_if(empty.begin(), empty.end(),
                      [](const std::string& line) { return line.find("<li><a href=") != std::string::npos; }),
        1);
    EXPECT_TRUE(std::filesystem::exists(writer.LogReportPath()));

    writer.SetCurrentSiteName("Simtel");
    writer.BeginChannelPage("FTP");
    writer.EndChannelPage("FTP", "Simtel");
    auto const after = ReadBytes(writer.MainReportPath());
    EXPECT_NE(after.find(">Simtel FTP</small>"), std::string::npos);
    EXPECT_NE(after.find("<a href=\"Simtel%20_FTP.htm\">"), std::string::npos);

    // A long interval: the site pages are written at once, the main page only at the run's end.
    ReportWriter seldom(dirs, clock, std::chrono::hours(1));
    seldom.BeginRun("Tool Pro");
    seldom.SetCurrentSiteName("Simtel");
    seldom.BeginChannelPage("HTTP");
    seldom.EndChannelPage("HTTP", "Simtel");
    // No reply, no frame for it.
    EXPECT_EQ(ReadBytes(seldom.RunFolder() / "Simtel _HTTP.htm").find("<iframe"), std::string::npos);
    EXPECT_EQ(ReadBytes(seldom.MainReportPath()).find(">Simtel HTTP</small>"), std::string::npos);
    seldom.SetStopped("Unable to write to x: No space left on device");
    seldom.WriteRunReport({});
    auto const end = ReadBytes(seldom.MainReportPath());
    EXPECT_NE(end.find(">Simtel HTTP</small>"), std::string::npos);
    EXPECT_NE(end.find("Run Stopped"), std::string::npos);
    EXPECT_NE(end.find("No space left on device"), std::string::npos);
}

TEST_F(ReportWriterTest, EachRunGetsItsOwnStampedFolder) {
    struct Case {
        int second, millisecond;
        std::string_view stamp;
    };
    // One case for each width of the last part: 7 is padded to "07", while 45 and 123 stay as they
    // are. Padding to three digits or cutting to two would break a case.
    constexpr Case cases[] = {
        {9, 7, "2026-03-05-09-07-09-07"},
        {9, 45, "2026-03-05-09-07-09-45"},
        {9, 123, "2026-03-05-09-07-09-123"},
    };
    for (auto const& c : cases) {
        At(7, c.second, c.millisecond);
        // The same writer is used again without WriteRunReport in between; beginning a run is
        // enough to switch it to a new folder.
        writer.BeginRun("Tool Pro");
        EXPECT_EQ(writer.RunStamp(), c.stamp);
        EXPECT_TRUE(std::filesystem::exists(dirs.ReportsDir() / "Tool Pro" / c.stamp / "MainReport.htm"));
    }
    // The earlier runs stay next to the new one.
    EXPECT_EQ(FolderEntries(dirs.ReportsDir() / "Tool Pro"),
              (std::vector<std::string>{"2026-03-05-09-07-09-07", "2026-03-05-09-07-09-123",
                                        "2026-03-05-09-07-09-45"}));
}

TEST_F(ReportWriterTest, OutsideTextCannotRunScriptsOrLeaveTheReportsFolder) {
    writer.BeginRun("../../outside");
    auto const app_folder = dirs.ReportsDir() / ".._.._outside";
    EXPECT_EQ(writer.RunFolder().parent_path(), app_folder);

    std::string const hostile = "<script>alert(1)</script>";
    // A reply that tries to end the frame it is shown in and go on as the report's own markup.
    std::string const breakout = "\"></iframe><script>alert(2)</script><iframe srcdoc=\"";
    writer.SetCurrentSiteName("../Evil<b>");
    writer.BeginChannelPage("HTTP");
    writer.AddPageLine("Reply: " + hostile);
    writer.EndChannelPage("HTTP", "../Evil<b>", {hostile, breakout});
    writer.WriteRunReport({"Log " + hostile});

    EXPECT_EQ(FolderEntries(root.path()), std::vector<std::string>{"reports"});
    EXPECT_EQ(FolderEntries(dirs.ReportsDir()), std::vector<std::string>{".._.._outside"});
    auto const page_path = writer.RunFolder() / ".._Evil<b> _HTTP.htm";
    ASSERT_TRUE(std::filesystem::exists(page_path));

    // The reply is kept as the site sent it, as the text of its one frame, behind a policy in the head that
    // forbids scripts.
    auto const page = PageLines(page_path);
    EXPECT_EQ(page[3].rfind("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';", 0),
              0u);
    EXPECT_TRUE(HasLine(page, "&lt;script&gt;alert(1)&lt;/script&gt;"));
    EXPECT_TRUE(HasLine(page, "&quot;&gt;&lt;/iframe&gt;&lt;script&gt;alert(2)&lt;/script&gt;&lt;iframe "
                              "srcdoc=&quot;"));
    EXPECT_FALSE(HasLine(page, hostile));
    EXPECT_TRUE(HasLine(page, "<p><small><font face=\"Arial\">[09:07:02] - Reply: &lt;script&gt;alert(1)&lt;/"
                              "script&gt;</font></small></p>"));
    std::string const page_text = ReadBytes(page_path);
    EXPECT_NE(page_text.find("<strong>../Evil&lt;b&gt;HTTP Log:</strong>"), std::string::npos);
    EXPECT_NE(page_text.find("<font face=\"Arial\">../../outside</font>"), std::string::npos);

    // One frame, sandboxed, and one end of it.
    std::vector<std::string> frame_lines;
    std::copy_if(page.begin(), page.end(), std::back_inserter(frame_lines),
                 [](const std::string& line) { return line.find("iframe") != std::string::npos; });
    ASSERT_EQ(frame_lines.size(), 3u);
    EXPECT_EQ(frame_lines[0].rfind("<iframe sandbox=\"\" ", 0), 0u);
    EXPECT_EQ(frame_lines[2], "\"></iframe>");
    for (auto const& path : {page_path, writer.MainReportPath(), writer.LogReportPath()}) {
        std::string const text = ReadBytes(path);
        EXPECT_EQ(text.find("<script"), std::string::npos) << path;
        EXPECT_NE(text.find("Content-Security-Policy"), std::string::npos) << path;
    }
    EXPECT_NE(ReadBytes(writer.MainReportPath()).find("<small>../Evil&lt;b&gt; HTTP</small>"),
              std::string::npos);
}

// Attribute values and text alike: a name cannot close a quote or open a tag.
TEST(HtmlEscape, TurnsMarkupCharactersIntoEntities) {
    // The ampersand has to be handled without touching entities already made: a second pass would
    // turn &quot; into &amp;quot;.
    EXPECT_EQ(HtmlEscape("Tom's \"<Tool>\" & more"), "Tom&#39;s &quot;&lt;Tool&gt;&quot; &amp; more");
}

TEST(ReportFileName, KeepsUsableNamesAndMendsTheRest) {
    struct Case {
        std::string name, file;
    };
    // The empty name and the names "." and ".." would not give a usable file of their own and
    // become "_", while "..." passes. Slashes, backslashes and control characters are replaced one
    // for one, so "a/b\c" gives "a_b_c". Length is limited to 200 bytes: 300 letters keep 200, and
    // 150 characters of two bytes keep 100.
    Case const cases[] = {
        {"Simtel", "Simtel"},
        {"...", "..."},
        {"..", "_"},
        {".", "_"},
        {"", "_"},
        {"a/b\\c", "a_b_c"},
        {"tab\there", "tab_here"},
        {std::string(300, 'x'), std::string(200, 'x')},
        // 150 two-byte characters: cut at a character boundary within the byte limit.
        {[] {
             std::string s;
             for (int i = 0; i < 150; ++i) {
                 s += "\xC3\xA9";
             }
             return s;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 100; ++i) {
                 s += "\xC3\xA9";
             }
             return s;
         }()},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(ReportFileName(c.name), c.file) << c.name;
    }
}

// Pages are in the workspace's code page and say which one, so a browser shows the names as typed.
TEST_F(ReportWriterTest, PagesDeclareTheirCodePage) {
    struct Case {
        std::string application, charset, shown_bytes;
    };
    // The first name fits windows-1252, where é is the single byte E9 instead of the UTF-8 pair C3
    // A9. The arrow in the second has no place in that code page, so the page goes out as UTF-8
    // with its bytes unchanged. The declared charset must follow the same choice.
    Case const cases[] = {
        {"Outil \xC3\xA9t\xC3\xA9", "windows-1252", "Outil \xE9t\xE9"},
        {"Tool \xE2\x86\x92 Pro", "utf-8", "Tool \xE2\x86\x92 Pro"},
    };
    for (auto const& c : cases) {
        writer.BeginRun(c.application);
        auto const bytes = ReadBytes(writer.MainReportPath());
        EXPECT_NE(bytes.find("charset=" + c.charset + "\">"), std::string::npos) << c.application;
        EXPECT_NE(bytes.find("<font face=\"Arial\">" + c.shown_bytes + "</font>"), std::string::npos);
    }
}

TEST_F(ReportWriterTest, APageThatCannotBeWrittenIsReported) {
    // With a plain file at this path the folder for the run cannot be made, which forces the
    // failure without changing permissions.
    test::WriteBytes(dirs.ReportsDir(), "a file where the folder belongs");
    EXPECT_THROW(writer.BeginRun("Tool Pro"), WriteError);
}

// Pages handed over before a run began have no folder to go to, and are refused rather than written to
// the working folder.
TEST_F(ReportWriterTest, PagesBeforeTheRunAreRefused) {
    writer.SetCurrentSiteName("Simtel");
    // Collecting a page needs no folder and is accepted; the refusal comes at EndChannelPage,
    // where the page would be written.
    writer.BeginChannelPage("FTP");
    EXPECT_THROW(writer.EndChannelPage("FTP", "Simtel"), std::logic_error);
    EXPECT_THROW(writer.WriteRunReport({}), std::logic_error);
}

} // namespace
} // namespace postrix
