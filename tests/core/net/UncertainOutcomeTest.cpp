// Which failures leave the site's outcome unknown: a request or mail that went out whole and whose answer
// never came is "uncertain" (sending it again may post twice); one that never left, or left only in part,
// is a plain failure. Real clients against loopback servers that misbehave on purpose.
#include "core/net/CurlHttpClient.h"
#include "core/net/CurlMailClient.h"

#include "core/net/LoopbackHttpServer.h"
#include "core/net/MisbehavingServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace postrix {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kForm = "name=Tool&version=1.0";

// Reads the request head and its body (the form above), then does what the case says.
void ReadForm(test::Peer& peer) {
    peer.ReadUntil("\r\n\r\n");
    peer.ReadUntil(kForm);
}

TEST(UncertainOutcome, AnHttpRequestThatWentOutWholeButGotNoAnswerIsUncertain) {
    struct Case {
        const char* name;
        std::function<void(test::Peer&)> server;
    };
    const Case cases[] = {
        {"the server reads the body and stalls past the time-out",
         [](test::Peer& peer) {
             ReadForm(peer);
             peer.Stall(5s);
         }},
        {"the server reads the body and closes without a reply", [](test::Peer& peer) { ReadForm(peer); }},
        {"the server reads the body and breaks off inside its reply",
         [](test::Peer& peer) {
             ReadForm(peer);
             peer.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nthan");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::MisbehavingServer server(c.server);
        HttpClientRequest request;
        request.url = "http://" + server.HostPort() + "/submit.cgi";
        request.body = std::string(kForm);
        request.timeout_seconds = 1;
        HttpClientResponse const response = CurlHttpClient().Send(request);
        EXPECT_FALSE(response.ok);
        EXPECT_TRUE(response.uncertain) << response.error;
        EXPECT_EQ(server.Connections(), 1);
    }
}

TEST(UncertainOutcome, AnHttpRequestThatNeverLeftOrWasAnsweredIsNotUncertain) {
    test::RefusingPort refusing;
    HttpClientRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/submit.cgi";
    request.body = std::string(kForm);
    request.timeout_seconds = 2;
    HttpClientResponse const refused = CurlHttpClient().Send(request);
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.uncertain) << refused.error;

    test::LoopbackHttpServer answering(test::ScriptedReply{500, "broken", 0ms, 0});
    request.url = answering.Url("/submit.cgi");
    HttpClientResponse const answered = CurlHttpClient().Send(request);
    EXPECT_TRUE(answered.ok);
    EXPECT_FALSE(answered.uncertain);
}

// An SMTP server that plays along up to `drop_at` (a command's first word, or "." for the end of the
// message) and hangs up there without a reply.
std::function<void(test::Peer&)> SmtpDroppingAt(std::string drop_at) {
    return [drop_at](test::Peer& peer) {
        peer.Send("220 loopback ESMTP\r\n");
        for (std::size_t from = 0; peer.ReadUntil("\r\n");) {
            std::string const line = peer.received.substr(from, peer.received.size() - from);
            from = peer.received.size();
            if (line.starts_with(drop_at)) {
                return;
            }
            if (line.starts_with("EHLO")) {
                peer.Send("250 loopback\r\n");
            } else if (line.starts_with("DATA")) {
                peer.Send("354 go ahead\r\n");
                if (!peer.ReadUntil("\r\n.\r\n") || drop_at == ".") {
                    return;
                }
                from = peer.received.size();
                peer.Send("250 queued\r\n");
            } else if (line.starts_with("QUIT")) {
                peer.Send("221 bye\r\n");
                return;
            } else {
                peer.Send("250 ok\r\n");
            }
        }
    };
}

TEST(UncertainOutcome, AMailIsUncertainOnlyWhenTheConnectionDropsAfterItsData) {
    struct Case {
        const char* drop_at;
        bool ok;
        bool uncertain;
    };
    const Case cases[] = {
        {".", false, true},       // the whole message went out; the final reply never came
        {"DATA", false, false},   // the message never left
        {"RCPT", false, false},   //
        {"NOTHING", true, false}, // a server that plays along to the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drop_at);
        test::MisbehavingServer server(SmtpDroppingAt(c.drop_at));
        MailMessage message;
        message.server = server.HostPort();
        message.from_address = "me@example.org";
        message.recipients = {"sites@example.com"};
        message.subject = "New program";
        message.body = "Hello\r\n";
        message.stall_seconds = 2;
        MailResult const result = CurlMailClient().Send(message);
        EXPECT_EQ(result.ok, c.ok) << result.error;
        EXPECT_EQ(result.uncertain, c.uncertain) << result.error;
    }
}

} // namespace
} // namespace postrix
