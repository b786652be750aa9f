#include "core/net/CurlSupport.h"

#include "core/net/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace postrix {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::RefusingPort;

using Clock = std::chrono::steady_clock;

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// A plain GET of `url`, set up as the clients set up theirs: no signals, no proxy from the environment.
EasyHandle Get(const std::string& url, char* error_buffer) {
    InitCurl();
    EasyHandle easy(curl_easy_init());
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, error_buffer);
    return easy;
}

std::function<bool()> AbortAt(std::optional<Clock::time_point> at) {
    return [at] { return at && Clock::now() >= *at; };
}

// Whether `easy` is in no multi handle: only such a handle may join one.
bool Detached(CURL* easy) {
    MultiHandle const other(curl_multi_init());
    if (curl_multi_add_handle(other.get(), easy) != CURLM_OK) {
        return false;
    }
    curl_multi_remove_handle(other.get(), easy);
    return true;
}

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

TEST(CurlSupport, ATransferEndsDoneAbortedStalledOrWithLibcurlsOwnError) {
    LoopbackHttpServer answering;
    LoopbackHttpServer silent({200, "never", 20s});
    RefusingPort refusing;
    std::string const refusing_url = "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/";
    struct Case {
        std::string_view what;
        std::string url;
        long stall_seconds;
        std::optional<std::chrono::milliseconds> abort_after;
        CURLcode ends_with;
        std::chrono::milliseconds at_least;
        std::chrono::milliseconds at_most;
    };
    for (const Case& c : std::array<Case, 4>{{
             {"done", answering.Url("/"), 0, std::nullopt, CURLE_OK, 0ms, 5000ms},
             {"refused", refusing_url, 0, std::nullopt, CURLE_COULDNT_CONNECT, 0ms, 5000ms},
             // Skip and Cancel must take effect well within a second.
             {"aborted", silent.Url("/"), 0, 300ms, CURLE_ABORTED_BY_CALLBACK, 300ms, 900ms},
             // Silence ends a transfer that has no time limit of its own.
             {"stalled", silent.Url("/"), 1, std::nullopt, CURLE_OPERATION_TIMEDOUT, 900ms, 5000ms},
         }}) {
        char error_buffer[CURL_ERROR_SIZE] = {};
        EasyHandle const easy = Get(c.url, error_buffer);
        SetStallLimit(easy.get(), c.stall_seconds);
        MultiHandle const multi(curl_multi_init());
        auto const start = Clock::now();
        std::optional<Clock::time_point> const abort_at =
            c.abort_after ? std::optional(start + *c.abort_after) : std::nullopt;

        CURLcode const code = RunTransfer(multi.get(), easy.get(), AbortAt(abort_at), error_buffer);
        auto const took = Clock::now() - start;

        EXPECT_EQ(code, c.ends_with) << c.what << ": " << curl_easy_strerror(code);
        EXPECT_GE(took, c.at_least) << c.what;
        EXPECT_LT(took, c.at_most) << c.what;
        EXPECT_TRUE(Detached(easy.get())) << c.what;
    }
}

TEST(CurlSupport, AFailureIsToldInLibcurlsWordsForThisTransfer) {
    RefusingPort refusing;
    std::string const port = std::to_string(refusing.Port());
    char error_buffer[CURL_ERROR_SIZE] = {};
    EasyHandle const easy = Get("http://127.0.0.1:" + port + "/", error_buffer);
    MultiHandle const multi(curl_multi_init());

    CURLcode const code = RunTransfer(multi.get(), easy.get(), AbortAt(std::nullopt), error_buffer);

    // The buffer names the host and port; the code's own text is the same for every server.
    EXPECT_NE(CurlErrorText(code, error_buffer).find(port), std::string::npos)
        << CurlErrorText(code, error_buffer);
    char const empty[CURL_ERROR_SIZE] = {};
    EXPECT_EQ(CurlErrorText(code, empty), curl_easy_strerror(code));
}

TEST(CurlSupport, OneEasyHandleRunsCallAfterCallInOneMultiHandle) {
    // As an FTP session does: each call runs the same handles again, after an abort too.
    LoopbackHttpServer answering;
    LoopbackHttpServer silent({200, "never", 20s});
    char error_buffer[CURL_ERROR_SIZE] = {};
    EasyHandle const easy = Get(answering.Url("/first"), error_buffer);
    MultiHandle const multi(curl_multi_init());
    auto const never = AbortAt(std::nullopt);

    EXPECT_EQ(RunTransfer(multi.get(), easy.get(), never, error_buffer), CURLE_OK);
    curl_easy_setopt(easy.get(), CURLOPT_URL, silent.Url("/second").c_str());
    EXPECT_EQ(RunTransfer(multi.get(), easy.get(), AbortAt(Clock::now() + 200ms), error_buffer),
              CURLE_ABORTED_BY_CALLBACK);
    curl_easy_setopt(easy.get(), CURLOPT_URL, answering.Url("/third").c_str());
    EXPECT_EQ(RunTransfer(multi.get(), easy.get(), never, error_buffer), CURLE_OK);
    EXPECT_EQ(answering.Requests().size(), 2u);
}

TEST(CurlSupport, AnAbortCheckThatThrowsLeavesTheHandlesApart) {
    LoopbackHttpServer silent({200, "never", 20s});
    char error_buffer[CURL_ERROR_SIZE] = {};
    EasyHandle const easy = Get(silent.Url("/"), error_buffer);
    MultiHandle const multi(curl_multi_init());
    auto const throw_at = Clock::now() + 200ms;
    auto const throwing = [throw_at]() -> bool {
        if (Clock::now() >= throw_at) {
            throw std::runtime_error("from the abort check");
        }
        return false;
    };

    EXPECT_THROW(RunTransfer(multi.get(), easy.get(), throwing, error_buffer), std::runtime_error);
    EXPECT_TRUE(Detached(easy.get()));
}

TEST(CurlSupport, WaitingForASilentServerCostsNoProcessorTime) {
    // A run spends most of its time waiting for servers; the loop must sleep there, not spin.
    LoopbackHttpServer silent({200, "never", 20s});
    char error_buffer[CURL_ERROR_SIZE] = {};
    EasyHandle const easy = Get(silent.Url("/"), error_buffer);
    MultiHandle const multi(curl_multi_init());
    double const cpu_before = ThreadCpuSeconds();

    CURLcode const code = RunTransfer(multi.get(), easy.get(), AbortAt(Clock::now() + 1s), error_buffer);

    EXPECT_EQ(code, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_LT(ThreadCpuSeconds() - cpu_before, 0.15);
}

} // namespace
} // namespace postrix
