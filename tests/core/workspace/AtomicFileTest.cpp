#include "core/workspace/AtomicFile.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/ProfileFile.h"

#include "core/FileBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <grp.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace postrix {
namespace {

using test::FolderEntries;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// What a write did, as text: "written", "refused:<message>" or "other:<message>".
std::string Attempt(const std::function<void()>& write) {
    // WriteError is caught before std::exception, so a refusal is told apart from other failures
    // by its prefix, and the tests compare the whole string, message included.
    try {
        write();
        return "written";
    } catch (const WriteError& e) {
        return std::string("refused:") + e.what();
    } catch (const std::exception& e) {
        return std::string("other:") + e.what();
    }
}

// Runs the write in a child process after `prepare` (which limits what the child may do), and
// hands its outcome back through a pipe. The child is waited for at most five seconds.
std::string AttemptInChild(const std::function<bool()>& prepare, const std::function<void()>& write) {
    // fds[0] is the read end and fds[1] the write end. The pipe has to exist before the fork so
    // that both processes hold it.
    int fds[2];
    if (::pipe(fds) != 0) {
        return "other:pipe failed";
    }
    pid_t const pid = ::fork();
    if (pid < 0) {
        return "other:fork failed";
    }
    if (pid == 0) {
        ::close(fds[0]);
        // A failed prepare ends the child with code 2 before the write is tried, so a missing
        // limit cannot pass for a write that went through. The child leaves through _exit, which
        // runs no destructors or exit handlers on its copy of the test's objects.
        if (!prepare()) {
            ::_exit(2);
        }
        std::string const outcome = Attempt(write);
        // The parent starts reading only once the child has ended, so the outcome must fit into
        // the pipe's buffer. A longer text would block here until the parent's deadline passes.
        ssize_t const sent = ::write(fds[1], outcome.data(), outcome.size());
        ::_exit(sent == static_cast<ssize_t>(outcome.size()) ? 0 : 3);
    }
    ::close(fds[1]);
    int status = 0;
    pid_t done = 0;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // With WNOHANG, waitpid returns 0 while the child still runs and its pid once it has ended, so
    // done stays 0 only when the deadline was reached.
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ::close(fds[0]);
        return "other:child timed out";
    }
    std::string outcome;
    char buffer[512];
    // The loop ends when read returns 0. That needs each write end to be closed: the parent closed
    // its own after the fork, and the child's went with the child.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
        outcome.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // The number in the message is the raw wait status, not the exit code: on Linux a child that
    // ended with code 2 shows up as 512.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "other:child failed with status " + std::to_string(status);
    }
    return outcome;
}

// Runs the write where folder permissions count. Root ignores them, so as root the write runs in a
// child that has become the unprivileged "nobody" (65534).
std::string AttemptUnprivileged(const std::function<void()>& write) {
    if (::geteuid() != 0) {
        return Attempt(write);
    }
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups, so the supplementary groups and the group id go first. The && chain stops at the
    // first call that fails, and the child then reports no write outcome.
    return AttemptInChild(
        [] { return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0; }, write);
}

// Runs the write in a child that may not make files longer than `limit` bytes: a disk that fills up
// in the middle of the write.
std::string AttemptWithFileSizeLimit(rlim_t limit, const std::function<void()>& write) {
    return AttemptInChild(
        [limit] {
            // The first value is the soft limit and the second the hard one.
            struct rlimit const rl{limit, limit};
            // By default SIGXFSZ kills a process that writes past the limit. When it is ignored,
            // the write call fails with an error instead, so the writer's own error handling runs.
            return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &rl) == 0;
        },
        write);
}

// The two ways the program writes a workspace file.
void WriteProfileKey(const std::filesystem::path& path, const std::string& value) {
    ProfileFile(path).WriteText("S", "Key", value);
}
void WriteLineList(const std::filesystem::path& path, const std::string& value) {
    SaveLineList(path, {value, value});
}
// A file written again and again: the second write goes through the spare the first one left.
void WriteRewritten(const std::filesystem::path& path, const std::string& value) {
    RewrittenFile file(path);
    file.Write(ReadFileBytes(path).value_or(""), Flush::Skip);
    file.Write(value, Flush::Wait);
}
struct Writer {
    const char* name;
    void (*write)(const std::filesystem::path&, const std::string&);
};
constexpr std::array kWriters{Writer{"ProfileFile", WriteProfileKey}, Writer{"SaveLineList", WriteLineList},
                              Writer{"RewrittenFile", WriteRewritten}};

