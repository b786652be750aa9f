// The pre-flight check on a real workspace in a temporary folder: sites saved as the Site Builder saves
// them, the application's file on disk, and its download addresses answered by a loopback HTTP server.
#include "core/submit/Preflight.h"

#include "core/net/CurlHttpClient.h"
#include "core/sites/SiteLibrary.h"

#include "core/FileBytes.h"
#include "core/net/LoopbackHttpServer.h"
#include "support/TempDir.h"
#include "support/TlsServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace postrix {
namespace {

using namespace std::chrono_literals;

// The fixture writes a local file of this many bytes and records the same number, and the file
// server announces it. The expected messages spell 299, 300, 301 and 305 out as text, so a new
// value here means changing those literals too.
constexpr std::size_t kFileSize = 300;

// A file server by path: HEAD and GET answered as real servers differ in answering them.
std::string Answer(const std::string& request) {
    bool const head = request.rfind("HEAD ", 0) == 0;
    // The line breaks on both sides make this match a whole header line asking for the first byte
    // alone. A request for some other range does not count as ranged and gets 400 from the range
    // paths.
    bool const ranged = request.find("\r\nRange: bytes=0-0\r\n") != std::string::npos;
    // Takes what lies between the first space and " HTTP/". In "HEAD /head.zip HTTP/1.1" the space
    // is at 4 and " HTTP/" at 14, so 14 - 4 - 1 = 9 characters from position 5 give "/head.zip".
    std::string const path =
        request.substr(request.find(' ') + 1, request.find(" HTTP/") - request.find(' ') - 1);
    // The headers passed in must each end in a line break of their own, because the Connection
    // header and the blank line that closes the head are added straight after them.
    auto reply = [](std::string status, std::string headers, std::string body = {}) {
        return "HTTP/1.1 " + status + "\r\n" + headers + "Connection: close\r\n\r\n" + body;
    };
    std::string const whole = "Content-Length: " + std::to_string(kFileSize) + "\r\n";
    // Makes a server that refuses HEAD and tells the file's size only in the total after the slash
    // of Content-Range. The Content-Length here is 1, the length of the part sent, so a probe that
    // read it as the file's size would report a mismatch. A plain GET gets 400, which makes a
    // probe that leaves out the range fail the test.
    auto refused_head_then_range = [&](std::size_t total) {
        if (head) {
            return reply("405 Method Not Allowed", "Content-Length: 0\r\n");
        }
        if (!ranged) {
            return reply("400 Bad Request", "Content-Length: 0\r\n");
        }
        return reply("206 Partial Content",
                     "Content-Range: bytes 0-0/" + std::to_string(total) + "\r\nContent-Length: 1\r\n", "P");
    };
    // A HEAD reply carries the length of the body it leaves out, so the body is sent for GET only.
    if (path == "/head.zip") {
        return reply("200 OK", whole, head ? "" : std::string(kFileSize, 'x'));
    }
    if (path == "/range.zip") {
        return refused_head_then_range(kFileSize);
    }
    if (path == "/range-wrong.zip") {
        return refused_head_then_range(kFileSize + 5);
    }
    if (path == "/ignores-range.zip") {
        // HEAD refused, and the GET answered with the whole file: the probe stops after the head.
        return head ? reply("501 Not Implemented", "Content-Length: 0\r\n")
                    : reply("200 OK", whole, std::string(kFileSize, 'x'));
    }
    // Following the redirect costs a second request, to /head.zip, which is why the address table
    // counts two for this path.
    if (path == "/moved.zip") {
        return reply("302 Found", "Location: /head.zip\r\nContent-Length: 0\r\n");
    }
    // Announces 301 bytes and sends no body, which is a proper answer to HEAD only; the probe is
    // expected to settle this path with that one request.
    if (path == "/wrong.zip") {
        return reply("200 OK", "Content-Length: " + std::to_string(kFileSize + 1) + "\r\n");
    }
    // /missing.zip and /gone.zip have no branch of their own and rely on ending up here.
    return reply("404 Not Found", "Content-Length: 0\r\n");
}

// A site that gives the check nothing to report as it stands: both kinds of submission have a
// script and a URL, and the variables used are ones the fixture fills. Tests break one thing at a
// time from here.
SiteDefinition HttpSite(std::string name) {
    SiteDefinition s;
    s.name = std::move(name);
    s.USE_HTTP_POST = true;
    s.HTTP_NEW_SCRIPT_URL = "http://127.0.0.1:9/new";
    s.HTTP_UPDATE_SCRIPT_URL = "http://127.0.0.1:9/update";
    s.script(ScriptKind::HTTP_NEW) = "name=%APPNAME%&ver=%APPVERSION%";
    s.script(ScriptKind::HTTP_UPDATE) = "name=%APPNAME%";
    return s;
}

// Only the script for new submissions is set, so a row posting an update to this site would find
// no mail script.
SiteDefinition MailSite(std::string name) {
    SiteDefinition s;
    s.name = std::move(name);
    s.USE_EMAIL = true;
    s.EMAIL_TONAME = "submit@site.example";
    s.EMAIL_SUBJECT = "New: %APPNAME%";
    s.script(ScriptKind::EMAIL_NEW) = "Program: %APPNAME%\r\nBy: %CONTNAME%";
    return s;
}

// The remote path ends in a slash because the uploaded file's name is joined straight to it:
// "/incoming/" and "tool20.exe" make "/incoming/tool20.exe".
SiteDefinition FtpSite(std::string name) {
    SiteDefinition s;
    s.name = std::move(name);
    s.USE_FTP_UPLOAD = true;
    s.FTP_SERVER = "ftp.site.example";
    s.LOGIN_NAME = "anonymous";
    s.LOGIN_PASSWORD = "%CONTEMAIL%";
    s.REMOTE_PATH = "/incoming/";
    s.FTP_FILENAME = "%8PLUS3%.txt";
    s.script(ScriptKind::FTP_NEW) = "%APPNAME% %APPVERSION%";
    return s;
}

class PreflightTest : public testing::Test {
protected:
    PreflightTest() {
        gwide_.CreateDirectories();
        std::filesystem::path const file = root_.path() / "tool20.exe";
        test::WriteBytes(file, std::string(kFileSize, 'x'));
        AppRecord& a = input_.app;
        input_.app_name = "Tool";
        // The company's name is held both in the application's record and in the run's input;
        // setting them together keeps the two equal.
        a.company = input_.company_name = "Harbor Light";
        a.filename = "tool20.exe";
        a.char8name = "TOOL20";
        a.version = "2.0";
        // The platform decides which size field is compared with the local file: this one selects
        // bytesize32, while "Windows 3.1" selects bytesize16.
        a.platforms = "Windows 95/98";
        a.status = "Shareware";
        a.diststatus = "Author";
        a.bytesize32 = std::to_string(kFileSize);
        a.localpath = file.string();
        a.shortdesc = "Renames photos";
        input_.company.conname = "Dana Reyes";
        input_.company.conmail = "dana@harbor.example";
        input_.settings.SMTP = "mail.harbor.example:25";
        input_.settings.EMAIL = "dana@harbor.example";
        input_.settings.NAME = "Dana Reyes";
    }

