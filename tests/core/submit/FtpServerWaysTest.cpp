// The FTP channel on servers that behave as some real ones do: an incoming folder that takes files but lists
// none, names a server will not take, a server that turns every connection away or cannot be reached, and a
// listing without end. What the server confirmed counts as delivered; every error line carries the failing
// command's own reply; the FTP list shows the protocol, not libcurl's workings.
#include "core/submit/FtpChannel.h"

#include "core/net/CurlFtpClient.h"

#include "core/FileBytes.h"
#include "support/LoopbackPort.h"
#include "support/PyFtpServer.h"
#include "support/QuirkyFtpServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace postrix {
namespace {

namespace fs = std::filesystem;
using test::QuirkyFtpServer;
using Lines = std::vector<std::string>;

constexpr const char* kSite = "Demo FTP";
const std::string kProgram = "MZ the program's bytes";

bool HasStart(const Lines& lines, std::string_view start) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.starts_with(start); });
}

bool HasPart(const Lines& lines, std::string_view part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

class FtpServerWays : public testing::Test {
protected:
    FtpServerWays() {
        fs::create_directories(root_ / "apps");
        app_.localpath = (root_ / "apps" / "tool.exe").string();
        app_.filename = "tool10.exe";
        app_.char8name = "TOOL1";
        test::WriteBytes(app_.localpath, kProgram);
        site_.name = kSite;
        site_.USE_FTP_UPLOAD = true;
        site_.LOGIN_NAME = QuirkyFtpServer::kUser;
        site_.LOGIN_PASSWORD = QuirkyFtpServer::kPassword;
        settings_.FTPPassiveMode = true;
    }

    void Serve(std::vector<std::string> options) {
        server_.reset();
        fs::remove_all(root_ / "server");
        server_ = std::make_unique<QuirkyFtpServer>(root_ / "server", std::move(options));
        site_.FTP_SERVER = server_->Address();
    }

    void AddTextFile() {
        site_.placement = Placement::AddToUpload;
        site_.FTP_FILENAME = "readme.txt";
        site_.script(ScriptKind::FTP_NEW) = "Program upload\r\n";
    }

    // One attempt with a fresh client, as the run makes them.
    bool Attempt() {
        CurlFtpClient client;
        FtpChannel channel(inputs_, gwide_, client, settings_, skip_, cancel_,
                           ChannelOutput{[this](std::string_view t) { log_.emplace_back(t); }, nullptr,
                                         nullptr, nullptr,
                                         [this](std::string_view t) { list_.emplace_back(t); }, nullptr});
        skip_ = false;
        log_.clear();
        list_.clear();
        ftp_error_.clear();
        bool const ok = channel.UploadAttempt(ftp_error_);
        confirmed_ = channel.MainConfirmed();
        return ok;
    }

    test::TempDir root_;
    std::unique_ptr<QuirkyFtpServer> server_;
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
    bool confirmed_ = false;
};

TEST_F(FtpServerWays, AFileTheServerConfirmedIsDeliveredWhateverFailsAfterIt) {
    std::string const refused = "553 Files of this kind are not taken here.";
    struct Case {
        std::string name;
        std::vector<std::string> options;
        bool text_file;
        bool ok, confirmed;
        Lines log;
        std::string reason; // that gives the site up
    };
    const Case cases[] = {
        {"write-only incoming folder",
         {"--write-only", "incoming"},
         false,
         true,
         true,
         {std::string(kSite) + " -> The listing failed (Failed FTP listing: 550 Not enough privileges.), but "
                               "the server confirmed the upload: the file was delivered.",
          std::string("Uploaded incoming/tool10.exe to ") + kSite},
         ""},
        {"text file refused after the program",
         {"--refuse-suffix", ".txt"},
         true,
         false,
         true,
         {std::string("Uploaded incoming/tool10.exe to ") + kSite,
          std::string(kSite) + " -> --FTP error: Failed FTP upload: " + refused},
         "Overwrite permission not allowed.  Rename your file."},
        {"program refused",
         {"--refuse-suffix", ".exe"},
         true,
         false,
         false,
         {std::string(kSite) + " -> --FTP error: Failed FTP upload: " + refused},
         "Overwrite permission not allowed.  Rename your file."},
    };
    site_.REMOTE_PATH = "incoming/";
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.options);
        fs::create_directories(server_->Root() / "incoming");
        if (c.text_file) {
            AddTextFile();
        }
        EXPECT_EQ(Attempt(), c.ok) << testing::PrintToString(list_);
        EXPECT_EQ(confirmed_, c.confirmed);
        EXPECT_EQ(log_, c.log);
        EXPECT_EQ(ftp_error_, c.reason);
        EXPECT_EQ(skip_.load(), !c.reason.empty());
        EXPECT_EQ(fs::exists(server_->Root() / "incoming" / "tool10.exe"), c.confirmed);
    }
}

