// The mail transport against a real loopback SMTP server: what the server receives, the refusals made
// before anything is sent, a refused recipient, an abort while the server holds back its answer, and a
// server that stops reading the message.
#include "core/net/CurlMailClient.h"

#include "core/net/LoopbackSmtpServer.h"
#include "core/net/MailParts.h"
#include "core/net/MisbehavingServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace postrix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Builds a valid message to a loopback SMTP server, which each sending test adjusts, sends through
// CurlMailClient and then checks twice: in the returned MailResult and in what the server
// recorded. The defaults are awkward on purpose, with quotes in the sender name and a line holding
// a single dot in the body, which SMTP would take as the end of the message if it were sent
// unescaped. Received mail is split into headers and parts by the MailParts helpers, so the checks
// compare decoded content. One test needs no server and checks how the server setting is parsed.
MailMessage Message(const test::LoopbackSmtpServer& server) {
    MailMessage message;
    message.server = server.HostPort();
    message.from_address = "me@example.org";
    message.from_name = "Jo \"JJ\" Smith";
    message.recipients = {"sites@example.com"};
    message.subject = "New program";
    message.body = "Hello\r\n.\r\nBye\r\n";
    message.stall_seconds = 5;
    return message;
}

TEST(CurlMailClient, TheServerReceivesEnvelopeHeadersBodyAndAttachmentsInOrder) {
    test::LoopbackSmtpServer server;
    test::TempDir dir;
    // The length is given because the text starts with a null byte, which would otherwise end it
    // at once: three raw bytes, "zip", CR and LF make 8.
    std::string const binary("\x00\xFF\x01zip\r\n", 8);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Send reads it.
    std::ofstream(dir.path() / "tool.zip", std::ios::binary) << binary;
    MailMessage message = Message(server);
    message.headers = {{"X-Mailer", "Postrix 2.24"}};
    // The first attachment is read from its path, the second has no path and brings its content in
    // memory.
    message.attachments = {{"tool.zip", (dir.path() / "tool.zip").string(), std::nullopt},
                           {"notes.txt", "",
                            std::string("a\xBA"
                                        "b")}};
    std::vector<MailStage> stages;
    std::uint64_t last_sent = 0, last_total = 0;
    message.on_stage = [&](MailStage stage) { stages.push_back(stage); };
    message.on_progress = [&](std::uint64_t sent, std::uint64_t total) {
        last_sent = sent;
        last_total = total;
    };

    MailResult const result = CurlMailClient().Send(message);

    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.connected);
    EXPECT_EQ(stages, (std::vector<MailStage>{MailStage::Opening, MailStage::Preparing, MailStage::Sending,
                                              MailStage::Sent}));
    // Without this check the next one would also pass if progress was never reported, as both
    // counters start at 0.
    EXPECT_GT(last_total, 0u);
    EXPECT_GE(last_sent, last_total); // libcurl counts the message's closing line too
    auto const mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    // Sender and recipient here come from the SMTP envelope; the headers inside the message are
    // checked separately below.
    EXPECT_EQ(mails[0].from, "me@example.org");
    EXPECT_EQ(mails[0].to, std::vector<std::string>{"sites@example.com"});
    test::MailPart const mail = test::ReadPart(mails[0].data);
    // Quotes inside the display name must be escaped with backslashes, or the quoted name would
    // end early.
    EXPECT_EQ(mail.headers.at("from"), "\"Jo \\\"JJ\\\" Smith\" <me@example.org>");
    EXPECT_EQ(mail.headers.at("to"), "<sites@example.com>");
    EXPECT_EQ(mail.headers.at("subject"), "New program");
    EXPECT_EQ(mail.headers.at("x-mailer"), "Postrix 2.24");
    EXPECT_EQ(test::Lower(mail.headers.at("mime-version")), "1.0");
    EXPECT_TRUE(std::regex_match(mail.headers.at("date"),
                                 std::regex(R"((Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d (Jan|Feb|Mar|Apr|May|Jun|)"
                                            R"(Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d\d:\d\d:\d\d \+0000)")))
        << mail.headers.at("date");
    // The part after the @ is the domain of the sender address, not the loopback server's host.
    EXPECT_TRUE(
        std::regex_match(mail.headers.at("message-id"), std::regex(R"(<[0-9a-f]+\.\d+@example\.org>)")))
        << mail.headers.at("message-id");

    auto const parts = test::ReadParts(mail);
    // The text comes first, then the attachments in the order they were added.
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].headers.at("content-type"), "text/plain; charset=US-ASCII");
    EXPECT_EQ(parts[0].body, "Hello\r\n.\r\nBye\r\n");
    EXPECT_EQ(parts[1].body, binary);
    EXPECT_NE(parts[1].headers.at("content-disposition").find("filename=\"tool.zip\""), std::string::npos);
    // The literal is split because a hex escape takes in every hex digit that follows, and "b" is
    // one.
    EXPECT_EQ(parts[2].body, "a\xBA"
                             "b");
    EXPECT_NE(parts[2].headers.at("content-disposition").find("filename=\"notes.txt\""), std::string::npos);
}

