// The e-mail channel against a real loopback SMTP server: the mail as it arrives (recipient, subject, body,
// signature, attachments), the script attachment rule, the copy, and the status, log and report lines of a
// mail that goes out, one the server refuses, one that is refused before sending and one that is skipped.
#include "core/submit/MailChannel.h"

#include "core/net/CurlMailClient.h"
#include "core/ports/Messages.h"

#include "core/net/LoopbackSmtpServer.h"
#include "core/net/MailParts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace postrix {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Gives the text a signed mail must carry: the body, its line end, four empty lines, then the
// three signature lines. Pass the body without a final line end, since one is added here.
std::string Signed(const std::string& body) {
    return body + "\r\n" + "\r\n\r\n\r\n\r\n" + std::string(kMailSignature[0]) + "\r\n" +
           std::string(kMailSignature[1]) + "\r\n" + std::string(kMailSignature[2]) + "\r\n";
}

class MailChannelTest : public testing::Test {
protected:
    MailChannelTest() {
        gwide_.CreateDirectories();
        app_.version = "1.0";
        company_.conmail = "boss@acme.example";
        site_.name = "Demo Site";
        site_.USE_EMAIL = true;
        site_.EMAIL_TONAME = "new@site.example";
        site_.EMAIL_SUBJECT = "New: %APPVERSION%";
        site_.script(ScriptKind::EMAIL_NEW) = "Program: My Tool\r\nVersion: %APPVERSION%";
        settings_.SMTP = server_.HostPort();
        settings_.EMAIL = "me@acme.example";
        settings_.NAME = "Jo Smith";
    }

    MailChannel Channel() {
        return MailChannel(inputs_, gwide_, client_, settings_, skip_, cancel_,
                           ChannelOutput{[this](std::string_view t) { log_.emplace_back(t); },
                                         [this](std::string_view t) { page_.emplace_back(t); },
                                         [this](std::string_view t) { status_.emplace_back(t); }, nullptr,
                                         nullptr, [this](int p) { percent_.push_back(p); }});
    }

    bool Mail(bool is_new = true, bool copy = false) { return Channel().SendSubmissionMail(is_new, 0, copy); }

    // The one mail the server received, read back.
    test::MailPart Received() const {
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. An empty
        // part is then returned when nothing arrived, as back() on an empty list is undefined.
        auto const mails = server_.Mails();
        EXPECT_EQ(mails.size(), 1u);
        return mails.empty() ? test::MailPart{} : test::ReadPart(mails.back().data);
    }

    // The unnamed stream is closed at the end of its statement, so the bytes are on disk before
    // the path is handed out. Binary mode keeps line ends and zero bytes as given.
    std::filesystem::path File(const std::string& name, const std::string& bytes) const {
        std::filesystem::path const path = root_.path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    test::LoopbackSmtpServer server_{{{"nobody@site.example"}, 0ms}};
    test::TempDir root_;
    TGWide gwide_{root_.path()};
    ExpansionInputs inputs_{.app_name = "My Tool", .company_name = "Acme"};
    AppRecord& app_ = inputs_.app;
    CompanyRecord& company_ = inputs_.company;
    SiteDefinition& site_ = inputs_.site;
    CurlMailClient client_;
    Settings settings_;
    std::atomic<bool> skip_{false};
    std::atomic<bool> cancel_{false};
    Lines log_, page_, status_;
    std::vector<int> percent_;
};

TEST_F(MailChannelTest, ASubmissionArrivesSignedWithItsHeadersAndTheRunSeesEachStep) {
    ASSERT_TRUE(Mail());

    auto const mails = server_.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].from, "me@acme.example");
    EXPECT_EQ(mails[0].to, Lines{"new@site.example"});
    test::MailPart const mail = test::ReadPart(mails[0].data);
    EXPECT_EQ(mail.headers.at("to"), "<new@site.example>");
    EXPECT_EQ(mail.headers.at("from"), "\"Jo Smith\" <me@acme.example>");
    EXPECT_EQ(mail.headers.at("subject"), "New: 1.0");
    EXPECT_EQ(mail.headers.at("x-mailer"), "Postrix 2.24");
    EXPECT_EQ(mail.headers.at("x-postrix"), kMailProductTag);
    // These two differ from mail to mail, so just their presence, exactly once, is checked.
    EXPECT_EQ(mail.headers.count("date"), 1u);
    EXPECT_EQ(mail.headers.count("message-id"), 1u);
    auto const parts = test::ReadParts(mail);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].body, Signed("Program: My Tool\r\nVersion: 1.0"));

    // The whole list is compared, so a step that is added, dropped or moved makes this fail; the
    // page below has its own, shorter wording of the same run.
    EXPECT_EQ(status_, (Lines{"Preparing Email", "Preparing to mail to: Demo Site", "Preparing Mail",
                              "Sending Mail...", "Opening connection", "Preparing message", "Sending message",
                              "Closing connection", "Connection closed", "Mail Sent"}));
    EXPECT_EQ(page_, (Lines{"Opening SMTP Connection", "Preparing Message", "Sending Message", "Mail Sent",
                            "Closing Connection", "Connection Closed"}));
    EXPECT_EQ(log_, Lines{"Demo Site E-Mailed Information."});
    ASSERT_FALSE(percent_.empty());
    // The progress has to reach 100 at some point and end at 0, which leaves the bar empty for the
    // next mail. The values between depend on the transfer and are left open.
    EXPECT_NE(std::find(percent_.begin(), percent_.end(), 100), percent_.end());
    EXPECT_EQ(percent_.back(), 0);
}

