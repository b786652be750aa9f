// The FTP channel's rules for the two Simtel sites, against a real pyftpdlib on loopback: the password
// message on a refused log-on, the size check of every file sent, and the refusal to overwrite a file the
// server holds (a reply the test server cannot be made to give, so a scripted transport gives it).
#include "core/submit/FtpChannel.h"

#include "core/net/CurlFtpClient.h"

#include "core/FileBytes.h"
#include "support/PyFtpServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace postrix {
namespace {

namespace fs = std::filesystem;
using test::PyFtpServer;
using Lines = std::vector<std::string>;

// With 4000 bytes, a half upload leaves 2000 on the server, so a size check sees a plain
// difference.
const std::string kProgram(4000, 'p');

// The real transport, except that an upload sends only the first half of the file, as a connection
// broken off in the middle leaves it on the server.
class HalfUploadClient : public FtpClient {
public:
    // The scratch path is where the cut copy is written; the real client uploads from a path, so
    // the half has to exist as a file of its own.
    explicit HalfUploadClient(fs::path scratch) : scratch_(std::move(scratch)) {}
    FtpResult Logon(const FtpLogonData& logon, FtpEvents events) override {
        return real_.Logon(logon, std::move(events));
    }
    // The file to send stays whole on disk while the server gets a shorter one under the right
    // name: 4000 bytes in, 2000 sent. The inner upload of the half succeeds by itself, so the
    // result passed back reports no error, and the loss shows nowhere but in the sizes.
    FtpUploadResult Upload(const fs::path& local, const std::string& remote, FtpMode mode) override {
        std::ifstream in(local, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Integer division rounds an odd length down, and an empty file stays empty.
        test::WriteBytes(scratch_, bytes.substr(0, bytes.size() / 2));
        return real_.Upload(scratch_, remote, mode);
    }
    FtpListResult ListLong(const std::string& remote) override { return real_.ListLong(remote); }
    void Logoff() override { real_.Logoff(); }

private:
    CurlFtpClient real_;
    fs::path scratch_;
};

// Replies from a script: per call (Logon, Upload, ListLong) the trail lines and whether it succeeds.
class ScriptedFtpClient : public FtpClient {
public:
    // One entry is used up by each Logon, Upload or ListLong, in the order they are called and
    // whichever method it is. A test must queue at least as many entries as the channel makes
    // calls, since front() on an empty deque is undefined.
    std::deque<std::pair<Lines, bool>> calls;

    FtpResult Logon(const FtpLogonData&, FtpEvents events) override {
        events_ = std::move(events);
        return Answer("USER poster");
    }
    FtpUploadResult Upload(const fs::path&, const std::string& remote, FtpMode) override {
        return {Answer("STOR " + remote), 0};
    }
    FtpListResult ListLong(const std::string& remote) override { return {Answer("LIST " + remote), {}}; }
    void Logoff() override {}

private:
    FtpResult Answer(const std::string& command) {
        auto const [replies, ok] = calls.front();
        calls.pop_front();
        events_.trail(FtpTrailKind::Client, command);
        for (auto const& reply : replies) {
            events_.trail(FtpTrailKind::Server, reply);
        }
        return {ok, ok ? "" : "Failed FTP upload: 553"};
    }
    FtpEvents events_;
};

class FtpSimtelRules : public testing::Test {
protected:
    FtpSimtelRules() {
        app_.localpath = (root_ / "apps" / "tool.exe").string();
        app_.filename = "tool10.exe";
        app_.char8name = "TOOL1";
        fs::create_directories(root_ / "apps");
        test::WriteBytes(app_.localpath, kProgram);
        SiteDefinition& site = site_;
        site.name = "Simtel";
        site.USE_FTP_UPLOAD = true;
        site.FTP_SERVER = server_.Address();
        site.LOGIN_NAME = PyFtpServer::kUser;
        site.LOGIN_PASSWORD = PyFtpServer::kPassword;
        settings_.FTPPassiveMode = true;
    }

    bool Attempt(FtpClient& client) {
        FtpChannel channel(inputs_, gwide_, client, settings_, skip_, cancel_,
                           ChannelOutput{[this](std::string_view t) { log_.emplace_back(t); }, nullptr,
                                         nullptr, nullptr,
                                         [this](std::string_view t) { list_.emplace_back(t); }, nullptr});
        skip_ = false;
        log_.clear();
        list_.clear();
        ftp_error_.clear();
        return channel.UploadAttempt(ftp_error_);
    }