TEST(CurlMailClient, TextBeyondAsciiIsEncodedAndReadsBackTheSame) {
    test::LoopbackSmtpServer server;
    MailMessage message = Message(server);
    message.from_name = "Zoë Müller";
    // Long enough for several encoded-words, each of which must hold whole characters.
    message.subject = "Nouveautés: café crème für Ärzte — ünïcödé ✓ " + std::string(40, 'x') + " éé";
    // A line of 1200 characters is over the 998 that a mail line may hold, so the encoding has to
    // break it and the reader has to join it again.
    message.body = "Grüße\r\n" + std::string(1200, 'a') + "\r\n";

    MailResult const result = CurlMailClient().Send(message);

    ASSERT_TRUE(result.ok) << result.error;
    auto const mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    for (char c : mails[0].data) {
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "the message must travel as 7-bit text";
    }
    test::MailPart const mail = test::ReadPart(mails[0].data);
    EXPECT_EQ(test::DecodeEncodedWords(mail.headers.at("subject")), message.subject);
    EXPECT_EQ(test::DecodeEncodedWords(mail.headers.at("from")), "Zoë Müller <me@example.org>");
    // Walks from one CR LF to the next; start moves 2 past each break, so the measured length
    // leaves the break itself out.
    std::size_t start = 0;
    for (std::size_t end = mails[0].data.find("\r\n"); end != std::string::npos;
         start = end + 2, end = mails[0].data.find("\r\n", start)) {
        EXPECT_LE(end - start, 998u);
    }
    auto const parts = test::ReadParts(mail);
    ASSERT_EQ(parts.size(), 1u);
    // The same kind of part is labelled US-ASCII when the body holds only ASCII, as in the test
    // above.
    EXPECT_EQ(parts[0].headers.at("content-type"), "text/plain; charset=UTF-8");
    EXPECT_EQ(parts[0].body, message.body);
}

// Every line on the wire, its CR LF left out.
std::vector<std::string> WireLines(const std::string& data) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = data.find("\r\n"); end != std::string::npos;
         start = end + 2, end = data.find("\r\n", start)) {
        lines.push_back(data.substr(start, end - start));
    }
    lines.push_back(data.substr(start));
    return lines;
}

TEST(CurlMailClient, NoLineOfAnAsciiBodyGoesOutLongerThanTheLineLimit) {
    std::string const long_line(1200, 'a');
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"long first line", long_line + "\r\nBye\r\n"},
        {"long line after short ones", "Program: Tool\r\nVersion: 1.0\r\n" + long_line + "\r\nBye\r\n"},
        {"long last line without a line end", "Hello\r\n\r\n" + long_line},
        {"two long lines", "Hello\r\n" + long_line + "\r\n" + long_line + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LoopbackSmtpServer server;
        MailMessage message = Message(server);
        message.body = c.body;

        MailResult const result = CurlMailClient().Send(message);

        ASSERT_TRUE(result.ok) << result.error;
        auto const mails = server.Mails();
        ASSERT_EQ(mails.size(), 1u);
        for (std::string const& line : WireLines(mails[0].data)) {
            EXPECT_LE(line.size(), 998u) << line.substr(0, 40) << "...";
        }
        auto const parts = test::ReadParts(test::ReadPart(mails[0].data));
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_TRUE(parts[0].body == c.body) << "the body reads back otherwise";
    }
}

