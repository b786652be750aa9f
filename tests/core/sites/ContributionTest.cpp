// Contributing a site against a real loopback SMTP server: which files go, in which order, the settings
// copy without a typed password, the contact check, and what a refused or unreachable send tells the user.
#include "core/sites/Contribution.h"

#include "core/net/CurlMailClient.h"

#include "core/net/LoopbackHttpServer.h"
#include "core/net/LoopbackSmtpServer.h"
#include "core/net/MailParts.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"
#include "support/TlsServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace postrix {
namespace {

// GoogleTest builds a fresh fixture for every test, so a test may change company_ or endpoints_,
// or leave files in the temporary folder, without affecting the next one.
class ContributionTest : public testing::Test {
protected:
    // The defaults describe a submission that can succeed: a complete contact and a reachable
    // server. A test of a failure then changes just the part it is about.
    ContributionTest() {
        gwide_.CreateDirectories();
        company_.conname = "Jo Smith";
        company_.conmail = "jo@acme.example";
        endpoints_.ContributionServer = server_.HostPort();
        endpoints_.ContributionMailbox = "engines@quillmark.example";
    }

    // Binary mode keeps "\r\n" byte for byte on platforms that translate line ends. The stream is
    // a temporary, so the file is closed when the statement ends and can be read right after.
    void Write(const std::filesystem::path& path, const std::string& bytes) const {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::filesystem::path Sites() const { return gwide_.SitesDir(); }
    std::filesystem::path Cats() const { return gwide_.CatDir(); }

    // The declaration order matters: gwide_ is initialised from root_, and engine_ from gwide_ and
    // prompts_. Members are constructed top to bottom, so moving one of these above its source
    // would hand out an object that does not exist yet.
    test::TempDir root_;
    TGWide gwide_{root_.path()};
    test::ScriptedPrompts prompts_;
    TEngBuild engine_{gwide_, prompts_};
    CompanyRecord company_;
    test::LoopbackSmtpServer server_;
    Endpoints endpoints_;
    CurlMailClient client_;
};

TEST_F(ContributionTest, ANewSiteGoesOutWithItsSettingsFirstAndNoTypedLogOn) {
    Write(Sites() / "New Site.ini",
          "[SETTINGS]\r\nSITE_TYPE=1\r\nLOGIN_PASSWORD=hunter2\r\nLOGIN_NAME=jo\r\n");
    Write(Sites() / "New Site HTTP_NEW.scp", "name=%APPNAME%\r\n");
    Write(Sites() / "Other Site.ini", "[SETTINGS]\r\n");

    ASSERT_EQ(Contribute(engine_, "New Site", company_, endpoints_, client_).outcome,
              ContributionOutcome::Sent);

    auto const mails = server_.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].from, "jo@acme.example");
    EXPECT_EQ(mails[0].to, std::vector<std::string>{"engines@quillmark.example"});
    test::MailPart const mail = test::ReadPart(mails[0].data);
    EXPECT_EQ(mail.headers.at("subject"), "New Site Submission for: New Site");
    EXPECT_EQ(mail.headers.at("from"), "\"Jo Smith\" <jo@acme.example>");
    EXPECT_EQ(mail.headers.at("to"), "\"Postrix Engine Submissions\" <engines@quillmark.example>");
    auto const parts = test::ReadParts(mail);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].body, "New Site Submission for: New Site\r\n");
    EXPECT_NE(parts[1].headers.at("content-disposition").find("\"New Site.ini\""), std::string::npos);
    EXPECT_EQ(parts[1].body, "[SETTINGS]\r\nSITE_TYPE=1\r\nLOGIN_PASSWORD=\r\nLOGIN_NAME=\r\n");
    EXPECT_NE(parts[2].headers.at("content-disposition").find("\"New Site HTTP_NEW.scp\""),
              std::string::npos);
    EXPECT_EQ(parts[2].body, "name=%APPNAME%\r\n");
    // The copy is made in memory: the user's own file keeps the log-on.
    std::ifstream kept(Sites() / "New Site.ini", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}),
              "[SETTINGS]\r\nSITE_TYPE=1\r\nLOGIN_PASSWORD=hunter2\r\nLOGIN_NAME=jo\r\n");
}