// The lone 0xE9 bytes are not valid UTF-8, so a file that was decoded and written back in another
// encoding would no longer match these bytes.
constexpr std::string_view kOldBytes = "[S]\r\nKey=old value\r\nOther=\xE9t\xE9\r\n";

TEST(AtomicWrite, ReadOnlyFolderRefusesAndKeepsTheOldFile) {
    for (auto const& writer : kWriters) {
        TempDir tmp;
        ::chmod(tmp.path().c_str(), 0755); // the unprivileged child must reach the folder
        auto const folder = tmp / "locked";
        std::filesystem::create_directory(folder);
        auto const path = folder / "record.dat";
        WriteBytes(path, kOldBytes);
        ::chmod(path.c_str(), 0644);
        ::chmod(folder.c_str(), 0555);

        // The file itself stays readable, and writable for its owner, so what stands in the way is
        // the folder, where mode 0555 lets no entry be created, renamed or removed.
        EXPECT_EQ(AttemptUnprivileged([&] { writer.write(path, "new value"); }),
                  "refused:Unable to write to " + path.string())
            << writer.name;
        EXPECT_EQ(ReadBytes(path), kOldBytes) << writer.name;
        EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"record.dat"}) << writer.name;
    }
}

TEST(AtomicWrite, RecordThatCannotBeReadIsNotRebuiltFromNothing) {
    TempDir tmp;
    ::chmod(tmp.path().c_str(), 0755);
    auto const folder = tmp / "own";
    std::filesystem::create_directory(folder);
    auto const path = folder / "record.dat";
    WriteBytes(path, kOldBytes);
    ::chmod(path.c_str(), 0200);
    if (::geteuid() == 0) {
        // The unprivileged writer owns folder and file, so only the file's missing read right stops it.
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }

    // Changing one key means reading the other lines first. If an unreadable file were taken for
    // an empty one, the write would leave just the new key and lose the rest.
    EXPECT_EQ(AttemptUnprivileged([&] { ProfileFile(path).WriteText("S", "Other", "changed"); }),
              "refused:Unable to write to " + path.string());
    ::chmod(path.c_str(), 0600);
    // Mode 0600 was put back first, because a test not running as root could not read the file
    // with mode 0200.
    EXPECT_EQ(ReadBytes(path), kOldBytes);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"record.dat"});
}

TEST(AtomicWrite, ReadOnlyFileIsRefused) {
    for (auto const& writer : kWriters) {
        TempDir tmp;
        auto const path = tmp / "record.dat";
        WriteBytes(path, kOldBytes);
        ::chmod(path.c_str(), 0444);

        // The folder is writable, so renaming a new file over this one would be possible. The
        // refusal has to come from the file's own mode, and since no user change happens here, it
        // is expected for root too.
        EXPECT_EQ(Attempt([&] { writer.write(path, "new value"); }),
                  "refused:Unable to write to " + path.string())
            << writer.name;
        EXPECT_EQ(ReadBytes(path), kOldBytes) << writer.name;
        EXPECT_EQ(FolderEntries(tmp.path()), std::vector<std::string>{"record.dat"}) << writer.name;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mask drops the file type bits from st_mode and keeps the permission bits.
        EXPECT_EQ(st.st_mode & 07777, 0444u) << writer.name;
    }
}

TEST(AtomicWrite, MissingFolderIsRefusedAndNotCreated) {
    for (auto const& writer : kWriters) {
        TempDir tmp;
        auto const path = tmp / "no such folder" / "record.dat";

        EXPECT_EQ(Attempt([&] { writer.write(path, "new value"); }),
                  "refused:Unable to write to " + path.string())
            << writer.name;
        EXPECT_FALSE(std::filesystem::exists(path.parent_path())) << writer.name;
        EXPECT_TRUE(FolderEntries(tmp.path()).empty()) << writer.name;
    }
}

TEST(AtomicWrite, DiskFullHalfwayKeepsTheOldFileWhole) {
    for (auto const& writer : kWriters) {
        TempDir tmp;
        auto const path = tmp / "record.dat";
        WriteBytes(path, kOldBytes);
        // 4096 characters exceed the 1024 byte limit for either writer, while the old file stays
        // far below it.
        std::string const long_value(4096, 'v');
        auto write = [&] { writer.write(path, long_value); };

        EXPECT_EQ(AttemptWithFileSizeLimit(1024, write), "refused:Unable to write to " + path.string())
            << writer.name;
        EXPECT_EQ(ReadBytes(path), kOldBytes) << writer.name;
        EXPECT_EQ(FolderEntries(tmp.path()), std::vector<std::string>{"record.dat"}) << writer.name;
    }
}