TEST(CurlMailClient, FileNamesBeyondAsciiTravelAsRfc2231Parameters) {
    test::LoopbackSmtpServer server;
    MailMessage message = Message(server);
    struct Case {
        std::string name, disposition;
    };
    std::vector<Case> const cases{
        {"tool.zip", "attachment; filename=\"tool.zip\""},
        {"a \"b\"\\c.txt", "attachment; filename=\"a \\\"b\\\"\\\\c.txt\""},
        // Each character beyond ASCII is one "_" in the fallback.
        {"Über ✓.txt", "attachment; filename*=UTF-8''%C3%9Cber%20%E2%9C%93.txt; filename=\"_ber _.txt\""},
        // A reader would decode "=?...?=" even in quotes.
        {"x=?UTF-8?B?SGk=?=.txt", "attachment; filename*=UTF-8''x%3D%3FUTF-8%3FB%3FSGk%3D%3F%3D.txt; "
                                  "filename=\"x=_UTF-8_B_SGk=_=.txt\""},
    };
    for (const Case& c : cases) {
        message.attachments.push_back({c.name, "", std::string("data")});
    }

    MailResult const result = CurlMailClient().Send(message);

    ASSERT_TRUE(result.ok) << result.error;
    auto const mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    auto const parts = test::ReadParts(test::ReadPart(mails[0].data));
    ASSERT_EQ(parts.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(parts[i + 1].headers.at("content-disposition"), cases[i].disposition) << cases[i].name;
        EXPECT_EQ(parts[i + 1].headers.at("content-type"), "application/octet-stream") << cases[i].name;
        EXPECT_EQ(parts[i + 1].body, "data") << cases[i].name;
    }
}

TEST(CurlMailClient, HeaderTextAReaderWouldDecodeIsEncoded) {
    test::LoopbackSmtpServer server;
    MailMessage message = Message(server);
    message.subject = "Price =?UTF-8?B?SGk=?= now";
    message.from_name = "Jo =?UTF-8?B?SGk=?=";
    message.headers = {{"X-Note", "=?x?="}};

    MailResult const result = CurlMailClient().Send(message);

    ASSERT_TRUE(result.ok) << result.error;
    auto const mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    test::MailPart const mail = test::ReadPart(mails[0].data);
    for (auto const& [header, value] :
         std::vector<std::pair<std::string, std::string>>{{"subject", message.subject},
                                                          {"from", "Jo =?UTF-8?B?SGk=?= <me@example.org>"},
                                                          {"x-note", "=?x?="}}) {
        EXPECT_EQ(mail.headers.at(header).rfind("=?UTF-8?B?", 0), 0u) << mail.headers.at(header);
        EXPECT_EQ(test::DecodeEncodedWords(mail.headers.at(header)), value) << header;
    }
}

TEST(CurlMailClient, HeaderTextIsEncodedAsReadersExpectIt) {
    std::string const umlauts = [] {
        std::string text;
        for (int i = 0; i < 30; ++i) {
            text += "\xC3\xBC";
        }
        return text;
    }();
    struct Case {
        std::string text, wire;
    };
    for (auto const& c : {
             Case{"Plain text", "Plain text"},
             Case{"Tab\there", "Tab\there"},
             Case{"\xC3\xA9", "=?UTF-8?B?w6k=?="},
             Case{"Caf\xC3\xA9", "=?UTF-8?B?Q2Fmw6k=?="},
             Case{"a\x7F"
                  "b",
                  "=?UTF-8?B?YX9i?="},
             Case{"ab=?", "=?UTF-8?B?YWI9Pw==?="},
             // 60 bytes: the first word ends before the character the 45th byte is in, the rest follows on
             // a continuation line.
             Case{umlauts, "=?UTF-8?B?w7zDvMO8w7zDvMO8w7zDvMO8w7zDvMO8w7zDvMO8w7zDvMO8w7zDvMO8w7w=?=\r\n "
                           "=?UTF-8?B?w7zDvMO8w7zDvMO8w7zDvA==?="},
         }) {
        EXPECT_EQ(EncodeHeaderText(c.text), c.wire);
    }
}

