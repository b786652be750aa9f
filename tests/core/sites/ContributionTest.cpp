// Contributing a site against a real loopback SMTP server: which files go, in which order, the settings
// copy without a typed password, the contact check, and the outcome of a refused or unreachable send.
#include "core/sites/Contribution.h"

#include "core/net/CurlMailClient.h"

#include "core/net/LoopbackHttpServer.h"
#include "core/net/LoopbackSmtpServer.h"
#include "core/net/MailParts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace postrix {
namespace {

class ContributionTest : public testing::Test {
protected:
    ContributionTest() {
        gwide_.CreateDirectories();
        company_.conname = "Jo Smith";
        company_.conmail = "jo@acme.example";
        endpoints_.ContributionServer = server_.HostPort();
        endpoints_.ContributionMailbox = "engines@quillmark.example";
    }

    void Write(const std::filesystem::path& path, const std::string& bytes) const {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::filesystem::path Sites() const { return gwide_.SitesDir(); }
    std::filesystem::path Cats() const { return gwide_.CatDir(); }

    test::TempDir root_;
    TGWide gwide_{root_.path()};
    SiteLibrary library_{gwide_};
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

    ASSERT_EQ(Contribute(library_, "New Site", company_, endpoints_, client_), ContributionOutcome::Sent);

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
    for (auto it = expected.rbegin(); it != expected.rend(); ++it) {
        Write(*it, "x\r\n");
    }
    Write(Sites() / "S Cat1.cat", "x\r\n"); // not where a category list lives
    EXPECT_EQ(ContributionFiles(library_, "S"), expected);

    Write(root_.path() / "escape.ini", "[SETTINGS]\r\n");
    EXPECT_TRUE(ContributionFiles(library_, "../escape").empty());
    EXPECT_TRUE(ContributionFiles(library_, "Missing").empty());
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
        ContributionNotice(library_, "S"),
        "  The mail to Quillmark carries these files of the site: S.ini, S Cat2.cat, S FTP_NEW.scp. S.ini "
        "goes without the FTP log-on name and password typed into it; a log-on made of variables, such as "
        "%CONTEMAIL%, goes as it stands.");
    // A site that has lost its settings file: nothing is said about a log-on that does not go.
    Write(Sites() / "T HTTP_NEW.scp", "x\r\n");
    EXPECT_EQ(ContributionNotice(library_, "T"),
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
    ContributionOutcome const outcome = Contribute(library_, "S", company_, endpoints_, client_);
    EXPECT_EQ(outcome, ContributionOutcome::NoContact);
    EXPECT_EQ(ContributionMessage(outcome),
              "You do not have your company contact info filled in. Please do so now!");
    EXPECT_TRUE(server_.Commands().empty());
}

TEST_F(ContributionTest, AContactNameWithALineBreakStillSendsOnOneLine) {
    Write(Sites() / "S.ini", "[SETTINGS]\r\n");
    company_.conname = "Jo\r\nSmith";
    ASSERT_EQ(Contribute(library_, "S", company_, endpoints_, client_), ContributionOutcome::Sent);
    EXPECT_EQ(test::ReadPart(server_.Mails().at(0).data).headers.at("from"),
              "\"Jo  Smith\" <jo@acme.example>");
}

TEST_F(ContributionTest, ARefusedOrUnreachableMailboxFailsTheSubmission) {
    Write(Sites() / "S.ini", "[SETTINGS]\r\n");
    test::LoopbackSmtpServer refusing(test::SmtpBehaviour{{"engines@quillmark.example"}});
    endpoints_.ContributionServer = refusing.HostPort();
    ContributionOutcome outcome = Contribute(library_, "S", company_, endpoints_, client_);
    EXPECT_EQ(outcome, ContributionOutcome::Failed);
    EXPECT_EQ(ContributionMessage(outcome), "ERROR -> Submission Could Not Be Sent!");
    EXPECT_TRUE(refusing.Mails().empty());

    test::RefusingPort const closed;
    endpoints_.ContributionServer = "127.0.0.1:" + std::to_string(closed.Port());
    EXPECT_EQ(Contribute(library_, "S", company_, endpoints_, client_), ContributionOutcome::Failed);
    EXPECT_EQ(ContributionMessage(ContributionOutcome::Sent), "Submission Sent. Thank You!");
}

} // namespace
} // namespace postrix
