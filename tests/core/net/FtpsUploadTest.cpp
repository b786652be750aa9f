// Files uploaded over explicit TLS to a real vsftpd that refuses anything in the clear: the bytes on the
// server's disk, the trail, a plain log-on turned away, and a cut upload resumed.
#include "core/net/CurlFtpClient.h"

#include "core/FileBytes.h"
#include "support/TempDir.h"
#include "support/VsftpdServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace postrix {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::VsftpdServer;
using test::WriteBytes;

// Bytes of every value, in no simple pattern, so a lost or changed chunk cannot go unseen.
std::string BinaryBytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 2463534242u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state & 0xFF);
    }
    return bytes;
}

class FtpsUpload : public testing::Test {
protected:
    void SetUp() override {
        if (std::string const why = VsftpdServer::Unavailable(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        server_.emplace(dir_ / "server");
    }

    FtpLogonData Logon(bool passive, bool tls = true) const {
        FtpLogonData logon{server_->Address(), VsftpdServer::kUser, VsftpdServer::kPassword, passive};
        logon.tls = tls;
        logon.ca_file = test::TlsFixture("ca.pem").string();
        return logon;
    }
    FtpEvents Recording() {
        FtpEvents events;
        events.trail = [this](FtpTrailKind, std::string_view text) { trail_ += std::string(text) + "\n"; };
        return events;
    }
    bool TrailHas(std::string_view line) const { return trail_.find(line) != std::string::npos; }

    test::TempDir dir_;
    std::optional<VsftpdServer> server_;
    CurlFtpClient client_;
    std::string trail_;
};

TEST_F(FtpsUpload, BinaryAndTextFilesArriveWholeInPassiveAndActiveMode) {
    std::string const binary = BinaryBytes(300 * 1024);
    struct File {
        const char* name;
        FtpMode mode;
        std::string local;
        std::string stored; // vsftpd keeps a text upload's CR LF as it came
    };
    const File files[] = {
        {"tool.zip", FtpMode::Binary, binary, binary},
        {"readme.txt", FtpMode::Ascii, "Tool 1.0\r\nA tool.\r\n", "Tool 1.0\r\nA tool.\r\n"},
        {"unix.txt", FtpMode::Ascii, "Tool 1.0\nA tool.\n", "Tool 1.0\r\nA tool.\r\n"},
    };
    for (bool const passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        trail_.clear();
        fs::path const local = dir_ / (passive ? "passive" : "active");
        std::string const remote = std::string("incoming/") + (passive ? "passive-" : "active-");
        fs::create_directories(local);
        FtpResult const logon = client_.Logon(Logon(passive), Recording());
        ASSERT_TRUE(logon.ok) << logon.error << "\n" << trail_;
        for (auto const& file : files) {
            WriteBytes(local / file.name, file.local);
            FtpUploadResult const sent = client_.Upload(local / file.name, remote + file.name, file.mode);
            ASSERT_TRUE(sent.ok) << file.name << ": " << sent.error << "\n" << trail_;
            EXPECT_EQ(ReadBytes(server_->Incoming() / (remote.substr(9) + file.name)), file.stored)
                << file.name;
        }
        FtpListResult const listed = client_.ListLong(remote + "tool.zip");
        client_.Logoff();

        ASSERT_TRUE(listed.ok) << listed.error;
        ASSERT_EQ(listed.entries.size(), 1u);
        EXPECT_NE(listed.entries[0].find(" " + std::to_string(binary.size()) + " "), std::string::npos)
            << listed.entries[0];
        EXPECT_TRUE(TrailHas("AUTH TLS\n")) << trail_;
        EXPECT_TRUE(TrailHas("PROT P\n")) << trail_;
        EXPECT_TRUE(TrailHas("PASS ********\n")) << trail_;
        EXPECT_FALSE(TrailHas(VsftpdServer::kPassword)) << trail_;
    }
}

// Each file of a series is confirmed by the server and whole on its disk; no data connection is cut before
// the server has read all of it.
TEST_F(FtpsUpload, EveryFileOfASeriesArrivesWhole) {
    ASSERT_TRUE(client_.Logon(Logon(true), Recording()).ok) << trail_;
    for (int i = 0; i < 12; ++i) {
        std::string const name = "part" + std::to_string(i) + ".bin";
        std::string const bytes = BinaryBytes(300 * 1024 + 7919 * i);
        WriteBytes(dir_ / name, bytes);
        FtpUploadResult const sent = client_.Upload(dir_ / name, "incoming/" + name, FtpMode::Binary);
        ASSERT_TRUE(sent.ok) << name << ": " << sent.error;
        EXPECT_EQ(sent.bytes_sent, bytes.size()) << name;
        EXPECT_EQ(ReadBytes(server_->Incoming() / name), bytes) << name;
    }
}

TEST_F(FtpsUpload, APlainLogOnIsRefused) {
    FtpResult const logon = client_.Logon(Logon(true, false), Recording());
    EXPECT_FALSE(logon.ok);
    EXPECT_TRUE(TrailHas("530 Anonymous sessions must use encryption.")) << trail_;
}

TEST_F(FtpsUpload, ResumeContinuesACutUpload) {
    std::string const bytes = BinaryBytes(2 << 20);
    fs::path const local = dir_ / "tool.zip";
    WriteBytes(local, bytes);
    FtpEvents cut = Recording();
    std::uint64_t sent = 0;
    cut.transferred = [&](std::uint64_t bytes_sent) { sent = bytes_sent; };
    cut.should_abort = [&] { return sent >= 256 * 1024; };
    ASSERT_TRUE(client_.Logon(Logon(true), std::move(cut)).ok) << trail_;
    FtpUploadResult const first = client_.Upload(local, "incoming/tool.zip", FtpMode::Binary);
    ASSERT_FALSE(first.ok);
    client_.Logoff();
    // The server's session writes what it got after the client has gone: wait until it closes the file. (It
    // notes "OK UPLOAD": libcurl ends even a cut data connection with TLS's own close.)
    for (int i = 0; i < 100 && server_->Log().find(" UPLOAD: ") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    auto const held = fs::file_size(server_->Incoming() / "tool.zip");
    ASSERT_GT(held, 0u);
    ASSERT_LT(held, bytes.size());

    trail_.clear();
    ASSERT_TRUE(client_.Logon(Logon(true), Recording()).ok) << trail_;
    FtpUploadResult const resumed = client_.Resume(local, "incoming/tool.zip", first.may_hold);
    client_.Logoff();

    ASSERT_TRUE(resumed.ok) << resumed.error << "\n" << trail_;
    EXPECT_EQ(resumed.bytes_sent, bytes.size() - held);
    EXPECT_TRUE(TrailHas("APPE tool.zip\n") || TrailHas("APPE incoming/tool.zip\n")) << trail_;
    EXPECT_EQ(ReadBytes(server_->Incoming() / "tool.zip"), bytes);
}

} // namespace
} // namespace postrix
