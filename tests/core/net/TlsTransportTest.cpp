// Mail, FTP and HTTP over TLS against real loopback servers with a test authority: STARTTLS with a log-on
// that happens only once the connection is encrypted, implicit TLS, explicit FTPS, https, certificates that
// do not verify, and a log-on that would go out in the clear, refused before anything is sent.
#include "core/net/CurlFtpClient.h"
#include "core/net/CurlHttpClient.h"
#include "core/net/CurlMailClient.h"
#include "core/net/TlsTrust.h"

#include "core/net/LoopbackHttpServer.h"
#include "support/TempDir.h"
#include "support/TlsServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace postrix {
namespace {

namespace fs = std::filesystem;
using test::TlsFixture;
using test::TlsServer;

// Names are matched without regard to case but otherwise exactly: a trailing blank or the name
// "ssl" gives no value, while an empty text means no encryption.
TEST(MailSecurity, NamesAndDefaultPorts) {
    const std::pair<std::string, std::optional<MailSecurity>> names[] = {
        {"", MailSecurity::None},
        {"none", MailSecurity::None},
        {"STARTTLS", MailSecurity::StartTls},
        {"starttls", MailSecurity::StartTls},
        {"Tls", MailSecurity::Tls},
        {"ssl", std::nullopt},
        {"tls ", std::nullopt},
    };
    for (auto const& [text, security] : names) {
        EXPECT_EQ(ParseMailSecurity(text), security) << text;
    }
    EXPECT_EQ(DefaultMailPort(MailSecurity::None), 25);
    EXPECT_EQ(DefaultMailPort(MailSecurity::StartTls), 587);
    EXPECT_EQ(DefaultMailPort(MailSecurity::Tls), 465);
    // The second argument is the port for an address that names none; a port in the address wins
    // over it. The colons inside the brackets of "[::1]" must not be taken for a port separator.
    EXPECT_EQ(ParseMailServer("mail.example.com", 587)->port, 587);
    EXPECT_EQ(ParseMailServer("mail.example.com:2525", 587)->port, 2525);
    EXPECT_EQ(ParseMailServer("[::1]", 465)->port, 465);
}

TEST(CaBundle, AddsTheUserFileToTheSystemBundle) {
    test::TempDir dir;
    // Written without a line break at its end. Joining has to add one, as the expected "SYSTEM
    // BUNDLE\n" below shows, or the first line of the user's certificate would run into the last
    // line of the system bundle.
    std::ofstream(dir / "system.pem") << "SYSTEM BUNDLE";
    std::ofstream(dir / "notes.txt") << "not a certificate\n";
    std::string const ca = TlsServer::Read(TlsFixture("ca.pem"));

    CaBundle const both = CombinedCaBundle(dir / "system.pem", TlsFixture("ca.pem"));
    EXPECT_EQ(both.error, "");
    EXPECT_EQ(both.pem, "SYSTEM BUNDLE\n" + ca);
    // A missing system bundle still leaves the user's authorities usable, and an empty user path
    // gives the system bundle unchanged, with no line break added.
    EXPECT_EQ(CombinedCaBundle(dir / "missing.pem", TlsFixture("ca.pem")).pem, ca);
    EXPECT_EQ(CombinedCaBundle(dir / "system.pem", "").pem, "SYSTEM BUNDLE");

    EXPECT_EQ(CombinedCaBundle(dir / "system.pem", dir / "gone.pem").error,
              "Cannot read the CA file \"" + (dir / "gone.pem").string() + "\"");
    // On Linux a directory can be opened for reading and fails only when it is read, so a check of
    // the opening alone would let this case through.
    EXPECT_EQ(CombinedCaBundle(dir / "system.pem", dir.path()).error,
              "Cannot read the CA file \"" + dir.path().string() + "\"");
    // A file that can be read but holds no certificate has its own message, so the user can tell a
    // wrong path from a wrong file.
    EXPECT_EQ(CombinedCaBundle(dir / "system.pem", dir / "notes.txt").error,
              "The CA file \"" + (dir / "notes.txt").string() + "\" holds no PEM certificate");
}

// Each test gets its own directory and client. The servers are locals of the test body, so they
// are gone before `dir_` is destroyed, which holds their files.
class SecureMail : public testing::Test {
protected:
    // Builds a mail that should go through: the server's own user and password, and the test
    // authority as CA file. A test then changes just the field it is about, so a refusal can be
    // put down to that change.
    MailMessage Message(const TlsServer& server, MailSecurity security, bool log_on = true) const {
        MailMessage message;
        message.server = server.Address();
        message.transport.security = security;
        if (log_on) {
            message.transport.user = TlsServer::kUser;
            message.transport.password = TlsServer::kPassword;
        }
        message.transport.ca_file = TlsFixture("ca.pem").string();
        message.from_address = "author@example.com";
        message.recipients = {"submit@example.net"};
        message.subject = "Widget Pro 2.1";
        message.body = "Hello\r\n";
        message.stall_seconds = 10;
        return message;
    }
    // Asks about the first mail only; a second one to the same server is stored as 2.eml.
    static bool Delivered(const TlsServer& server) { return fs::exists(server.Out() / "1.eml"); }

