// The FTP transport against a real pyftpdlib on loopback: the server address forms, the bytes stored for
// binary and text uploads, the trail with the password masked, the listing, the refusal of line breaks
// before anything is sent, active and passive mode, and an abort that takes effect within a second.
#include "core/net/CurlFtpClient.h"

#include "support/PyFtpServer.h"
#include "support/QuirkyFtpServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace postrix {
namespace {

namespace fs = std::filesystem;
using test::PyFtpServer;

// Binary mode keeps CR bytes as they are, so the comparisons below see exactly what the server
// stored. A file that can't be opened gives an empty string, the same as an empty file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the caller uploads it. An existing file is replaced.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// An empty URL in the table means the server text is refused. Without a port, 21 is filled in. A
// bare IPv6 address such as 2001:db8::7 is put in brackets and gets port 21, because its last
// group can't be told from a port; giving a port takes the bracketed form.
TEST(FtpBaseUrl, ServerFormsAndRefusals) {
    const std::pair<std::string, std::string> cases[] = {
        {"ftp.example.com", "ftp://ftp.example.com:21/"},
        {"ftp.example.com:2121", "ftp://ftp.example.com:2121/"},
        {"127.0.0.1:65535", "ftp://127.0.0.1:65535/"},
        {"[::1]", "ftp://[::1]:21/"},
        {"[2001:db8::7]:990", "ftp://[2001:db8::7]:990/"},
        {"2001:db8::7", "ftp://[2001:db8::7]:21/"},
        {"", ""},
        {"host:", ""},
        {"host:0", ""},
        {"host:65536", ""},
        {"host:21x", ""},
        {"[::1", ""},
        {"[::1]x", ""},
        {"[::1]:", ""},
        {"[host.name]", ""},
        {"user@host", ""},
        {"host/path", ""},
        {"ftp://host", ""},
        {"host name", ""},
    };
    for (auto const& [server, url] : cases) {
        EXPECT_EQ(FtpBaseUrl(server), url) << server;
    }
}

class CurlFtpClientTest : public testing::Test {
protected:
    // The default is passive mode; the mode test passes false to get the active one.
    FtpLogonData Logon(bool passive = true) const {
        return {server_.Address(), PyFtpServer::kUser, PyFtpServer::kPassword, passive};
    }
    // The callback receives a view, so the text is copied into trail_ and can be checked after the
    // call that produced it. The other callbacks stay unset unless a test adds them.
    FtpEvents Recording() {
        FtpEvents events;
        events.trail = [this](FtpTrailKind kind, std::string_view text) {
            trail_.emplace_back(kind, std::string(text));
        };
        return events;
    }
    // Matching the start of an entry lets a test name a command or reply code and leave out what
    // follows: "230 " finds the log-on reply whatever its wording.
    bool TrailHas(FtpTrailKind kind, std::string_view start) const {
        for (auto const& [k, text] : trail_) {
            if (k == kind && text.starts_with(start)) {
                return true;
            }
        }
        return false;
    }