TEST_F(MailChannelTest, AnUpdateGoesToTheUpdateRecipientWithTheUpdateScript) {
    site_.EMAIL_TONAME_UPDATE = "updates@site.example";
    site_.script(ScriptKind::EMAIL_UPDATE) = "Update to %APPVERSION%";

    ASSERT_TRUE(Mail(false));

    test::MailPart const mail = Received();
    EXPECT_EQ(mail.headers.at("to"), "<updates@site.example>");
    EXPECT_EQ(mail.headers.at("subject"), "New: 1.0");
    EXPECT_EQ(test::ReadParts(mail).at(0).body, Signed("Update to 1.0"));
}

TEST_F(MailChannelTest, AttachmentsFollowTheSiteAndTheScriptRule) {
    std::string const app_file = File("tool.zip", std::string("PK\x03\x04\x00zip", 8));
    app_.localpath = app_file;
    app_.GifFileEdit = File("logo.gif", "GIF89a");
    app_.IcoFileEdit = File("tool.ico", "ICO");
    app_.ScreenShotEdit = File("shot.png", "PNG");
    app_.OtherFileEdit = File("readme.txt", "read me");
    struct Case {
        const char* what;
        bool copy;
        std::string script;
        bool application, gif;
        std::string body; // empty: no text part
        Lines names;      // the attachments in order
        std::string script_file;
    };
    std::string const masculine = "\xC2\xBA"; // the program holds text as UTF-8
    for (auto const& c : std::vector<Case>{
             {"every file, no ordinal: the script stays the body",
              false,
              "Name: %APPVERSION%",
              true,
              true,
              Signed("Name: 1.0"),
              {"tool.zip", "logo.gif", "tool.ico", "shot.png", "readme.txt"},
              ""},
             {"an ordinal sends the script as its only content",
              false,
              "Name" + masculine + "%APPVERSION%\nNext" + masculine + "x",
              true,
              false,
              "",
              {"pxwascript.tmp", "tool.zip", "tool.ico", "shot.png", "readme.txt"},
              "Name\xBA"
              "1.0\r\nNext\xBA"
              "x\r\n"},
             {"a copy: no application file, no signature",
              true,
              "Copy of %APPVERSION%",
              true,
              true,
              "Copy of 1.0\r\n",
              {"logo.gif", "tool.ico", "shot.png", "readme.txt"},
              ""},
         }) {
        server_.Clear();
        // A file left by an earlier site must never travel with this one.
        std::ofstream(gwide_.FilesDir() / "pxwascript.tmp") << "stale";
        site_.EMAIL_ATTACH_SCRIPT = true;
        site_.EMAIL_ATTACH_APPLICATION = c.application;
        site_.EMAIL_ATTACH_GIF = c.gif;
        site_.EMAIL_ATTACH_ICO = site_.EMAIL_ATTACH_SCREEN = site_.EMAIL_ATTACH_OTHER = true;
        site_.script(ScriptKind::EMAIL_NEW) = c.script;

        ASSERT_TRUE(Mail(true, c.copy)) << c.what;

        auto const parts = test::ReadParts(Received());
        std::size_t const first_file = c.body.empty() ? 0 : 1;
        if (!c.body.empty()) {
            ASSERT_FALSE(parts.empty()) << c.what;
            EXPECT_EQ(parts[0].body, c.body) << c.what;
        }
        Lines names;
        for (std::size_t i = first_file; i < parts.size(); ++i) {
            std::string const& disposition = parts[i].headers.at("content-disposition");
            auto const at = disposition.find("filename=\"") + 10;
            names.push_back(disposition.substr(at, disposition.find('"', at) - at));
        }
        EXPECT_EQ(names, c.names) << c.what;
        if (!c.script_file.empty()) {
            EXPECT_EQ(parts.at(0).body, c.script_file) << c.what;
        }
        if (c.names.size() > 1 && c.names[1] == "tool.zip") {
            EXPECT_EQ(parts.at(first_file + 1).body, std::string("PK\x03\x04\x00zip", 8)) << c.what;
        }
        EXPECT_EQ(std::filesystem::exists(gwide_.FilesDir() / "pxwascript.tmp"), !c.script_file.empty())
            << c.what;
    }
}