    test::TempDir dir_;
    CurlMailClient client_;
};

TEST_F(SecureMail, StartTlsLogsOnOnlyOnceEncryptedAndDelivers) {
    TlsServer server(dir_ / "server", "smtp", "starttls");
    MailResult const result = client_.Send(Message(server, MailSecurity::StartTls));

    // Stops the test here on failure and shows the client's error; the log and the stored mail
    // mean little after a failed send.
    ASSERT_TRUE(result.ok) << result.error;
    // The server offers AUTH only after STARTTLS and notes whether each step came encrypted.
    EXPECT_EQ(server.Log(), "AUTH PLAIN tls=True user=mailer\nDATA tls=True auth=True\n");
    // The log shows that DATA took place; this shows that the mail's own header reached the
    // server's file.
    EXPECT_NE(TlsServer::Read(server.Out() / "1.eml").find("Subject: Widget Pro 2.1"), std::string::npos);
}

TEST_F(SecureMail, ImplicitTlsDeliversWithAndWithoutLogOn) {
    TlsServer server(dir_ / "server", "smtp", "tls");
    // The last argument leaves user and password unset, so the client has nothing to log on with.
    MailResult const anonymous = client_.Send(Message(server, MailSecurity::Tls, false));
    ASSERT_TRUE(anonymous.ok) << anonymous.error;
    MailResult const logged_on = client_.Send(Message(server, MailSecurity::Tls));
    ASSERT_TRUE(logged_on.ok) << logged_on.error;

    // Both mails go to one server, so its log holds both in order: the first has DATA without a
    // log-on, the second AUTH and then DATA. Comparing the whole text also catches an extra or
    // repeated step.
    EXPECT_EQ(server.Log(),
              "DATA tls=True auth=False\nAUTH PLAIN tls=True user=mailer\nDATA tls=True auth=True\n");
    EXPECT_TRUE(fs::exists(server.Out() / "2.eml"));
}

// Each row breaks one condition of a trusted connection: the issuer of the certificate, the
// authority the client knows, or the offer of STARTTLS. Whatever the cause, the server must have
// logged neither a log-on nor a message.
TEST_F(SecureMail, ServersThatCannotBeTrustedGetNeitherPasswordNorMail) {
    struct Case {
        const char* name;
        const char* mode; // the server's
        const char* cert; // the server's
        MailSecurity security;
        bool ca_file;        // the test authority added
        const char* because; // part of the error
    };
    const Case cases[] = {
        {"certificate of another issuer, STARTTLS", "starttls", "rogue", MailSecurity::StartTls, true,
         "certificate"},
        {"certificate of another issuer, TLS", "tls", "rogue", MailSecurity::Tls, true, "certificate"},
        {"test authority not added: the system store alone", "starttls", "server", MailSecurity::StartTls,
         false, "certificate"},
        {"no STARTTLS on offer", "plain", "server", MailSecurity::StartTls, true, "STARTTLS"},
    };
    // Numbers the directories "server0", "server1" and so on, so that a log or mail from one row
    // cannot be taken for the next row's.
    int n = 0;
    for (auto const& c : cases) {
        TlsServer server(dir_ / ("server" + std::to_string(n++)), "smtp", c.mode, c.cert);
        MailMessage message = Message(server, c.security);
        if (!c.ca_file) {
            // Leaves the client with the system store, which does not know the test authority; the
            // certificate itself is the good one.
            message.transport.ca_file.clear();
        }
        MailResult const result = client_.Send(message);

        EXPECT_FALSE(result.ok) << c.name;
        // The cause has to be named, because a send that failed for some other reason, such as no
        // connection at all, would also satisfy the check of `ok`.
        EXPECT_NE(result.error.find(c.because), std::string::npos) << c.name << ": " << result.error;
        // Here npos is the wanted result: the error text must not repeat the password.
        EXPECT_EQ(result.error.find(TlsServer::kPassword), std::string::npos) << c.name;
        EXPECT_EQ(server.Log(), "") << c.name;
        EXPECT_FALSE(Delivered(server)) << c.name;
    }
}

TEST_F(SecureMail, LogOnWithoutTlsIsRefusedBeforeConnecting) {
    // This server takes AUTH in the clear: a password sent would show in its log.
    TlsServer server(dir_ / "server", "smtp", "plain");
    MailResult const result = client_.Send(Message(server, MailSecurity::None));

    EXPECT_FALSE(result.ok);
    // Tells a refusal made by the client itself from one that came out of a talk with the server.
    EXPECT_FALSE(result.connected);
    EXPECT_EQ(result.error,
              "The SMTP password is not sent over an unencrypted connection: choose STARTTLS or "
              "TLS for the SMTP server, or clear the SMTP user name");
    EXPECT_EQ(server.Log(), "");

    // Without a log-on the plain server still takes mail as before.
    MailResult const plain = client_.Send(Message(server, MailSecurity::None, false));
    ASSERT_TRUE(plain.ok) << plain.error;
    // The log covers both sends, so its single DATA line shows two things: the refused mail left
    // no trace, and the server was reachable all along, which gives the empty log above its
    // meaning.
    EXPECT_EQ(server.Log(), "DATA tls=False auth=False\n");
}

// Three faulty mails go to one server. The first two must stop inside the client; the third gets
// as far as the log-on and is turned away there.
TEST_F(SecureMail, UnusableCaFileOrCredentialsStopTheMailBeforeItGoes) {
    TlsServer server(dir_ / "server", "smtp", "starttls");
    MailMessage missing_ca = Message(server, MailSecurity::StartTls);
    missing_ca.transport.ca_file = (dir_ / "nowhere.pem").string();
    MailMessage broken_user = Message(server, MailSecurity::StartTls);
    // A line break ends an SMTP command, so a user name containing one could bring a second
    // command, here RSET, into the session.
    broken_user.transport.user = "mailer\r\nRSET";
    MailMessage wrong_password = Message(server, MailSecurity::StartTls);
    wrong_password.transport.password = "guess";

    EXPECT_EQ(client_.Send(missing_ca).error,
              "Cannot read the CA file \"" + missing_ca.transport.ca_file + "\"");
    EXPECT_EQ(client_.Send(broken_user).error, "The SMTP user name contains a line break");
    MailResult const refused = client_.Send(wrong_password);
    EXPECT_FALSE(refused.ok);
    // The error of a refused log-on must not show the password that was tried.
    EXPECT_EQ(refused.error.find("guess"), std::string::npos) << refused.error;
    // The log adds up over all three sends, so this one line belongs to the wrong password. The
    // missing CA file and the broken user name caused no entry, and no DATA followed the refusal.
    EXPECT_EQ(server.Log(), "AUTH PLAIN tls=True user=mailer\n");
    EXPECT_FALSE(Delivered(server));
}

class Ftps : public testing::Test {
protected:
    // The authority is set for plain log-ons too, so `tls` alone makes the difference between the
    // two.
    FtpLogonData Logon(const TlsServer& server, bool tls) const {
        // Active mode: see tls_servers.py.
        FtpLogonData logon{server.Address(), TlsServer::kUser, TlsServer::kPassword, false};
        logon.tls = tls;
        logon.ca_file = TlsFixture("ca.pem").string();
        return logon;
    }
    // The callback keeps `this` and appends to `trail_`, one line for each entry. Nothing empties
    // the trail, so a test with several log-ons finds them all in it, in order.
    FtpEvents Recording() {
        FtpEvents events;
        events.trail = [this](FtpTrailKind, std::string_view text) { trail_ += std::string(text) + "\n"; };
        return events;
    }