TEST_F(FtpServerWays, ALogOnThatFailsIsLoggedWithTheSiteAndTheReason) {
    struct Case {
        std::string name;
        std::vector<std::string> options; // empty: no server listens
        std::string reason_part;
    };
    const Case cases[] = {
        {"connection refused", {}, "Couldn't connect to server"},
        {"turned away", {"--greeting", "421 Too many connections, try later."}, "421 Too many connections"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        test::RefusingPort const nobody; // held bound without listening: no other test takes it meanwhile
        if (c.options.empty()) {
            server_.reset();
            site_.FTP_SERVER = "127.0.0.1:" + std::to_string(nobody.Port());
        } else {
            Serve(c.options);
        }
        EXPECT_FALSE(Attempt());
        EXPECT_FALSE(skip_) << "the next attempt may get through";
        EXPECT_TRUE(std::count(list_.begin(), list_.end(), "[Unable To Connect.]") == 1);
        ASSERT_EQ(log_.size(), 1u) << testing::PrintToString(list_);
        EXPECT_TRUE(log_[0].starts_with(std::string(kSite) + " -> FTP error: ")) << log_[0];
        EXPECT_NE(log_[0].find(c.reason_part), std::string::npos) << log_[0] << testing::PrintToString(list_);
    }
}

TEST_F(FtpServerWays, TheFtpListShowsTheProtocolAndNoneOfLibcurlsWorkings) {
    test::PyFtpServer plain(root_ / "plain");
    site_.FTP_SERVER = plain.Address();
    site_.LOGIN_NAME = test::PyFtpServer::kUser;
    site_.LOGIN_PASSWORD = test::PyFtpServer::kPassword;
    for (bool const passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        settings_.FTPPassiveMode = passive;
        ASSERT_TRUE(Attempt()) << testing::PrintToString(list_);
        for (std::string_view const readable :
             {"INFO:   Trying 127.0.0.1:", "INFO: Connected to 127.0.0.1", "CLIENT: PASS ********",
              "SERVER: 230 ", "CLIENT: STOR tool10.exe", "SERVER: 226 ", "CLIENT: LIST tool10.exe"}) {
            EXPECT_TRUE(HasStart(list_, readable)) << readable;
        }
        for (std::string_view const internal :
             {"0x", "Found bundle", "ftp_perform", "SECONDARY", "inet_ntop", "Remembering we are in dir",
              "Re-using existing connection", "left intact", "Maxdownload", "Request has same path"}) {
            EXPECT_FALSE(HasPart(list_, internal)) << internal << "\n" << testing::PrintToString(list_);
        }
    }
}

TEST_F(FtpServerWays, AListingWithoutEndIsCutShortAndSaysHowMuchWasLeftOut) {
    for (std::string const bytes : {"5000000", "-1"}) {
        SCOPED_TRACE(bytes);
        Serve({"--listing-bytes", bytes});
        EXPECT_TRUE(Attempt()) << testing::PrintToString(log_);
        EXPECT_TRUE(HasStart(list_, "The listing was cut short: ")) << testing::PrintToString(log_);
        EXPECT_EQ(log_, Lines{std::string("Uploaded tool10.exe to ") + kSite});
    }
}

} // namespace
} // namespace postrix