    // Saves the site as the Site Builder does and gives the application a row to post to it.
    SiteSelection& AddRow(const SiteDefinition& site) {
        store_.SaveSite(site);
        SiteSelection row;
        row.Site = site.name;
        row.Category1 = row.Category2 = "N/A";
        input_.rows.push_back(row);
        return input_.rows.back();
    }

    // The limit is in seconds. Five leaves the loopback servers ample time; the time-out test
    // passes 1 to stay below its server's delay.
    PreflightReport Check(long timeout = 5) {
        PreflightOptions options;
        options.url_timeout_seconds = timeout;
        return RunPreflight(gwide_, input_, http_, options);
    }

    test::TempDir root_;
    TGWide gwide_{root_.path()};
    SiteLibrary store_{gwide_};
    RunInput input_;
    CurlHttpClient http_;
};

TEST_F(PreflightTest, ARunThatWouldGoThroughHasNoProblemAndChecksOnlyTheRowsItWouldPost) {
    AddRow(HttpSite("Alpha"));
    // A one-line long description ends with its line end, as a line file stores it: the subject drops it.
    input_.app.longdesc = {"Renames photos."};
    SiteDefinition mail = MailSite("Bravo");
    mail.EMAIL_SUBJECT = "New: %APPLONGDESC%";
    AddRow(mail);
    SiteDefinition ftp = FtpSite("Charlie");
    ftp.LOGIN_PASSWORD = "s3%cr%et"; // no variable: a secret goes out as written
    AddRow(ftp);
    AddRow(HttpSite("Delta")).Post = PostMark::PassedOver;
    SiteDefinition freeware = HttpSite("Echo");
    freeware.SITE_TYPE = 1; // takes no shareware: the run passes the row over
    AddRow(freeware);
    SiteDefinition simtel = HttpSite("Simtel");
    AddRow(simtel); // no Simtel password: passed over too

    PreflightReport const report = Check();
    EXPECT_EQ(report.problems, std::vector<PreflightProblem>{});
    EXPECT_EQ(report.checked_sites, (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
    EXPECT_TRUE(report.Clean());
}

struct SiteCase {
    const char* name;
    // Gets both the site and the run's input, because a fault may lie in the site's definition, in
    // the application's data, or in a variable that carries one into the other.
    std::function<void(SiteDefinition&, RunInput&)> change;
    std::string problem; // the start of the one problem
    std::string where;
};

TEST_F(PreflightTest, EachProblemOfASiteIsReportedOnItsRowWithWhereToFixIt) {
    std::vector<SiteCase> const cases = {
        {"script that does not expand",
         [](SiteDefinition& s, RunInput&) { s.script(ScriptKind::HTTP_NEW) = "name=%NOSUCHNAME%"; },
         "The HTTP script for new submissions does not expand: Script Error! -> [NOSUCHNAME]",
         "Site Builder > HTTP Post: New Script"},
        {"no script for the row's kind",
         [](SiteDefinition& s, RunInput&) { s.script(ScriptKind::HTTP_NEW).clear(); },
         "There is no HTTP script for new submissions", "Site Builder > HTTP Post: New Script"},
        {"line break into the post URL",
         [](SiteDefinition& s, RunInput& in) {
             s.HTTP_NEW_SCRIPT_URL = "http://127.0.0.1:9/%APPSHORTDESC%";
             in.app.shortdesc = "two\r\nlines";
         },
         "The HTTP post URL holds a line break", "Site Builder > HTTP Post: Post URL"},
        {"post URL that is no web address",
         [](SiteDefinition& s, RunInput&) { s.HTTP_NEW_SCRIPT_URL = "ftp://site.example/post"; },
         "The HTTP post URL \"ftp://site.example/post\" is not a web address",
         "Site Builder > HTTP Post: Post URL"},
        {"empty variable",
         [](SiteDefinition& s, RunInput&) { s.script(ScriptKind::HTTP_NEW) = "fax=%CONTFAX%"; },
         "%CONTFAX% (Contact Fax) is empty", "App Info > Company Information: Contact Fax"},
        {"empty download address variable",
         [](SiteDefinition& s, RunInput&) { s.script(ScriptKind::HTTP_NEW) = "dl=%APP32DL1%"; },
         "%APP32DL1% (32 Bit Application Download URL #1) is empty",
         "App Info > Locations: 32 Bit Application Download URL #1"},
        {"category not set", [](SiteDefinition&, RunInput& in) { in.rows.front().Category2 = "NOT SET!"; },
         "A category is not set", "Sites: Category"},
        {"bad e-mail recipient",
         [](SiteDefinition& s, RunInput&) {
             s = MailSite("Site");
             s.EMAIL_TONAME = "submit at site.example";
         },
         "The recipient \"submit at site.example\" is not an e-mail address", "Site Builder > E-mail: To"},
        {"update mailed to the New recipient, with no update script",
         [](SiteDefinition& s, RunInput& in) {
             s = MailSite("Site");
             in.rows.front().Submit = Submission::Update;
         },
         "There is no e-mail script for updates", "Site Builder > E-mail: Update Script"},
        {"line break into the subject",
         [](SiteDefinition& s, RunInput& in) {
             s = MailSite("Site");
             s.EMAIL_SUBJECT = "New: %APPSHORTDESC%";
             in.app.shortdesc = "two\nlines";
         },
         "The e-mail subject holds a line break", "Site Builder > E-mail: Subject"},
        {"second line of the long description into the subject",
         [](SiteDefinition& s, RunInput& in) {
             s = MailSite("Site");
             s.EMAIL_SUBJECT = "New: %APPLONGDESC%";
             in.app.longdesc = {"Renames photos.", "Undo included."};
         },
         "The e-mail subject holds a line break", "Site Builder > E-mail: Subject"},
        {"subject that does not expand",
         [](SiteDefinition& s, RunInput&) {
             s = MailSite("Site");
             s.EMAIL_SUBJECT = "New: %APPNAME";
         },
         "The e-mail subject does not expand", "Site Builder > E-mail: Subject"},
        {"copy to a contact without a usable address",
         [](SiteDefinition& s, RunInput& in) {
             s = MailSite("Site");
             s.EMAIL_SEND_COPY = true;
             in.company.conmail = "dana";
             in.company.conname = "Dana";
         },
         "The copy goes to the contact's address \"dana\"", "App Info > Company Information: Contact E-Mail"},
        {"bad FTP host",
         [](SiteDefinition& s, RunInput&) {
             s = FtpSite("Site");
             s.FTP_SERVER = "ftp.site.example/incoming";
         },
         "The FTP server \"ftp.site.example/incoming\" is not a host name",
         "Site Builder > FTP Upload: FTP Server"},
        {"line break into the remote path",
         [](SiteDefinition& s, RunInput& in) {
             s = FtpSite("Site");
             s.REMOTE_PATH = "/in/%APPSHORTDESC%/";
             in.app.shortdesc = "a\nb";
         },
         "The FTP remote path holds a line break", "Site Builder > FTP Upload: Remote Path"},
        {"line break into the uploaded file's name",
         [](SiteDefinition& s, RunInput& in) {
             s = FtpSite("Site");
             in.app.filename = "tool\r\nDELE x.zip";
         },
         "The uploaded file's name \"/incoming/tool\\r\\nDELE x.zip\" holds a line break",
         "App Info > General: Application Archive Filename"},
        {"added text file that does not expand",
         [](SiteDefinition& s, RunInput&) {
             s = FtpSite("Site");
             s.script(ScriptKind::FTP_NEW) = "%APPNAME% %VERSION%";
         },
         "The added text file does not expand: Script Error! -> [VERSION]",
         "Site Builder > FTP Upload: Text File Contents"},
    };
    RunInput const clean = input_;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        input_ = clean;
        SiteDefinition site = HttpSite("Site");
        input_.rows.clear();
        AddRow(site); // the row first, so a case may change it
        c.change(site, input_);
        store_.SaveSite(site);

        PreflightReport const report = Check();
        ASSERT_EQ(report.problems.size(), 1u) << report.problems.front().problem;
        EXPECT_EQ(report.problems[0].site, "Site");
        EXPECT_EQ(report.problems[0].problem.substr(0, c.problem.size()), c.problem);
        EXPECT_EQ(report.problems[0].where, c.where);
        EXPECT_EQ(report.FailingSites(), std::vector<std::string>{"Site"});
    }
}

struct WarningCase {
    const char* name;
    std::function<void(SiteDefinition&, RunInput&)> change;
    std::vector<PreflightProblem> warnings; // all the report holds
};

TEST_F(PreflightTest, AnUploadThatGoesElsewhereOrWithoutItsTextIsAWarningThatFailsNoSite) {
    auto const warning = [](std::string problem, std::string where) {
        return PreflightProblem{"Site", std::move(problem), std::move(where), PreflightSeverity::Warning};
    };
    PreflightProblem const no_name =
        warning("The FTP script is set but the text file has no name: no text file is sent",
                "Site Builder > FTP Upload: Filename");
    std::vector<WarningCase> const cases = {
        {"path ending in a slash", [](SiteDefinition&, RunInput&) {}, {}},
        {"path without its final slash",
         [](SiteDefinition& s, RunInput& in) {
             s.REMOTE_PATH = "/incoming";
             in.app.localpath =
                 (std::filesystem::path(in.app.localpath).parent_path() / "ziptool.zip").string();
         },
         {warning("Remote path \"/incoming\" does not end in \"/\": the archive goes to "
                  "\"/incomingziptool.zip\"",
                  "Site Builder > FTP Upload: Remote Path")}},
        {"the server's own folder", [](SiteDefinition& s, RunInput&) { s.REMOTE_PATH.clear(); }, {}},
        {"template whose value ends in a slash",
         [](SiteDefinition& s, RunInput& in) {
             s.REMOTE_PATH = "%APPURL%";
             in.app.appurl = "/pub/tools/";
         },
         {}},
        {"template whose value does not",
         [](SiteDefinition& s, RunInput& in) {
             s.REMOTE_PATH = "/pub/%APPURL%";
             in.app.appurl = "tools";
         },
         {warning("Remote path \"/pub/tools\" does not end in \"/\": the archive goes to "
                  "\"/pub/toolstool20.exe\"",
                  "Site Builder > FTP Upload: Remote Path")}},
        {"script set, name empty", [](SiteDefinition& s, RunInput&) { s.FTP_FILENAME.clear(); }, {no_name}},
        {"script set, name a variable that is empty",
         [](SiteDefinition& s, RunInput& in) {
             s.FTP_FILENAME = "%APPURL%";
             in.app.appurl.clear();
         },
         {no_name,
          {"Site", "%APPURL% (Application Information URL) is empty",
           "App Info > Locations: Application Information URL"}}},
        {"no script, name empty",
         [](SiteDefinition& s, RunInput&) {
             s.FTP_FILENAME.clear();
             s.script(ScriptKind::FTP_NEW) = "\r\n  ";
         },
         {}},
        {"no script, name set",
         [](SiteDefinition& s, RunInput&) { s.script(ScriptKind::FTP_NEW).clear(); },
         {}},
    };
    RunInput const clean = input_;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        input_ = clean;
        input_.rows.clear();
        SiteDefinition site = FtpSite("Site");
        AddRow(site);
        c.change(site, input_);
        store_.SaveSite(site);
        if (!std::filesystem::exists(input_.app.localpath)) {
            test::WriteBytes(input_.app.localpath, std::string(kFileSize, 'x'));
        }

        PreflightReport const report = Check();
        EXPECT_EQ(report.problems, c.warnings);
        std::size_t const warnings = std::count_if(c.warnings.begin(), c.warnings.end(), [](auto const& p) {
            return p.severity == PreflightSeverity::Warning;
        });
        EXPECT_EQ(report.WarningCount(), warnings);
        EXPECT_EQ(report.ErrorCount(), c.warnings.size() - warnings);
        EXPECT_EQ(report.Passed(), report.ErrorCount() == 0);
        if (report.ErrorCount() == 0) {
            EXPECT_EQ(report.FailingSites(), std::vector<std::string>{}) << "a warning fails no site";
        }
    }
}

TEST_F(PreflightTest, MailSettingsAreCheckedOnceWhenARowMails) {
    // Both mail settings are broken from the start, yet the first check must pass, because its
    // only row posts over HTTP.
    input_.settings.SMTP = "smtp server";
    input_.settings.EMAIL = "dana@";
    AddRow(HttpSite("Alpha"));
    EXPECT_TRUE(Check().Clean()) << "no row mails";

    AddRow(MailSite("Bravo"));
    AddRow(MailSite("Charlie"));
    PreflightReport const report = Check();
    // Two mail rows and two bad settings give two problems, not four: the settings are checked
    // once for the run.
    ASSERT_EQ(report.problems.size(), 2u);
    // An empty site name marks a problem that belongs to the run or the application and not to one
    // site, which is also why FailingSites leaves it out.
    EXPECT_EQ(report.problems[0],
              (PreflightProblem{"", "The SMTP server \"smtp server\" is not a host name (host or host:port)",
                                "Settings: SMTP Server"}));
    EXPECT_EQ(report.problems[1].where, "Settings: Email Address");
    EXPECT_TRUE(report.FailingSites().empty()) << "the settings fail no site of their own";
}

struct FileCase {
    const char* name;
    std::function<void(AppRecord&)> change;
    // Compared as a prefix, like the site cases, so the missing-file case can stop before the
    // path, which differs from run to run.
    std::string problem; // empty: none
    std::string where;
};

TEST_F(PreflightTest, TheLocalFileMustExistAndMatchTheRecordsSize) {
    std::vector<FileCase> const cases = {
        {"matching", [](AppRecord&) {}, "", ""},
        {"missing file", [](AppRecord& a) { a.localpath += ".gone"; }, "The application's file \"",
         "App Info > Locations: Full Local Path to File Archive"},
        {"no path", [](AppRecord& a) { a.localpath.clear(); }, "The application's local file is not set",
         "App Info > Locations: Full Local Path to File Archive"},
        {"wrong size", [](AppRecord& a) { a.bytesize32 = "301"; },
         "The 32 Bit File Size says 301 bytes; the local file has 300 bytes",
         "App Info > General: 32 Bit File Size"},
        {"not a number", [](AppRecord& a) { a.bytesize32 = "300 KB"; },
         "The 32 Bit File Size \"300 KB\" is not a number of bytes", "App Info > General: 32 Bit File Size"},
        {"16-bit program",
         [](AppRecord& a) {
             a.platforms = "Windows 3.1";
             // The 32-bit size is made wrong too. That still only one problem comes back, about
             // 299 bytes, shows that a 16-bit program is judged by bytesize16 alone.
             a.bytesize32 = "1";
             a.bytesize16 = "299";
         },
         "The 16 Bit File Size says 299 bytes", "App Info > General: 16 Bit File Size"},
        {"size left empty", [](AppRecord& a) { a.bytesize32.clear(); }, "", ""},
    };
    RunInput const clean = input_;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        input_ = clean;
        c.change(input_.app);
        PreflightReport const report = Check();
        if (c.problem.empty()) {
            EXPECT_TRUE(report.problems.empty()) << report.problems.front().problem;
            // Cases that expect nothing stop here, since the lines below read the first problem.
            continue;
        }
        ASSERT_EQ(report.problems.size(), 1u);
        EXPECT_EQ(report.problems[0].site, "");
        EXPECT_EQ(report.problems[0].problem.substr(0, c.problem.size()), c.problem);
        EXPECT_EQ(report.problems[0].where, c.where);
    }
}