TEST(AtomicWrite, ReplacingAFileKeepsItsPermissionsAndLeavesNoTemporaryFile) {
    TempDir tmp;
    auto const path = tmp / "private.dat";
    WriteBytes(path, kOldBytes);
    ::chmod(path.c_str(), 0640);

    // Mode 0640 differs from what a plain create gives under umask 022 (0644) and from what
    // mkstemp gives (0600), so it can only still be there if the write carries it over.
    WriteFileAtomically(path, "replaced");

    EXPECT_EQ(ReadBytes(path), "replaced");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(FolderEntries(tmp.path()), std::vector<std::string>{"private.dat"});
}

TEST(AtomicWrite, WritingThroughALinkReplacesTheFileItNames) {
    TempDir tmp;
    auto const target = tmp / "real.dat";
    auto const link = tmp / "link.dat";
    WriteBytes(target, kOldBytes);
    std::filesystem::create_symlink(target, link);

    // Renaming a new file onto the link's own path would turn the link into a plain file and leave
    // the target old, so the checks look at both.
    ProfileFile(link).WriteText("S", "Key", "through the link");

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ProfileFile(target).ReadText("S", "Key", ""), "through the link");
    EXPECT_EQ(FolderEntries(tmp.path()), (std::vector<std::string>{"link.dat", "real.dat"}));
}