TEST_F(MailChannelTest, TheCopyGoesToTheContactWithTheSiteInItsSubject) {
    site_.EMAIL_SUBJECT = "   ";
    company_.conmail = " boss@acme.example  "; // blanks around an address are no part of it

    ASSERT_TRUE(Mail(true, true));

    auto const mails = server_.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].to, Lines{"boss@acme.example"});
    EXPECT_EQ(test::ReadPart(mails[0].data).headers.at("subject"), "Submission (Demo Site)");
    EXPECT_EQ(status_.at(2), "Preparing Mail Copy To: boss@acme.example");
    EXPECT_EQ(status_.at(3), "Sending Mail Copy...");
    EXPECT_EQ(status_.back(), "Mail Copy Sent");
    EXPECT_EQ(log_, Lines{"boss@acme.example E-Mailed Copy."});
}

TEST_F(MailChannelTest, SubjectsAreFoldedCutAndEncoded) {
    struct Case {
        std::string subject, received;
    };
    std::string const long_subject = std::string(250, 'a') + "éééééééééé";
    for (auto const& c : std::vector<Case>{
             {std::string("Hi\r\nBcc: evil@x.example\nX:\0y", 28), "Hi  Bcc: evil@x.example X: y"},
             {long_subject, long_subject.substr(0, 260)},
             {"Nouveauté für Ärzte ✓", "Nouveauté für Ärzte ✓"},
             // A one-line value from a line file keeps no line end; a second line is folded on.
             {"New: Renames photos.\r\n", "New: Renames photos."},
             {"New: Renames photos.\r\nUndo included.\r\n", "New: Renames photos.  Undo included."},
         }) {
        server_.Clear();
        site_.EMAIL_SUBJECT = c.subject;

        ASSERT_TRUE(Mail()) << c.subject;

        test::MailPart const mail = Received();
        EXPECT_EQ(test::DecodeEncodedWords(mail.headers.at("subject")), c.received);
        std::string const& sent = server_.Mails().at(0).data;
        EXPECT_EQ(sent.substr(0, sent.find("\r\n\r\n")).find(" \r\n"), std::string::npos)
            << "a header line ends in a blank";
        EXPECT_EQ(mail.headers.count("bcc"), 0u);
        EXPECT_EQ(server_.Mails().at(0).to, Lines{"new@site.example"});
    }
}

TEST_F(MailChannelTest, ABodyBeyondAsciiDeclaresItsCharset) {
    site_.script(ScriptKind::EMAIL_NEW) = "Société Générale — naïve café";

    ASSERT_TRUE(Mail(true, true));

    auto const parts = test::ReadParts(Received());
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].headers.at("content-type"), "text/plain; charset=UTF-8");
    EXPECT_EQ(parts[0].body, "Société Générale — naïve café\r\n");
}