    // dir_ must stay declared before server_, whose initializer uses it to place the server's
    // directory.
    test::TempDir dir_;
    PyFtpServer server_{dir_ / "server"};
    CurlFtpClient client_;
    std::vector<std::pair<FtpTrailKind, std::string>> trail_;
};

TEST_F(CurlFtpClientTest, StoresExactlyWhatTheModeMeans) {
    std::string long_text;
    for (int i = 0; i < 40000; ++i) {
        // A line is 7 bytes, 280000 in all. Seven shares no factor with a power-of-two buffer
        // size, so successive buffer ends fall at different places in the line.
        long_text += "line" + std::to_string(i % 10) + "\r\n"; // CRs fall on every chunk boundary in turn
    }
    std::string long_stored = long_text;
    // Erasing the CR moves the LF to position at, so searching on from there misses nothing and
    // can't find the same pair twice.
    for (auto at = long_stored.find("\r\n"); at != std::string::npos; at = long_stored.find("\r\n", at)) {
        long_stored.erase(at, 1);
    }
    struct Case {
        FtpMode mode;
        std::string local;
        std::string stored; // pyftpdlib stores a text upload's CR LF as LF
        // The count is of bytes on the wire, not in the local file: "one\ntwo\n" is 8 bytes
        // locally, but each LF goes out as CR LF, which makes 10. A lone CR is sent unchanged, so
        // "a\rb\r\nc" stays at 6.
        std::uint64_t sent;
    };
    // The binary row gives its length of 8 explicitly, since the NUL inside would otherwise end
    // the string early.
    const Case cases[] = {
        {FtpMode::Binary, std::string("a\r\nb\r\n\0\xff", 8), std::string("a\r\nb\r\n\0\xff", 8), 8},
        {FtpMode::Ascii, "one\r\ntwo\r\n", "one\ntwo\n", 10},
        {FtpMode::Ascii, "one\ntwo\n", "one\ntwo\n", 10},
        {FtpMode::Ascii, "a\rb\r\nc", "a\rb\nc", 6},
        {FtpMode::Ascii, long_text, long_stored, long_text.size()},
    };
    ASSERT_TRUE(client_.Logon(Logon(), Recording()).ok);
    int n = 0;
    for (auto const& c : cases) {
        std::string const name = "file" + std::to_string(n++) + ".txt";
        WriteFile(dir_ / name, c.local);
        FtpUploadResult const result = client_.Upload(dir_ / name, name, c.mode);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(ReadFile(server_.Root() / name), c.stored) << name;
        EXPECT_EQ(result.bytes_sent, c.sent) << name;
    }
}

TEST_F(CurlFtpClientTest, TrailMasksThePasswordAndListingShowsTheFile) {
    ASSERT_TRUE(client_.Logon(Logon(), Recording()).ok);
    // The directory is made straight on the server's disk, so it is there before the upload names
    // it.
    fs::create_directories(server_.Root() / "incoming");
    WriteFile(dir_ / "tool.zip", std::string(12345, 'z'));
    ASSERT_TRUE(client_.Upload(dir_ / "tool.zip", "incoming/tool.zip", FtpMode::Binary).ok);
    FtpListResult const listing = client_.ListLong("incoming/tool.zip");
    ASSERT_TRUE(listing.ok) << listing.error;
    ASSERT_EQ(listing.entries.size(), 1u);
    // The spaces on both sides make this match the whole size field, not digits inside a longer
    // number.
    EXPECT_NE(listing.entries[0].find(" 12345 "), std::string::npos) << listing.entries[0];
    EXPECT_TRUE(listing.entries[0].ends_with("tool.zip"));

    EXPECT_TRUE(TrailHas(FtpTrailKind::Client, "USER poster"));
    EXPECT_TRUE(TrailHas(FtpTrailKind::Client, "PASS ********"));
    EXPECT_TRUE(TrailHas(FtpTrailKind::Server, "230 "));
    EXPECT_TRUE(TrailHas(FtpTrailKind::Client, "STOR incoming/tool.zip"));
    EXPECT_TRUE(TrailHas(FtpTrailKind::Client, "LIST incoming/tool.zip"));
    int logons = 0;
    // The masked PASS entry alone wouldn't prove that the password is absent elsewhere, so the
    // whole trail is searched. An entry must also be a single line without its line ending.
    for (auto const& [kind, text] : trail_) {
        EXPECT_EQ(text.find(PyFtpServer::kPassword), std::string::npos) << text;
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
        logons += kind == FtpTrailKind::Client && text.starts_with("USER ") ? 1 : 0;
    }
    EXPECT_EQ(logons, 1) << "the upload and the listing reuse the log-on's connection";
}

TEST_F(CurlFtpClientTest, LineBreaksAreRefusedBeforeAnythingIsSent) {
    struct Case {
        FtpLogonData logon;
        std::string remote;
        std::string error;
    };
    FtpLogonData const good = Logon();
    // A row spoils one field and leaves the rest good. The first four must fail at the log-on; the
    // last logs on normally and must be refused by the upload and the listing. The NUL row needs
    // its explicit length of 4, or the password would be just "pw".
    const Case cases[] = {
        {{good.server, "poster\r\nDELE keep.txt", good.password, true},
         "x.txt",
         "The FTP user name contains a line break"},
        {{good.server, good.user, "pw\nDELE keep.txt", true},
         "x.txt",
         "The FTP password contains a line break"},
        {{good.server + "\r\n", good.user, good.password, true},
         "x.txt",
         "The FTP server contains a line break"},
        {{good.server, good.user, std::string("pw\0x", 4), true},
         "x.txt",
         "The FTP password contains a null character"},
        {good, "x.txt\r\nDELE keep.txt", "The remote file name contains a line break"},
    };
    // This file is the target of the injected DELE, so a command that slipped through would show
    // as a missing file at the end.
    WriteFile(server_.Root() / "keep.txt", "keep");
    WriteFile(dir_ / "x.txt", "x");
    for (auto const& c : cases) {
        trail_.clear();
        FtpResult const logon = client_.Logon(c.logon, Recording());
        std::string error = logon.error;
        if (logon.ok) {
            error = client_.Upload(dir_ / "x.txt", c.remote, FtpMode::Binary).error;
            EXPECT_EQ(client_.ListLong(c.remote).error, c.error);
        } else {
            // An empty trail shows that the refusal came before any exchange with the server.
            EXPECT_TRUE(trail_.empty());
        }
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(TrailHas(FtpTrailKind::Client, "DELE"));
    }
    EXPECT_TRUE(fs::exists(server_.Root() / "keep.txt"));
    EXPECT_FALSE(fs::exists(server_.Root() / "x.txt"));
}

TEST_F(CurlFtpClientTest, ActiveAndPassiveModeBothUpload) {
    for (bool const passive : {true, false}) {
        trail_.clear();
        ASSERT_TRUE(client_.Logon(Logon(passive), Recording()).ok);
        std::string const name = passive ? "passive.bin" : "active.bin";
        // The content is the file's own name, so the two modes store different bytes and can't be
        // mistaken for each other.
        WriteFile(dir_ / name, name);
        FtpUploadResult const result = client_.Upload(dir_ / name, name, FtpMode::Binary);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(ReadFile(server_.Root() / name), name);
        EXPECT_EQ(TrailHas(FtpTrailKind::Client, "EPSV"), passive);
        // Active mode may announce its port with either command, so one of them is enough, and
        // passive mode must use neither.
        EXPECT_EQ(TrailHas(FtpTrailKind::Client, "EPRT") || TrailHas(FtpTrailKind::Client, "PORT"), !passive);
        client_.Logoff();
    }
}

TEST_F(CurlFtpClientTest, WrongPasswordFailsTheLogonWithTheServersReplyInTheTrail) {
    FtpLogonData logon = Logon();
    logon.password = "wrong-password";
    FtpResult const result = client_.Logon(logon, Recording());
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("530"), std::string::npos) << result.error;
    EXPECT_TRUE(TrailHas(FtpTrailKind::Server, "530 "));
    // The local file x is never created, so this error also shows that the missing log-on is
    // reported ahead of the missing file.
    EXPECT_EQ(client_.Upload(dir_ / "x", "x", FtpMode::Binary).error, "Not logged on");
}