    test::TempDir root_;
    PyFtpServer server_{root_ / "server"};
    TGWide gwide_{root_.path()};
    ExpansionInputs inputs_{.app_name = "My Tool", .company_name = "Acme"};
    AppRecord& app_ = inputs_.app;
    CompanyRecord& company_ = inputs_.company;
    SiteDefinition& site_ = inputs_.site;
    Settings settings_;
    std::atomic<bool> skip_{false};
    std::atomic<bool> cancel_{false};
    Lines log_, list_;
    std::string ftp_error_;
};

TEST_F(FtpSimtelRules, ARefusedLogonNamesTheRulesPage) {
    struct Case {
        std::string site;
        std::string rules_page; // set in the workspace's settings, or the built-in one when empty
        std::string reason;
    };
    const Case cases[] = {
        {"Simtel 16bit", "",
         "Password not accepted. Simtel changes the password from time to time.  Please visit "
         "http://www.simtel.net/upload.html to get a new password."},
        {"Simtel", "http://mirror.example/rules.html",
         "Password not accepted. Simtel changes the password from time to time.  Please visit "
         "http://mirror.example/rules.html to get a new password."},
    };
    site_.LOGIN_PASSWORD = "old-password";
    for (auto const& c : cases) {
        SCOPED_TRACE(c.site);
        site_.name = c.site;
        if (!c.rules_page.empty()) {
            test::WriteBytes(root_ / "settings.dat",
                             "[ENDPOINTS]\r\nSimtelRulesPage=" + c.rules_page + "\r\n");
        }
        CurlFtpClient client;
        EXPECT_FALSE(Attempt(client));
        EXPECT_TRUE(skip_);
        EXPECT_EQ(ftp_error_, c.reason);
    }
}

TEST_F(FtpSimtelRules, EveryFileSentWholePassesTheSizeCheck) {
    struct Case {
        bool zip;
        std::string text_file; // sent as text after the archive when set
        std::string arrived;
    };
    const Case cases[] = {
        {true, "", "TOOL1.zip"}, {false, "", "tool10.exe"}, {true, "readme.txt", "readme.txt"}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.arrived);
        site_.USE_ZIP_FILE = c.zip;
        site_.USE_8X3_FILENAME = c.zip;
        site_.FTP_FILENAME = c.text_file;
        site_.placement = c.text_file.empty() ? Placement::None : Placement::AddToUpload;
        site_.script(ScriptKind::FTP_NEW) = c.text_file.empty() ? "" : "line one\r\nline two\r\n";
        CurlFtpClient client;
        EXPECT_TRUE(Attempt(client)) << testing::PrintToString(log_);
        EXPECT_TRUE(fs::exists(server_.Root() / c.arrived));
        EXPECT_FALSE(skip_);
        EXPECT_EQ(log_.back(), "Uploaded " + c.arrived + " to Simtel");
    }
}

TEST_F(FtpSimtelRules, AFileCutShortGivesTheSiteUpOnSimtelOnly) {
    test::WriteBytes(root_ / "settings.dat",
                     "[ENDPOINTS]\r\nSimtelMaintainerMailbox=keeper@archive.example\r\n");
    struct Case {
        std::string site;
        bool zip;
        Lines log;
    };
    std::string const mismatch =
        " -> FTP error: Upload failed integrity check. Filesize mismatch.  Please e-mail "
        "keeper@archive.example "
        "asking that the incomplete file be deleted and try again upon confirmation.";
    const Case cases[] = {
        {"Simtel", true, {"Simtel" + mismatch}},
        {"Simtel 16bit", false, {"Simtel 16bit" + mismatch}},
        {"Winsite", false, {"Uploaded tool10.exe to Winsite"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.site);
        site_.name = c.site;
        site_.USE_ZIP_FILE = c.zip;
        HalfUploadClient client(root_ / "half");
        EXPECT_EQ(Attempt(client), c.site == "Winsite");
        EXPECT_EQ(log_, c.log);
        EXPECT_EQ(skip_.load(), c.site != "Winsite") << "no further attempt on a Simtel site";
    }
}

TEST_F(FtpSimtelRules, AFileTheServerWillNotReplace) {
    test::WriteBytes(root_ / "settings.dat",
                     "[ENDPOINTS]\r\nSimtelMaintainerMailbox=keeper@archive.example\r\n");
    struct Case {
        std::string site;
        Lines upload_replies;
        bool upload_ok, list_ok;
        Lines log;
        bool skip;
        bool ok = false;
    };
    const Case cases[] = {
        {"Simtel",
         {"553 tool10.exe: file exists (Overwrite)"},
         false,
         true,
         {"Simtel -> FTP error: 553 tool10.exe: file exists (Overwrite)",
          "Please e-mail keeper@archive.example asking for this file to be removed."},
         true},
        {"Simtel 16bit",
         {"553 tool10.exe: file exists (Overwrite)"},
         false,
         false,
         {"Simtel 16bit -> FTP error: 553 tool10.exe: file exists (Overwrite)",
          "Please e-mail keeper@archive.example asking for this file to be removed."},
         true},
        // Any other refusal is an ordinary failed upload; one the listing raises is not logged here.
        {"Simtel", {"451 Local error"}, false, true, {"Simtel -> FTP error: Failed FTP upload: 553"}, false},
        // A file the server confirmed is delivered, whatever its listing says.
        {"Simtel",
         {"226 Done"},
         true,
         false,
         {"Simtel -> The listing failed (Failed FTP upload: 553), but the server confirmed the upload: the "
          "file was delivered.",
          "Uploaded tool10.exe to Simtel"},
         false,
         true},
        {"Winsite",
         {"553 tool10.exe: file exists (Overwrite)"},
         false,
         true,
         {"Winsite -> FTP error: Failed FTP upload: 553"},
         true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.site + " " + c.upload_replies.front());
        site_.name = c.site;
        ScriptedFtpClient client;
        client.calls = {{{"230 Logged in"}, true}, {c.upload_replies, c.upload_ok}, {{}, c.list_ok}};
        EXPECT_EQ(Attempt(client), c.ok);
        EXPECT_EQ(log_, c.log);
        EXPECT_EQ(skip_.load(), c.skip);
    }
}

} // namespace
} // namespace postrix