    test::TempDir dir_;
    CurlFtpClient client_;
    std::string trail_;
};

TEST_F(Ftps, ExplicitTlsLogsOnWithThePasswordMaskedInTheTrail) {
    TlsServer server(dir_ / "server", "ftps");

    FtpResult const logon = client_.Logon(Logon(server, true), Recording());
    // On failure the trail is printed with the error, which shows how far the log-on came.
    ASSERT_TRUE(logon.ok) << logon.error << "\n" << trail_;
    client_.Logoff();

    // The server takes USER only after AUTH TLS, and the data connections are to be encrypted too.
    EXPECT_NE(trail_.find("AUTH TLS\n"), std::string::npos) << trail_;
    EXPECT_NE(trail_.find("230 Login successful.\n"), std::string::npos) << trail_;
    // AUTH TLS covers the control connection only; PROT P asks for the same protection on data
    // connections.
    EXPECT_NE(trail_.find("PROT P\n"), std::string::npos) << trail_;
    // The two password checks belong together: the masked line proves that the PASS step was
    // recorded at all, and the next check that the real password stands nowhere else in the trail.
    EXPECT_NE(trail_.find("PASS ********\n"), std::string::npos) << trail_;
    EXPECT_EQ(trail_.find(TlsServer::kPassword), std::string::npos) << trail_;
}

TEST_F(Ftps, LogOnFailsCleanlyWhereTlsIsMissingOrUntrusted) {
    TlsServer trusted(dir_ / "trusted", "ftps");
    // Speaks the same protocol as the other server and differs in its certificate, which the test
    // authority did not issue.
    TlsServer rogue(dir_ / "rogue", "ftps", "starttls", "rogue");

    // The server wants TLS: a plain log-on is turned away, which shows the log-on above was encrypted.
    EXPECT_FALSE(client_.Logon(Logon(trusted, false), Recording()).ok);
    FtpResult const untrusted = client_.Logon(Logon(rogue, true), Recording());
    EXPECT_FALSE(untrusted.ok);
    EXPECT_NE(untrusted.error.find("certificate"), std::string::npos) << untrusted.error;
    // The trail holds both log-ons made so far, so this covers the plain one as well as the one
    // with the untrusted certificate: neither came to the point of sending a password.
    EXPECT_EQ(trail_.find("PASS"), std::string::npos) << trail_;

    // Uses the server whose certificate would verify, so the unreadable CA file is the only thing
    // left to fail on.
    FtpLogonData no_ca = Logon(trusted, true);
    no_ca.ca_file = (dir_ / "nowhere.pem").string();
    EXPECT_EQ(client_.Logon(no_ca, Recording()).error, "Cannot read the CA file \"" + no_ca.ca_file + "\"");
}

TEST(Https, TheUsersCaFileIsTrustedBesideTheSystemStore) {
    test::TempDir dir;
    TlsServer trusted(dir / "trusted", "https");
    TlsServer rogue(dir / "rogue", "https", "starttls", "rogue");
    // Both servers hold the file, so a failed request to `rogue` cannot be explained by a missing
    // download.
    for (const TlsServer* server : {&trusted, &rogue}) {
        std::ofstream(server->Out() / "tool.zip") << "PK tool";
    }
    std::string const ca = TlsFixture("ca.pem").string();
    std::string const missing = (dir / "nowhere.pem").string();
    struct Case {
        const char* name;
        // A reference, since the rows share two running servers; both are declared before the
        // table and so outlive it.
        const TlsServer& server;
        std::string ca_file;
        std::string error; // part of the error; empty: the file arrives
    };
    const Case cases[] = {
        {"test authority added", trusted, ca, ""},
        {"test authority not added: the system store alone", trusted, "", "certificate"},
        {"another authority's file", trusted, TlsFixture("rogue.pem").string(), "certificate"},
        {"certificate of another issuer", rogue, ca, "certificate"},
        {"CA file that cannot be read", trusted, missing, "Cannot read the CA file \"" + missing + "\""},
    };
    CurlHttpClient client;
    for (auto const& c : cases) {
        HttpClientRequest request;
        request.method = HttpMethod::Get;
        request.url = "https://" + c.server.LocalhostAddress() + "/tool.zip";
        request.ca_file = c.ca_file;
        request.timeout_seconds = 10;
        HttpClientResponse const response = client.Send(request);

        // An empty `error` in the row stands for success, so the request must succeed in exactly
        // those rows.
        EXPECT_EQ(response.ok, c.error.empty()) << c.name << ": " << response.error;
        // Searching for an empty text finds it at position 0, so this check passes for the
        // successful row without a special case.
        EXPECT_NE(response.error.find(c.error), std::string::npos) << c.name << ": " << response.error;
        if (response.ok) {
            EXPECT_EQ(response.status, 200) << c.name;
            EXPECT_EQ(response.body, "PK tool") << c.name;
        }
    }
    // Only the trusted request reached a server.
    EXPECT_EQ(trusted.Log(), "GET /tool.zip\n");
    // Four of the five rows go to `trusted`, yet its log has one GET: the other three ended before
    // a request was logged. The row for `rogue` likewise left nothing.
    EXPECT_EQ(rogue.Log(), "");
}

// The counterpart to the last row above: the same kind of unreadable CA file stops an https
// request, but must not matter for a plain http address, where no certificate is checked.
TEST(Https, AnUnusableCaFileLeavesPlainHttpAlone) {
    test::TempDir dir;
    test::LoopbackHttpServer server;
    HttpClientRequest request;
    request.url = server.Url("/submit");
    request.body = "a=1";
    request.ca_file = (dir / "nowhere.pem").string();
    HttpClientResponse const response = CurlHttpClient().Send(request);
    EXPECT_TRUE(response.ok) << response.error;
    // The server records a request before it replies, so the count is settled once the response is
    // here; it also shows that the request was sent only once.
    EXPECT_EQ(server.Requests().size(), 1u);
}

} // namespace
} // namespace postrix