TEST(CurlMailClient, LineBreaksAndNullsAreRefusedBeforeAnythingIsSent) {
    test::LoopbackSmtpServer server;
    struct Case {
        void (*spoil)(MailMessage&);
        std::string error;
    };
    // Each case spoils one field of an otherwise valid message, so the expected error can come
    // only from that field. A lone CR or a lone LF counts as a line break too, and the null case
    // passes its length of 6 so that the text after the null is kept.
    for (auto const& c : std::vector<Case>{
             {[](MailMessage& m) { m.server += "\r\nx"; }, "The SMTP server contains a line break"},
             {[](MailMessage& m) { m.from_address = "me@x.org>\r\nRCPT TO:<evil@x.org"; },
              "The sender address contains a line break"},
             {[](MailMessage& m) { m.recipients = {"a@x.org\nDATA"}; },
              "The recipient address contains a line break"},
             {[](MailMessage& m) { m.subject = "Hi\r\nBcc: evil@x.org"; },
              "The subject contains a line break"},
             {[](MailMessage& m) { m.from_name = std::string("Jo\0Bcc", 6); },
              "The sender name contains a null character"},
             {[](MailMessage& m) {
                  m.headers = {{"X-Postrix", "a\rb"}};
              },
              "The header X-Postrix contains a line break"},
             {[](MailMessage& m) {
                  m.headers = {{"Bcc: x\r\nX", "a"}};
              },
              "The header name \"Bcc: x\r\nX\" is not a header name"},
             {[](MailMessage& m) {
                  m.attachments = {{"a\r\n.zip", "", std::string("x")}};
              },
              "The attachment name contains a line break"},
             {[](MailMessage& m) {
                  // With no content in memory the file must be read, and its absence has to show
                  // before a connection is made.
                  m.attachments = {{"gone.zip", "/nonexistent/gone.zip", std::nullopt}};
              },
              "Cannot read the attachment \"/nonexistent/gone.zip\""},
             {[](MailMessage& m) { m.server = "me:secret@" + m.server; },
              "Invalid SMTP server: host or host:port expected"},
         }) {
        MailMessage message = Message(server);
        c.spoil(message);
        MailResult const result = CurlMailClient().Send(message);
        EXPECT_FALSE(result.ok) << c.error;
        EXPECT_FALSE(result.connected) << c.error;
        EXPECT_EQ(result.error, c.error);
    }
    // One server serves all the cases, so an empty command list proves that none of them got as
    // far as a first command.
    EXPECT_TRUE(server.Commands().empty());
}

TEST(CurlMailClient, ServerSettingNamesHostAndPort) {
    struct Case {
        std::string text;
        bool valid;
        std::string host;
        int port;
    };
    // Without a port, 25 is used, and an IPv6 address keeps its brackets in the host. Ports
    // outside 1 to 65535 fail, as 0 and 65536 show, and so do trailing characters, log-on data,
    // paths, spaces and brackets around something that is not an address.
    for (auto const& c : std::vector<Case>{{"mail.example.org", true, "mail.example.org", 25},
                                           {"127.0.0.1:2525", true, "127.0.0.1", 2525},
                                           {"[::1]", true, "[::1]", 25},
                                           {"[2001:db8::5]:587", true, "[2001:db8::5]", 587},
                                           {"", false, "", 0},
                                           {"host:", false, "", 0},
                                           {"host:0", false, "", 0},
                                           {"host:65536", false, "", 0},
                                           {"host:25x", false, "", 0},
                                           {"user:pw@host", false, "", 0},
                                           {"host/path", false, "", 0},
                                           {"a host", false, "", 0},
                                           {"[::1", false, "", 0},
                                           {"[::1]25", false, "", 0},
                                           {"[evil.host]", false, "", 0}}) {
        auto const parsed = ParseMailServer(c.text);
        // This has to stop the test on a mismatch, since the host and port are read only when a
        // value was expected and found.
        ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->host, c.host) << c.text;
            EXPECT_EQ(parsed->port, c.port) << c.text;
        }
    }
}