TEST_F(ContributionTest, EveryFileOfTheSiteInItsOrderAndNoneOutsideTheFolders) {
    // Written in another order than the mail carries them.
    std::vector<std::filesystem::path> const expected{
        Sites() / "S.ini",           Cats() / "S Cat1.cat",         Cats() / "S Cat2.cat",
        Sites() / "S HTTP_NEW.scp",  Sites() / "S HTTP_UPDATE.scp", Sites() / "S FTP_NEW.scp",
        Sites() / "S EMAIL_NEW.scp", Sites() / "S EMAIL_UPDATE.scp"};
    // Creating the files in reverse keeps a folder listing that follows creation order from
    // matching the expected order by accident.
    for (auto it = expected.rbegin(); it != expected.rend(); ++it) {
        Write(*it, "x\r\n");
    }
    Write(Sites() / "S Cat1.cat", "x\r\n"); // not where a category list lives
    EXPECT_EQ(ContributionFiles(engine_, "S"), expected);

    // A site name that climbs out of its folder gives an empty list, the same answer as a name for
    // which no file exists.
    Write(root_.path() / "escape.ini", "[SETTINGS]\r\n");
    EXPECT_TRUE(ContributionFiles(engine_, "../escape").empty());
    EXPECT_TRUE(ContributionFiles(engine_, "Missing").empty());
}

TEST_F(ContributionTest, OnlyATypedLogOnIsBlanked) {
    struct Case {
        const char* ini;
        const char* sent;
    };
    for (const Case& c : std::vector<Case>{
             {"LOGIN_PASSWORD=secret\r\n", "LOGIN_PASSWORD=\r\n"},
             {"LOGIN_PASSWORD=%APPNAME%-%BHSID%\r\n", "LOGIN_PASSWORD=%APPNAME%-%BHSID%\r\n"},
             {"LOGIN_PASSWORD=pre%COMPNAME%post\n", "LOGIN_PASSWORD=pre%COMPNAME%post\n"},
             {"LOGIN_PASSWORD=50%off%\r\n", "LOGIN_PASSWORD=\r\n"},   // no variable of ours
             {"LOGIN_PASSWORD=%appname%\r\n", "LOGIN_PASSWORD=\r\n"}, // not a variable name either
             {"  login_password = s3cr\xe9t \n", "  login_password =\n"},
             {"LOGIN_PASSWORD=\r\nLOGIN_NAME=secret\r\n", "LOGIN_PASSWORD=\r\nLOGIN_NAME=\r\n"},
             {"LOGIN_NAME=%CONTEMAIL%\r\nLOGIN_PASSWORD=%CONTEMAIL%\r\n",
              "LOGIN_NAME=%CONTEMAIL%\r\nLOGIN_PASSWORD=%CONTEMAIL%\r\n"},
             {" Login_Name = jo.smith\n", " Login_Name =\n"},
             {"LOGIN_NAME=50%off%\r\n", "LOGIN_NAME=\r\n"},
             {"LOGIN_NAME=jo%APPNAME\r\n", "LOGIN_NAME=\r\n"}, // an unclosed variable is typed text
             {"LOGIN_NAMES=x\r\nFTP_SERVER=ftp.example\r\n", "LOGIN_NAMES=x\r\nFTP_SERVER=ftp.example\r\n"},
             {"LOGIN_PASSWORD=a\r\n[OTHER]\r\nLOGIN_PASSWORD=b",
              "LOGIN_PASSWORD=\r\n[OTHER]\r\nLOGIN_PASSWORD="},
             {"LOGIN_PASSWORD_HINT=x\r\n", "LOGIN_PASSWORD_HINT=x\r\n"},
         }) {
        EXPECT_EQ(WithoutTypedLogOn(c.ini), c.sent) << c.ini;
    }
}

TEST_F(ContributionTest, TheNoticeNamesEveryFileThatGoesAndTheLogOnThatDoesNot) {
    Write(Sites() / "S.ini", "[SETTINGS]\r\nLOGIN_NAME=jo\r\n");
    Write(Cats() / "S Cat2.cat", "1=Games\r\n");
    Write(Sites() / "S FTP_NEW.scp", "x\r\n");
    EXPECT_EQ(
        ContributionNotice(engine_, "S"),
        "  The mail to Quillmark carries these files of the site: S.ini, S Cat2.cat, S FTP_NEW.scp. S.ini "
        "goes without the FTP log-on name and password typed into it; a log-on made of variables, such as "
        "%CONTEMAIL%, goes as it stands.");
    // A site that has lost its settings file: nothing is said about a log-on that does not go.
    Write(Sites() / "T HTTP_NEW.scp", "x\r\n");
    EXPECT_EQ(ContributionNotice(engine_, "T"),
              "  The mail to Quillmark carries these files of the site: T HTTP_NEW.scp.");
}

TEST_F(ContributionTest, NoContactMeansNoMail) {
    Write(Sites() / "S.ini", "[SETTINGS]\r\n");
    struct Case {
        const char* name;
        const char* mail;
        bool complete;
    };
    for (const Case& c : std::vector<Case>{{"Jo", "jo@acme.example", true},
                                           {"Jo", "jo.acme.example", false},
                                           {"", "jo@acme.example", false},
                                           {"Jo", "", false}}) {
        company_.conname = c.name;
        company_.conmail = c.mail;
        EXPECT_EQ(HasContributionContact(company_), c.complete) << c.name << " " << c.mail;
    }
    company_.conname = "Jo";
    company_.conmail = "jo.acme.example";
    ContributionResult const result = Contribute(engine_, "S", company_, endpoints_, client_);
    EXPECT_EQ(result.outcome, ContributionOutcome::NoContact);
    EXPECT_EQ(ContributionMessage(result),
              "You do not have your company contact info filled in. Please do so now!");
    EXPECT_TRUE(server_.Commands().empty());
}