TEST_F(MailChannelTest, FailuresAreReportedAndSendNothing) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        Lines log, page;
        Lines last_statuses = {};
    };
    std::string const site = "Demo Site";
    for (auto const& c : std::vector<Case>{
             {"no script",
              [this] { site_.script(ScriptKind::EMAIL_NEW) = " \r\n "; },
              {"No Engine Script For EMAIL Post For: " + site, "Unable to post EMAIL to: " + site,
               site + " EMail ERROR!!!"},
              {}},
             {"script error",
              [this] { site_.script(ScriptKind::EMAIL_NEW) = "a %NOSUCH% b"; },
              {"Unable to post Email to: " + site},
              {"SCRIPT ERROR FOR " + site}},
             {"recipient with a line break",
              [this] { site_.EMAIL_TONAME = "a@x.example\r\nRCPT TO:<evil@x.example>"; },
              {"The recipient address contains a line break", site + " EMail ERROR!!!"},
              {"The recipient address contains a line break"},
              {"Sending Mail...", "Mail Send Error"}},
             {"sender with a line break",
              [this] { settings_.EMAIL = "me@x.example\nDATA"; },
              {"The sender address contains a line break", site + " EMail ERROR!!!"},
              {"The sender address contains a line break"}},
             {"server with a line break",
              [this] { settings_.SMTP += "\r\n"; },
              {"The SMTP server contains a line break", site + " EMail ERROR!!!"},
              {"The SMTP server contains a line break"}},
             {"secure-mail setting unknown",
              [this] { settings_.SMTPSECURITY = "ssl"; },
              {"Unknown SMTP security \"ssl\": none, starttls or tls expected", site + " EMail ERROR!!!"},
              {"Unknown SMTP security \"ssl\": none, starttls or tls expected"},
              {"Mail Send Error"}},
             {"no server",
              [this] { settings_.SMTP.clear(); },
              {"SMTP Error", site + " EMail ERROR!!!"},
              {"ERROR -> No SMTP server is set"},
              {"No SMTP server is set", "Mail Send Error"}},
             {"skipped before sending", [this] { skip_ = true; }, {}, {}},
             {"cancelled before sending", [this] { cancel_ = true; }, {}, {}},
         }) {
        log_.clear();
        page_.clear();
        status_.clear();
        skip_ = cancel_ = false;
        std::string const smtp = settings_.SMTP, email = settings_.EMAIL, to = site_.EMAIL_TONAME;
        std::string const security = settings_.SMTPSECURITY;
        std::string const script = site_.script(ScriptKind::EMAIL_NEW);
        c.spoil();

        EXPECT_FALSE(Mail()) << c.what;

        EXPECT_EQ(log_, c.log) << c.what;
        EXPECT_EQ(page_, c.page) << c.what;
        if (!c.last_statuses.empty()) {
            ASSERT_GE(status_.size(), c.last_statuses.size()) << c.what;
            EXPECT_EQ(
                Lines(status_.end() - static_cast<std::ptrdiff_t>(c.last_statuses.size()), status_.end()),
                c.last_statuses)
                << c.what;
        }
        settings_.SMTP = smtp;
        settings_.EMAIL = email;
        settings_.SMTPSECURITY = security;
        site_.EMAIL_TONAME = to;
        site_.script(ScriptKind::EMAIL_NEW) = script;
    }
    EXPECT_TRUE(server_.Commands().empty());
}

TEST_F(MailChannelTest, AScriptAttachmentThatCannotBeWrittenFailsTheMail) {
    std::filesystem::remove_all(gwide_.FilesDir());
    std::ofstream(gwide_.FilesDir()) << "a file where the files folder belongs";
    site_.EMAIL_ATTACH_SCRIPT = true;
    site_.script(ScriptKind::EMAIL_NEW) = "Name\xC2\xBAMy Tool";

    EXPECT_FALSE(Mail());

    ASSERT_EQ(log_.size(), 2u);
    EXPECT_EQ(log_[1], "Demo Site EMail ERROR!!!");
    EXPECT_TRUE(server_.Commands().empty());
}

TEST_F(MailChannelTest, ARefusedRecipientFailsTheMail) {
    site_.EMAIL_TONAME = "nobody@site.example";

    EXPECT_FALSE(Mail());

    EXPECT_TRUE(server_.Mails().empty());
    EXPECT_EQ(log_, (Lines{"ERROR -> Address Rejected By Server", "Demo Site EMail ERROR!!!"}));
    EXPECT_EQ(page_,
              (Lines{"Opening SMTP Connection", "Preparing Message", "ERROR -> Address Rejected By Server",
                     "Closing Connection", "Connection Closed"}));
    EXPECT_EQ(status_.back(), "Mail Send Error");
}