TEST(CurlMailClient, ARefusedRecipientFailsTheMessage) {
    test::LoopbackSmtpServer server({{"nobody@example.com"}, 0ms});
    MailMessage message = Message(server);
    message.recipients = {"nobody@example.com"};

    MailResult const result = CurlMailClient().Send(message);

    EXPECT_FALSE(result.ok);
    // Tells a refusal by the server from the refusals made before connecting, where this stays
    // false.
    EXPECT_TRUE(result.connected);
    EXPECT_EQ(result.rejected_recipient, "nobody@example.com");
    EXPECT_EQ(result.error, "550 No such user here");
    EXPECT_TRUE(server.Mails().empty());
}

TEST(CurlMailClient, AServerThatStopsReadingTheMessageFailsItWithinTheStallTime) {
    // Takes the envelope, answers DATA with 354, then reads nothing more until the client has given up (or a
    // limit well past the stall time, so that a client that waits for ever still ends the test).
    std::atomic<bool> client_done{false};
    test::MisbehavingServer server(
        [&](test::Peer& peer) {
            peer.Send("220 loopback ESMTP\r\n");
            for (std::size_t from = 0; peer.ReadUntil("\r\n");) {
                std::string const line = peer.received.substr(from);
                from = peer.received.size();
                if (line.starts_with("DATA")) {
                    peer.Send("354 go ahead\r\n");
                    auto const give_up = Clock::now() + 20s;
                    while (!client_done && Clock::now() < give_up) {
                        std::this_thread::sleep_for(20ms);
                    }
                    return;
                }
                peer.Send("250 ok\r\n");
            }
        },
        16 * 1024);
    MailMessage message;
    message.server = server.HostPort();
    message.from_address = "me@example.org";
    message.recipients = {"sites@example.com"};
    message.subject = "New program";
    // Far more than the socket buffers of both ends hold, so the sending stops halfway.
    std::string const line = std::string(76, 'x') + "\r\n";
    for (std::size_t i = 0; i < (16u << 20) / line.size(); ++i) {
        message.body += line;
    }
    message.stall_seconds = 1;

    auto const started = Clock::now();
    MailResult const result = CurlMailClient().Send(message);
    auto const took = Clock::now() - started;
    client_done = true;

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Operation timed out");
    EXPECT_FALSE(result.uncertain) << "the message never went out whole";
    // libcurl takes the speed over its last five seconds: the bytes sent before the stall count for that
    // long.
    EXPECT_GE(took, 1s);
    EXPECT_LT(took, 9s);
}

TEST(CurlMailClient, AbortEndsAStalledMessageWithinASecond) {
    // The server holds its answer for 8 seconds, so a Send that ends within a second of the abort
    // cannot have been ended by that answer.
    test::LoopbackSmtpServer server({{}, 8s});
    MailMessage message = Message(server);
    // Both flags are shared between the thread running Send and the helper thread, hence atomic.
    std::atomic<bool> sending{false}, abort{false};
    message.should_abort = [&] { return abort.load(); };
    // Once set, the flag stays set, so a later stage cannot hide from the polling thread that
    // sending began.
    message.on_stage = [&](MailStage stage) { sending = sending || stage == MailStage::Sending; };
    Clock::time_point aborted{};
    std::thread skip([&] {
        // The limit keeps the helper from waiting forever if the sending stage never comes; it
        // then aborts anyway, and the check on sending below fails.
        auto const give_up = Clock::now() + 5s;
        while (!sending && Clock::now() < give_up) {
            std::this_thread::sleep_for(10ms);
        }
        std::this_thread::sleep_for(300ms); // the message is under way, the server holds its answer back
        // The time is taken before the flag is set, so the measured span covers the client's whole
        // reaction.
        aborted = Clock::now();
        abort = true;
    });

    MailResult const result = CurlMailClient().Send(message);
    Clock::time_point const ended = Clock::now();
    // The join must come before aborted is read, because the helper thread writes it without a
    // lock.
    skip.join();

    EXPECT_TRUE(sending);
    EXPECT_LT(ended - aborted, 1s);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.canceled);
    EXPECT_TRUE(result.connected);
    EXPECT_EQ(result.error, "Operation has been canceled");
}

} // namespace
} // namespace postrix