TEST_F(ContributionTest, AContactNameWithALineBreakStillSendsOnOneLine) {
    Write(Sites() / "S.ini", "[SETTINGS]\r\n");
    company_.conname = "Jo\r\nSmith";
    ASSERT_EQ(Contribute(engine_, "S", company_, endpoints_, client_).outcome, ContributionOutcome::Sent);
    EXPECT_EQ(test::ReadPart(server_.Mails().at(0).data).headers.at("from"),
              "\"Jo  Smith\" <jo@acme.example>");
}

TEST_F(ContributionTest, AFailedSendNamesTheServerItTriedAndWhy) {
    Write(Sites() / "S.ini", "[SETTINGS]\r\nLOGIN_PASSWORD=hunter2\r\n");
    test::TlsServer refusing(root_ / "smtp", "smtp", "plain", "server", {"engines@quillmark.example"});
    test::RefusingPort const closed;
    std::string const closed_server = "127.0.0.1:" + std::to_string(closed.Port());
    struct Case {
        const char* name;
        std::string server;       // the endpoint as set
        std::string tried;        // the server the message names
        std::string reason_holds; // part of the reason it gives
    };
    for (const Case& c : std::vector<Case>{
             {"recipient refused", refusing.Address(), refusing.Address(),
              "550 5.1.1 <engines@quillmark.example>: Recipient address rejected: User unknown"},
             {"connection refused", closed_server, closed_server,
              "Failed to connect to 127.0.0.1 port " + std::to_string(closed.Port())},
             // No port set: the one the mail went to is named, so the user can tell which server it was.
             {"no port given", "localhost", "localhost:25", ""},
         }) {
        if (c.reason_holds.empty() && test::Accepts(25)) {
            continue; // a mail server of the machine's own would take the "no port" case
        }
        endpoints_.ContributionServer = c.server;
        ContributionResult const result = Contribute(engine_, "S", company_, endpoints_, client_);
        EXPECT_EQ(result.outcome, ContributionOutcome::Failed) << c.name;
        EXPECT_EQ(result.server, c.tried) << c.name;
        EXPECT_FALSE(result.reason.empty()) << c.name;
        EXPECT_NE(result.reason.find(c.reason_holds), std::string::npos) << c.name << ": " << result.reason;
        std::string const shown = ContributionMessage(result);
        EXPECT_EQ(shown, "ERROR -> Submission Could Not Be Sent!\nMail server: " + c.tried +
                             "\nReason: " + result.reason)
            << c.name;
        EXPECT_EQ(shown.find("hunter2"), std::string::npos) << c.name;
    }
    EXPECT_EQ(refusing.Log(), "RCPT refused engines@quillmark.example\n");
    EXPECT_TRUE(std::filesystem::is_empty(refusing.Out()));
}

TEST_F(ContributionTest, WhatTheUserIsToldForEachOutcome) {
    struct Case {
        ContributionResult result;
        const char* shown;
    };
    for (const Case& c : std::vector<Case>{
             {{ContributionOutcome::Sent, "ignored:25", "ignored"}, "Submission Sent. Thank You!"},
             {{ContributionOutcome::NoContact, {}, {}},
              "You do not have your company contact info filled in. Please do so now!"},
             // Nothing was tried: no server to name.
             {{ContributionOutcome::Failed, {}, "Invalid SMTP server: host or host:port expected"},
              "ERROR -> Submission Could Not Be Sent!\nReason: Invalid SMTP server: host or host:port "
              "expected"},
             {{ContributionOutcome::Failed, "[::1]:2525", "Operation timed out"},
              "ERROR -> Submission Could Not Be Sent!\nMail server: [::1]:2525\nReason: Operation timed out"},
         }) {
        EXPECT_EQ(ContributionMessage(c.result), c.shown);
    }
}

TEST_F(ContributionTest, AServerSettingThatIsNoServerIsNotRepeated) {
    Write(Sites() / "S.ini", "[SETTINGS]\r\n");
    endpoints_.ContributionServer = "jo:s3cret@mail.example";
    ContributionResult const result = Contribute(engine_, "S", company_, endpoints_, client_);
    EXPECT_EQ(result.outcome, ContributionOutcome::Failed);
    EXPECT_EQ(result.server, "");
    EXPECT_EQ(ContributionMessage(result).find("s3cret"), std::string::npos) << ContributionMessage(result);
}

} // namespace
} // namespace postrix