TEST(AtomicWrite, AFileRewrittenManyTimesTradesPlacesWithOneSpareAndLeavesNothingBehind) {
    TempDir tmp;
    auto const target = tmp / "rows.dat";
    auto const link = tmp / "link.dat";
    WriteBytes(target, kOldBytes);
    ::chmod(target.c_str(), 0640);
    std::filesystem::create_symlink(target, link);
    std::set<ino_t> files;
    {
        RewrittenFile file(link);
        for (int i = 0; i < 6; ++i) {
            std::string const bytes =
                "version " + std::to_string(i) + std::string(static_cast<std::size_t>(6 - i), '.');
            file.Write(bytes, i % 2 == 0 ? Flush::Skip : Flush::Wait);
            EXPECT_EQ(ReadBytes(target), bytes);
            struct stat st {};
            ASSERT_EQ(::stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u);
            files.insert(st.st_ino);
            auto entries = FolderEntries(tmp.path());
            ASSERT_EQ(entries.size(), 3u) << "the file, the link and one spare";
            EXPECT_TRUE(IsAtomicTemporaryName(entries[0])) << entries[0];
            if (i == 3) {
                std::filesystem::remove(tmp / entries[0]); // someone tidied the folder: a new spare is made
            }
        }
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
    EXPECT_LE(files.size(), 3u) << "no new file for every version";
    EXPECT_EQ(FolderEntries(tmp.path()), (std::vector<std::string>{"link.dat", "rows.dat"}));
}

// The id of a process that has ended: a child that exited at once and was waited for.
pid_t EndedProcessId() {
    pid_t const pid = ::fork();
    if (pid == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

void MakeOlder(const std::filesystem::path& path, std::chrono::hours by) {
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - by);
}

TEST(AtomicWrite, LeftoverTemporariesOfTheFileGoAndLiveOnesAndOtherFilesStay) {
    // The three ways a workspace file is written; a report page skips the flush.
    struct Way {
        const char* name;
        std::function<void(const std::filesystem::path&)> write;
    };
    std::array const ways{
        Way{"ProfileFile", [](const std::filesystem::path& p) { WriteProfileKey(p, "new"); }},
        Way{"SaveLineList", [](const std::filesystem::path& p) { WriteLineList(p, "new"); }},
        Way{"page", [](const std::filesystem::path& p) { WriteFileAtomically(p, "<html>", Flush::Skip); }},
    };
    std::string const ended = std::to_string(EndedProcessId());
    std::string const own = std::to_string(::getpid());
    // Another process writing the file: a child that waits, which must still be waiting afterwards (asking
    // whether a process lives must not signal it).
    pid_t const writer = ::fork();
    if (writer == 0) {
        for (int i = 0; i < 600; ++i) {
            ::usleep(100000);
        }
        ::_exit(0);
    }
    ASSERT_GT(writer, 0);
    struct Reaped {
        pid_t pid;
        ~Reaped() {
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    } const reaped{writer};
    std::string const parent = std::to_string(writer);
    for (auto const& way : ways) {
        TempDir tmp;
        auto const path = tmp / "Tool_JOURNAL.dat";
        WriteBytes(path, kOldBytes);
        std::vector<std::string> const left_over{
            ".Tool_JOURNAL.dat.aB3xY9",                // an earlier version killed mid-write
            ".Tool_JOURNAL.dat." + ended + "-Qw7rT2",  // a writer that was killed
            ".Tool_JOURNAL.dat." + parent + "-Old123", // a live process id, but hours old: reused
        };
        std::vector<std::string> const kept{
            ".Tool_JOURNAL.dat." + own + "-Zz9aB1",    // another thread of this process is writing
            ".Tool_JOURNAL.dat." + parent + "-Kk2mN3", // another process is writing
            ".Tool_SITES.dat.aB3xY9",                  // another file's
            ".Tool_JOURNAL.dat.backup1",               // not six letters or digits
            ".Tool_JOURNAL.dat.aB3x",
            ".Tool_JOURNAL.dat." + ended + "_Qw7rT2",
            ".Tool_JOURNAL.dat.-1-Qw7rT2",
            "Tool_JOURNAL.dat.aB3xY9", // no leading dot
            ".Tool_JOURNAL.aB3xY9",
        };
        for (auto const& name : left_over) {
            WriteBytes(tmp / name, "half");
        }
        for (auto const& name : kept) {
            WriteBytes(tmp / name, "mine");
        }
        MakeOlder(tmp / left_over[2], std::chrono::hours(2));
        // Only plain files are ever a temporary: a folder or a link of that name stays.
        std::filesystem::create_directory(tmp / ".Tool_JOURNAL.dat.Dir123");
        std::filesystem::create_symlink(path, tmp / ".Tool_JOURNAL.dat.Lnk123");
        MakeOlder(tmp / ".Tool_JOURNAL.dat.Dir123", std::chrono::hours(2));

        way.write(path);

        std::vector<std::string> expected = kept;
        expected.insert(expected.end(),
                        {"Tool_JOURNAL.dat", ".Tool_JOURNAL.dat.Dir123", ".Tool_JOURNAL.dat.Lnk123"});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FolderEntries(tmp.path()), expected) << way.name;
        for (auto const& name : kept) {
            EXPECT_EQ(ReadBytes(tmp / name), "mine") << way.name << " " << name;
        }
        int status = 0;
        EXPECT_EQ(::waitpid(writer, &status, WNOHANG), 0) << way.name << ": the other writer was stopped";
    }
}

TEST(AtomicWrite, TemporaryNamesAreToldFromData) {
    struct Case {
        std::string_view name;
        bool temporary;
    };
    for (auto const& c : std::array<Case, 14>{{{".Tool.dat.aB3xY9", true},
                                               {".Tool.dat.123-aB3xY9", true},
                                               {".Sites.dat.4194304-ZZZZZZ", true},
                                               {".a.b.c.000000", true},
                                               {"Tool.dat", false},
                                               {"Tool.dat.aB3xY9", false},
                                               {".aB3xY9", false},
                                               {"..aB3xY9", false},
                                               {".Tool.dat.aB3xY", false},
                                               {".Tool.dat.aB3xY9z", false},
                                               {".Tool.dat.-aB3xY9", false},
                                               {".Tool.dat.0-aB3xY9", false},
                                               {".Tool.dat.12-aB3x_9", false},
                                               {".Tool.dat.x1-aB3xY9", false}}}) {
        EXPECT_EQ(IsAtomicTemporaryName(c.name), c.temporary) << c.name;
    }
}

// Two processes, and two threads of one, writing the same file at the same moment: none removes a
// temporary another is still writing, so every write goes through.
TEST(AtomicWrite, WritersOfTheSameFileAtOnceDoNotRemoveEachOthersTemporaries) {
    TempDir tmp;
    auto const path = tmp / "Tool_SITES.dat";
    constexpr int kWrites = 300;
    auto const hammer = [&] {
        for (int i = 0; i < kWrites; ++i) {
            WriteFileAtomically(path, std::string(512, static_cast<char>('a' + i % 26)), Flush::Skip);
        }
    };
    pid_t const child = ::fork();
    if (child == 0) {
        try {
            hammer();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    std::atomic<int> failures{0};
    auto const counted = [&] {
        try {
            hammer();
        } catch (const WriteError&) {
            ++failures;
        }
    };
    std::thread other(counted);
    counted();
    other.join();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(FolderEntries(tmp.path()), std::vector<std::string>{"Tool_SITES.dat"});
}

} // namespace
} // namespace postrix
