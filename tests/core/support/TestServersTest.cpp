// The pieces every test server stands on, run for real: a child-process server that starts, fails with its
// log, and never outlives its test, and an in-process listener that stops in bounded time.
#include "support/ChildServer.h"
#include "support/LoopbackListener.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace postrix::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A Python server on `port` that first writes its process id and a line to each of stdout and stderr, then
// accepts until ended; with `ignore_term` it does not end on SIGTERM.
std::vector<std::string> PythonListener(int port, bool ignore_term = false) {
    return {"/usr/bin/python3", "-c",
            std::string("import os, signal, socket, sys, time\n") +
                (ignore_term ? "signal.signal(signal.SIGTERM, signal.SIG_IGN)\n" : "") +
                "print(os.getpid(), flush=True)\n"
                "print('to stderr', file=sys.stderr, flush=True)\n"
                "s = socket.socket(); s.bind(('127.0.0.1', int(sys.argv[1]))); s.listen(8)\n"
                "while True: s.accept()[0].close()\n",
            std::to_string(port)};
}

// The process id a PythonListener (or a shell's "echo $$") wrote first in its log.
pid_t LoggedPid(const std::filesystem::path& log) {
    return std::stoi(ChildServer::Read(log));
}

// No such process, or only its exit status left for a parent that has not collected it yet.
bool Gone(pid_t pid) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) {
        return true;
    }
    std::string const stat = ChildServer::Read("/proc/" + std::to_string(pid) + "/stat");
    auto const state = stat.rfind(") ");
    return state != std::string::npos && stat.size() > state + 2 && stat[state + 2] == 'Z';
}

// A child of this process that ended and was collected: no zombie left behind.
bool Reaped(pid_t pid) {
    return ::waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// Whether pid ends within limit (it is not our child, so it cannot be reaped here).
bool EndsWithin(pid_t pid, std::chrono::milliseconds limit) {
    auto const give_up = Clock::now() + limit;
    while (!Gone(pid)) {
        if (Clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST(ChildServer, StartsWithItsOutputInTheLogAndIsReapedWhenItGoes) {
    TempDir dir;
    int const port = FreeLoopbackPort();
    pid_t pid = -1;
    {
        ChildServer const server("listener", PythonListener(port), port, dir / "listener.out");
        EXPECT_TRUE(server.Running());
        EXPECT_EQ(server.Address(), "127.0.0.1:" + std::to_string(port));
        pid = LoggedPid(server.LogPath());
        EXPECT_NE(ChildServer::Read(server.LogPath()).find("to stderr"), std::string::npos);
        EXPECT_FALSE(Gone(pid));
    }
    EXPECT_TRUE(Reaped(pid));
    EXPECT_FALSE(Accepts(port));
}

TEST(ChildServer, AServerThatDoesNotStartFailsWithTheEndOfItsLog) {
    TempDir dir;
    int const port = FreeLoopbackPort();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string expected;
    };
    std::vector<Case> const cases{
        {"exits at once", {"/bin/sh", "-c", "echo address in use >&2; exit 3"}, "exited with status 3"},
        {"no such program", {"/nonexistent/server"}, "exited with status 127"},
        {"never listens", {"/bin/sh", "-c", "echo $$; echo still thinking; exec sleep 60"}, "did not accept"},
    };
    for (auto const& c : cases) {
        auto const log = dir / (std::string(c.what) + ".out");
        auto const started = Clock::now();
        try {
            ChildServer const server(c.what, c.args, port, log, 500ms);
            ADD_FAILURE() << c.what << ": started";
        } catch (const std::runtime_error& e) {
            std::string const message = e.what();
            EXPECT_NE(message.find(c.what), std::string::npos) << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
            EXPECT_NE(message.find(log.string()), std::string::npos) << message;
        }
        EXPECT_LT(Clock::now() - started, 5s) << c.what;
    }
    EXPECT_NE(ChildServer::Read(dir / "exits at once.out").find("address in use"), std::string::npos);
    std::string const thinking = ChildServer::Read(dir / "never listens.out");
    EXPECT_NE(thinking.find("still thinking"), std::string::npos);
    // The one that ran on was stopped and reaped before the error.
    EXPECT_TRUE(Reaped(LoggedPid(dir / "never listens.out")));
}

TEST(ChildServer, AServerThatIgnoresTheRequestToEndIsKilled) {
    TempDir dir;
    int const port = FreeLoopbackPort();
    pid_t pid = -1;
    auto started = Clock::now();
    {
        ChildServer const server("stubborn", PythonListener(port, true), port, dir / "stubborn.out");
        pid = LoggedPid(server.LogPath());
        started = Clock::now();
    }
    EXPECT_TRUE(Reaped(pid));
    EXPECT_LT(Clock::now() - started, ChildServer::kStopLimit + 2s);
}

// A test process that dies before its teardown (a crash, a time-out's kill) takes its servers with it.
TEST(ChildServer, EndsWithTheProcessThatStartedIt) {
    TempDir dir;
    int const port = FreeLoopbackPort();
    pid_t const test_process = ::fork();
    ASSERT_GE(test_process, 0);
    if (test_process == 0) {
        try {
            ChildServer const server("orphan", PythonListener(port), port, dir / "orphan.out");
            ::_exit(0); // no destructor runs
        } catch (...) {
            ::_exit(1);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(test_process, &status, 0), test_process);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ChildServer::Read(dir / "orphan.out");
    EXPECT_TRUE(EndsWithin(LoggedPid(dir / "orphan.out"), 5s));
}

TEST(LoopbackListener, HandsEachConnectionOverAndStopsWhileAHandlerWaits) {
    std::atomic<int> handled{0};
    std::atomic<bool> waiting{false};
    std::optional<LoopbackListener> listener;
    listener.emplace([&](int connection) {
        ++handled;
        waiting = true;
        // A client that never sends: only the stop flag ends this wait.
        char byte;
        while (!listener->Stopping()) {
            if (LoopbackListener::Readable(connection) && ::recv(connection, &byte, 1, MSG_PEEK) <= 0) {
                return;
            }
        }
    });
    int const port = listener->Port();
    int const client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    for (int i = 0; i < 250 && !waiting; ++i) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(waiting);

    auto const stopping = Clock::now();
    listener.reset();
    EXPECT_LT(Clock::now() - stopping, 1s);
    EXPECT_EQ(handled, 1);
    // The handler's connection was closed after it: the client reads its end.
    char byte;
    EXPECT_EQ(::recv(client, &byte, 1, 0), 0);
    ::close(client);
    EXPECT_FALSE(Accepts(port));
}

} // namespace
} // namespace postrix::test