struct AddressCase {
    std::string path;
    std::string problem; // the text after the address; empty: none
    // How many requests this one check may cause: 1 when HEAD settles it, 2 when a range request
    // or a redirect has to follow.
    std::size_t requests;
};

TEST_F(PreflightTest, DownloadAddressesAnswerWithTheLocalFilesSize) {
    test::LoopbackHttpServer server(Answer);
    std::vector<AddressCase> const cases = {
        {"/head.zip", "", 1},
        {"/range.zip", "", 2},
        {"/ignores-range.zip", "", 2},
        {"/moved.zip", "", 2},
        {"/missing.zip", " answers with status 404", 1},
        {"/wrong.zip", " serves 301 bytes; the local file has 300 bytes", 1},
        {"/range-wrong.zip", " serves 305 bytes; the local file has 300 bytes", 2},
    };
    // Two rows, so that an address probed once for each row would double the request counts below.
    AddRow(HttpSite("Alpha"));
    AddRow(HttpSite("Bravo"));
    // The server's list of requests grows over all cases, so a case's own count is the difference
    // from the last total: after /head.zip it is 1, after /range.zip 3, and 3 - 1 = 2.
    std::size_t before = 0;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        std::string const url = server.Url(c.path);
        input_.app.dl2_32 = url;
        PreflightReport const report = Check();
        if (c.problem.empty()) {
            EXPECT_TRUE(report.problems.empty()) << report.problems.front().problem;
        } else {
            ASSERT_EQ(report.problems.size(), 1u);
            EXPECT_EQ(report.problems[0], (PreflightProblem{"", url + c.problem,
                                                            "App Info > Locations: 32 Bit Download URL #2"}));
        }
        // Once for the application, however many rows use it.
        auto const requests = server.Requests();
        EXPECT_EQ(requests.size() - before, c.requests);
        before = requests.size();
    }
    auto const requests = server.Requests();
    // Index 2 depends on the order of the cases: 0 is the HEAD for /head.zip, 1 the refused HEAD
    // for /range.zip, and 2 the ranged GET that follows it.
    EXPECT_EQ(requests[2].rfind("GET /range.zip ", 0), 0u);
    EXPECT_NE(requests[2].find("\r\nRange: bytes=0-0\r\n"), std::string::npos);
}