TEST_F(CurlFtpClientTest, AbortEndsAnUploadWithinASecond) {
    fs::path const big = dir_ / "big.bin";
    { std::ofstream(big, std::ios::binary); }
    // Resizing gives 536870912 bytes without writing them, enough for the upload to be still
    // running when the abort is asked for.
    fs::resize_file(big, 512u << 20);
    bool abort = false;
    std::chrono::steady_clock::time_point asked;
    FtpEvents events = Recording();
    events.transferred = [&](std::uint64_t) {
        // The first progress report asks for the abort and starts the clock; later reports must
        // not move that start.
        if (!abort) {
            abort = true;
            asked = std::chrono::steady_clock::now();
        }
    };
    events.should_abort = [&] { return abort; };
    ASSERT_TRUE(client_.Logon(Logon(), std::move(events)).ok);
    FtpUploadResult const result = client_.Upload(big, "big.bin", FtpMode::Binary);
    auto const took = std::chrono::steady_clock::now() - asked;
    // Without a progress report, asked would still be the clock's epoch and the measured time
    // would mean nothing.
    ASSERT_TRUE(abort);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Operation has been canceled");
    EXPECT_LT(took, std::chrono::seconds(1));
}

// A quirky server, logged on to with `client`.
FtpLogonData QuirkyLogon(const test::QuirkyFtpServer& server) {
    return {server.Address(), test::QuirkyFtpServer::kUser, test::QuirkyFtpServer::kPassword, true};
}

TEST(CurlFtpClientErrors, ARefusedCommandIsNamedWithItsOwnReply) {
    test::TempDir dir;
    test::QuirkyFtpServer server(dir / "server", {"--refuse-suffix", ".txt", "--write-only", "incoming"});
    WriteFile(dir / "x.txt", "x");
    CurlFtpClient client;
    ASSERT_TRUE(client.Logon(QuirkyLogon(server), {}).ok);
    EXPECT_EQ(client.Upload(dir / "x.txt", "x.txt", FtpMode::Ascii).error,
              "Failed FTP upload: 553 Files of this kind are not taken here.");
    ASSERT_TRUE(client.Upload(dir / "x.txt", "incoming/x.bin", FtpMode::Binary).ok);
    EXPECT_EQ(client.ListLong("incoming/x.bin").error, "Failed FTP listing: 550 Not enough privileges.");
    // A file the server does not hold (550 to SIZE) is sent whole.
    FtpUploadResult const resumed = client.Resume(dir / "x.txt", "new.bin", 1);
    EXPECT_TRUE(resumed.ok) << resumed.error;
    EXPECT_EQ(ReadFile(server.Root() / "new.bin"), "x");
}

TEST(CurlFtpClientListing, KeepsABoundedHeadAndCountsTheRest) {
    test::TempDir dir;
    for (long long const bytes : {5'000'000LL, -1LL}) {
        SCOPED_TRACE(bytes);
        test::QuirkyFtpServer server(dir / ("server" + std::to_string(bytes)),
                                     {"--listing-bytes", std::to_string(bytes)});
        CurlFtpClient client;
        ASSERT_TRUE(client.Logon(QuirkyLogon(server), {}).ok);
        FtpListResult const listing = client.ListLong("flood.txt");
        ASSERT_TRUE(listing.ok) << listing.error;
        ASSERT_EQ(listing.entries.size(), kListingKeptLines);
        std::uint64_t kept = 0;
        for (auto const& entry : listing.entries) {
            EXPECT_TRUE(entry.ends_with(" flood.txt")) << "no line cut in two";
            kept += entry.size() + 2;
        }
        EXPECT_LE(kept, kListingKeptBytes);
        // What arrived after the kept lines (the server turns its line ends to its own liking).
        EXPECT_GE(listing.left_out, bytes > 0 ? 4'000'000u : kListingReadBytes - kListingKeptBytes);
        // The session goes on after a listing that was ended.
        WriteFile(dir / "after.bin", "after");
        EXPECT_TRUE(client.Upload(dir / "after.bin", "after.bin", FtpMode::Binary).ok);
    }
}

} // namespace
} // namespace postrix
