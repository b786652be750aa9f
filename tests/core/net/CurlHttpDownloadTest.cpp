// The HTTP client's download side: the body handed to a sink piece by piece, the header and connection
// notes, and a sink that cannot take more ending the transfer.
#include "core/net/CurlHttpClient.h"

#include "core/net/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace postrix {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;

// Each test scripts the answer of a loopback server, builds a request with Download, sends it
// through a fresh client and compares the response with what the callbacks wrote into this struct.
// Body bytes and events are kept apart, so the order of connection and header notes can be
// compared exactly, however the body was split into pieces. The callbacks hold a reference to the
// struct, so it must outlive the Send call.
struct Notes {
    std::string received;
    std::vector<std::string> events;
};

HttpClientRequest Download(const LoopbackHttpServer& server, Notes& notes) {
    HttpClientRequest request;
    request.method = HttpMethod::Get;
    request.url = server.Url("/file.zip");
    request.timeout_seconds = 5;
    request.user_agent = "Tester/1";
    request.body_sink = [&notes](std::string_view piece) {
        notes.received += piece;
        return true;
    };
    request.on_header = [&notes](std::string_view name, std::string_view value) {
        notes.events.push_back("header " + std::string(name) + "=" + std::string(value));
    };
    request.on_connected = [&notes](std::string_view) { notes.events.emplace_back("connected"); };
    request.on_disconnected = [&notes](std::string_view text) {
        notes.events.push_back("disconnected " + std::string(text));
    };
    return request;
}

TEST(CurlHttpDownload, TheBodyGoesToTheSinkAndTheNotesComeInOrder) {
    std::string const body(100000, 'b');
    // With 0 the server announces a Content-Length, with 4096 it uses chunked transfer coding; the
    // sink must get the same 100000 bytes both times, without the chunk framing.
    for (std::size_t chunk : {std::size_t{0}, std::size_t{4096}}) {
        LoopbackHttpServer server({200, body, 0ms, chunk});
        Notes notes;

        HttpClientResponse const response = CurlHttpClient().Send(Download(server, notes));

        ASSERT_TRUE(response.ok) << response.error;
        // A body given to the sink must not be collected in the response as well.
        EXPECT_TRUE(response.body.empty());
        EXPECT_EQ(notes.received, body);
        std::vector<std::string> const expected =
            chunk == 0 ? std::vector<std::string>{"connected", "header Content-Length=100000",
                                                  "header Connection=close", "disconnected OK"}
                       : std::vector<std::string>{"connected", "header Transfer-Encoding=chunked",
                                                  "header Connection=close", "disconnected OK"};
        EXPECT_EQ(notes.events, expected);
        // The line breaks on both sides pin the whole header line, so a longer agent text would
        // not match.
        EXPECT_NE(server.Requests().at(0).find("\r\nUser-Agent: Tester/1\r\n"), std::string::npos);
    }
}

TEST(CurlHttpDownload, ASinkThatRefusesEndsTheTransferAsAFailure) {
    LoopbackHttpServer server({200, std::string(100000, 'b'), 0ms});
    Notes notes;
    HttpClientRequest request = Download(server, notes);
    // Only the sink is replaced; the other callbacks from Download still record into notes.
    request.body_sink = [](std::string_view) { return false; };

    HttpClientResponse const response = CurlHttpClient().Send(request);

    EXPECT_FALSE(response.ok);
    EXPECT_FALSE(response.error.empty());
    // The closing note carries the same error text as the response, where a good transfer says OK.
    EXPECT_EQ(notes.events.back(), "disconnected " + response.error);
}

} // namespace
} // namespace postrix