TEST_F(PreflightTest, OtherAddressesAreJudgedWithoutTheLocalFilesSize) {
    test::LoopbackHttpServer server(Answer);
    // This path announces 301 bytes, which would be a problem for a 32-bit address; here it must
    // pass, as only the answer counts.
    input_.app.dl1_16 = server.Url("/wrong.zip");        // the 16-bit build is another file
    input_.app.dl3_32 = "ftp://mirror.example/tool.zip"; // not probed over HTTP
    input_.app.dl4_32 = "www.harbor.example/tool.zip";
    input_.app.dl1_32 = server.Url("/gone.zip");
    PreflightReport const report = Check();
    // The first address is set last but reported first: the problems follow the order of the
    // fields. The 16-bit and the FTP address add none.
    ASSERT_EQ(report.problems.size(), 2u);
    EXPECT_EQ(report.problems[0].where, "App Info > Locations: 32 Bit Download URL #1");
    EXPECT_EQ(
        report.problems[1],
        (PreflightProblem{"", "\"www.harbor.example/tool.zip\" is not a web address (http:// or https://)",
                          "App Info > Locations: 32 Bit Download URL #4"}));
}

TEST_F(PreflightTest, AnHttpsAddressIsVerifiedWithTheUsersCaFile) {
    test::TlsServer server(root_ / "https", "https");
    // The size equals the local file's, so once the certificate is accepted nothing else is left
    // to report.
    test::WriteBytes(server.Out() / "tool.zip", std::string(kFileSize, 'x'));
    std::string const url = "https://" + server.Address() + "/tool.zip";
    input_.app.dl1_32 = url;

    PreflightReport const untrusted = Check();
    ASSERT_EQ(untrusted.problems.size(), 1u);
    EXPECT_EQ(untrusted.problems[0].problem.rfind(url + " does not answer: SSL certificate problem", 0), 0u)
        << untrusted.problems[0].problem;

    // The same client is used again; the changed setting alone has to make the second check accept
    // the server.
    input_.settings.CAFILE = test::TlsFixture("ca.pem").string();
    PreflightReport const trusted = Check();
    EXPECT_TRUE(trusted.problems.empty()) << trusted.problems.front().problem;
    // A single HEAD in the log shows that the first check stopped at the certificate and sent no
    // request over that connection.
    EXPECT_EQ(server.Log(), "HEAD /tool.zip\n");
}