TEST_F(MailChannelTest, TheSecureMailSettingsGoWithTheMail) {
    // The loopback server offers no STARTTLS: a mail told to use it, or to log on (which needs it), must not
    // go out in the clear.
    struct Case {
        const char* security;
        const char* user;
    };
    for (const Case& c : {Case{"starttls", ""}, Case{"none", "jo@acme.example"}}) {
        SCOPED_TRACE(c.security);
        server_.Clear();
        log_.clear();
        settings_.SMTPSECURITY = c.security;
        settings_.SMTPUSER = c.user;
        settings_.SMTPPASSWORD = "s3cret";

        EXPECT_FALSE(Mail());

        Lines const commands = server_.Commands();
        EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                                [](const std::string& line) { return line.starts_with("MAIL"); }),
                  0);
        EXPECT_TRUE(server_.Mails().empty());
        ASSERT_FALSE(log_.empty());
        EXPECT_EQ(log_.back(), "Demo Site EMail ERROR!!!");
    }
}

TEST_F(MailChannelTest, AFailedMailDoesNotFailTheNextOneOfTheRun) {
    MailChannel channel = Channel();
    site_.EMAIL_TONAME = "nobody@site.example";
    ASSERT_FALSE(channel.SendSubmissionMail(true, 0, false));
    site_.name = "Next Site";
    site_.EMAIL_TONAME = "new@next.example";
    log_.clear();

    EXPECT_TRUE(channel.SendSubmissionMail(true, 1, false));

    EXPECT_EQ(log_, Lines{"Next Site E-Mailed Information."});
    EXPECT_EQ(server_.Mails().size(), 1u);
}

TEST_F(MailChannelTest, SkipOrCancelEndsAMailUnderWayWithinASecond) {
    for (std::atomic<bool>* flag : {&skip_, &cancel_}) {
        // The server holds its answer for 8 seconds, far longer than the one second allowed below,
        // so a client that waited for it would be caught. Each flag gets a server of its own.
        test::LoopbackSmtpServer stalling({{}, 8s});
        settings_.SMTP = stalling.HostPort();
        page_.clear();
        log_.clear();
        // The first round leaves skip_ set, and the second would then end before it had sent
        // anything.
        skip_ = cancel_ = false;
        auto set_at = std::chrono::steady_clock::time_point::max();
        std::thread user([&] {
            // Once the message is on its way and the server holds its answer back.
            auto const give_up = std::chrono::steady_clock::now() + 5s;
            // In a plain SMTP session the fourth command is DATA, after EHLO, MAIL and RCPT. The
            // time limit lets the thread go on and set the flag even if the session never gets
            // that far, so the test cannot hang here.
            while (std::chrono::steady_clock::now() < give_up && stalling.Commands().size() < 4) {
                std::this_thread::sleep_for(10ms);
            }
            // Time for the message itself to follow the DATA command, so that the stop falls into
            // the wait for the server's answer.
            std::this_thread::sleep_for(300ms);
            // Read before the flag is set, so the measured time covers the whole reaction. The
            // main thread reads it after join, which makes the plain variable enough.
            set_at = std::chrono::steady_clock::now();
            *flag = true;
        });

        EXPECT_FALSE(Mail());
        // Taken before join, so that waiting for the other thread is not counted.
        auto const ended = std::chrono::steady_clock::now();
        user.join();

        EXPECT_LT(ended - set_at, 1s);
        EXPECT_TRUE(stalling.Mails().empty());
        // The whole message was with the server when the user stopped it: it may still be delivered.
        std::string const uncertain = msg::MailUncertain("Demo Site");
        // The uncertain outcome is told last, after the connection is closed, and it stands in the
        // log in place of the usual "EMail ERROR!!!" line, as that would claim the mail had
        // failed.
        EXPECT_EQ(page_, (Lines{"Opening SMTP Connection", "Preparing Message", "Sending Message",
                                "MailSend Operation Canceled!", "Closing Connection", "Connection Closed",
                                uncertain}));
        EXPECT_EQ(log_, Lines{uncertain});
        EXPECT_NE(std::find(status_.begin(), status_.end(), "Operation has been canceled"), status_.end());
    }
}

} // namespace
} // namespace postrix