TEST_F(PreflightTest, ASlowAddressFailsWithinTheCheckTimeOut) {
    // The reply is set to take 3 s against a limit of 1 s. The 2.5 s bound below lies between the
    // two, so the test fails if the check waits for the server, yet allows for a slow machine.
    test::LoopbackHttpServer slow(test::ScriptedReply{200, "", 3s});
    input_.app.dl1_32 = slow.Url("/tool.zip");
    auto const start = std::chrono::steady_clock::now();
    PreflightReport const report = Check(1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].problem, slow.Url("/tool.zip") + " does not answer: Operation timed out");
}

TEST_F(PreflightTest, AnAbortEndsTheCheckMarkedCancelled) {
    AddRow(HttpSite("Alpha"));
    PreflightOptions options;
    // Asks to stop from the very first call, so no site may be listed as checked.
    options.should_abort = [] { return true; };
    PreflightReport const report = RunPreflight(gwide_, input_, http_, options);
    EXPECT_TRUE(report.cancelled);
    // The setup holds no fault, so it is the cancellation that keeps the report from counting as
    // passed; a check cut short proves nothing about the rows it did not reach.
    EXPECT_FALSE(report.Clean());
    EXPECT_TRUE(report.checked_sites.empty());
}

TEST_F(PreflightTest, AnAbortStopsAProbeThatIsWaitingForItsAnswer) {
    test::LoopbackHttpServer slow(test::ScriptedReply{200, "", 3s});
    input_.app.dl1_32 = slow.Url("/tool.zip");
    auto const start = std::chrono::steady_clock::now();
    PreflightOptions options;
    options.should_abort = [start] { return std::chrono::steady_clock::now() - start > 300ms; };
    PreflightReport const report = RunPreflight(gwide_, input_, http_, options);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_TRUE(report.cancelled);
}

} // namespace
} // namespace postrix
