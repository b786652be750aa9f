// An upload cut halfway by the server: the row's next attempt sends only the rest (APPE) from the archive the
// first attempt built, once the server's part is that archive's start, and the server ends up with the very
// bytes of that archive; on servers that keep an older file under the name, write uploads under another
// name until they are whole, or append by writing anew, the retry sends the whole file. An upload the server
// refused before taking any of it was not cut: its retry sends the whole file too.
#include "core/submit/FtpChannel.h"

#include "core/net/CurlFtpClient.h"
#include "core/submit/Packaging.h"

#include "core/FileBytes.h"
#include "support/QuirkyFtpServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

namespace postrix {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class FtpResumeTest : public testing::Test {
protected:
    FtpResumeTest() {
        // Bytes that do not compress: the archive is as large as the program, so the cut falls inside it.
        std::string program(400 * 1024, '\0');
        std::mt19937 random(7);
        std::generate(program.begin(), program.end(), [&] { return static_cast<char>(random()); });
        fs::create_directories(root_ / "apps");
        app_.localpath = (root_ / "apps" / "tool.exe").string();
        app_.filename = "tool.exe";
        app_.char8name = "TOOL";
        test::WriteBytes(app_.localpath, program);
        SiteDefinition& site = site_;
        site.name = "Cutting Site";
        site.USE_FTP_UPLOAD = true;
        site.USE_ZIP_FILE = true;
        Serve({});
        site.LOGIN_NAME = test::QuirkyFtpServer::kUser;
        site.LOGIN_PASSWORD = test::QuirkyFtpServer::kPassword;
        settings_.FTPPassiveMode = true;
    }

    // One attempt with a fresh client, as the run makes them.
    bool Attempt(std::optional<FtpCutUpload> resume, std::optional<FtpCutUpload>& cut) {
        CurlFtpClient client;
        FtpChannel channel(inputs_, gwide_, client, settings_, skip_, cancel_,
                           ChannelOutput{nullptr, nullptr, nullptr, nullptr,
                                         [this](std::string_view t) { list_.emplace_back(t); }, nullptr});
        channel.ResumeFrom(std::move(resume));
        std::string ftp_error;
        bool const ok = channel.UploadAttempt(ftp_error);
        cut = channel.CutUpload();
        return ok;
    }

    // A server that cuts the first upload once `kCut` bytes have arrived, unless `cut` is false.
    void Serve(std::vector<std::string> options, bool cut = true) {
        server_.reset();
        if (cut) {
            options.insert(options.end(), {"--cut", std::to_string(kCut)});
        }
        server_ = std::make_unique<test::QuirkyFtpServer>(root_ / "server", std::move(options));
        site_.FTP_SERVER = server_->Address();
    }

    static constexpr std::size_t kCut = 150 * 1024;
    test::TempDir root_;
    std::unique_ptr<test::QuirkyFtpServer> server_;
    TGWide gwide_{root_.path()};
    ExpansionInputs inputs_{.app_name = "Tool", .company_name = "Acme"};
    AppRecord& app_ = inputs_.app;
    CompanyRecord& company_ = inputs_.company;
    SiteDefinition& site_ = inputs_.site;
    Settings settings_;
    std::atomic<bool> skip_{false};
    std::atomic<bool> cancel_{false};
    Lines list_;
};

TEST_F(FtpResumeTest, TheRetryOfACutUploadSendsOnlyTheRestOfTheSameArchive) {
    std::optional<FtpCutUpload> cut;
    ASSERT_FALSE(Attempt(std::nullopt, cut));
    ASSERT_TRUE(cut.has_value());
    fs::path const archive = gwide_.FilesDir() / "tool.zip";
    std::string const built = test::ReadBytes(archive);
    std::size_t const held = fs::file_size(root_ / "server" / "tool.zip");
    EXPECT_GT(held, 0u);
    EXPECT_LT(held, built.size());

    list_.clear();
    std::optional<FtpCutUpload> again;
    ASSERT_TRUE(Attempt(cut, again)) << ::testing::PrintToString(list_);
    EXPECT_FALSE(again.has_value());
    // The archive was not built a second time: the server holds the first one's bytes exactly.
    EXPECT_EQ(std::count_if(list_.begin(), list_.end(),
                            [](const std::string& line) { return line.starts_with("Zipping File: "); }),
              0);
    EXPECT_NE(std::find(list_.begin(), list_.end(), "Resuming File -> tool.zip"), list_.end());
    EXPECT_EQ(test::ReadBytes(archive), built);
    EXPECT_EQ(test::ReadBytes(root_ / "server" / "tool.zip"), built);
    Lines const commands = server_->Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "STOR"), 1);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "RETR"), 1) << "the part was read back first";
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "APPE"), 1);
}

TEST_F(FtpResumeTest, AnArchiveChangedSinceTheCutIsSentWholeAgain) {
    std::optional<FtpCutUpload> cut;
    ASSERT_FALSE(Attempt(std::nullopt, cut));
    ASSERT_TRUE(cut.has_value());
    // Another program file: the kept archive is not what was cut, so nothing is appended to the old part.
    cut->size += 1;
    std::optional<FtpCutUpload> again;
    ASSERT_TRUE(Attempt(cut, again));
    EXPECT_EQ(test::ReadBytes(root_ / "server" / "tool.zip"),
              test::ReadBytes(gwide_.FilesDir() / "tool.zip"));
    Lines const commands = server_->Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "STOR"), 2);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "APPE"), 0);
}

TEST_F(FtpResumeTest, AnUploadRefusedBeforeItsDataFlowedIsNoCutAndItsRetrySendsTheWholeFile) {
    Serve({"--busy-once"}, false);
    // Last version's archive, of another length and other bytes than this one's.
    std::string const older(300 * 1024, 'o');
    test::WriteBytes(root_ / "server" / "tool.zip", older);

    std::optional<FtpCutUpload> cut;
    ASSERT_FALSE(Attempt(std::nullopt, cut));
    EXPECT_FALSE(cut.has_value()) << "nothing of this upload reached the server";
    EXPECT_FALSE(skip_) << "a busy server is no refusal of the site";
    EXPECT_EQ(test::ReadBytes(root_ / "server" / "tool.zip"), older);

    list_.clear();
    std::optional<FtpCutUpload> again;
    ASSERT_TRUE(Attempt(cut, again)) << ::testing::PrintToString(list_);
    EXPECT_FALSE(again.has_value());
    EXPECT_EQ(std::count(list_.begin(), list_.end(), "Sending File -> tool.zip"), 1);
    EXPECT_EQ(std::count(list_.begin(), list_.end(), "Resuming File -> tool.zip"), 0);
    EXPECT_TRUE(test::ReadBytes(root_ / "server" / "tool.zip") ==
                test::ReadBytes(gwide_.FilesDir() / "tool.zip"))
        << "the server holds other bytes than the archive's";
    Lines const commands = server_->Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "STOR"), 2);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "APPE"), 0);
}

TEST_F(FtpResumeTest, ARetryNeverLeavesOtherBytesOnTheServerThanTheArchives) {
    std::string const older_big(300 * 1024, 'o');  // last version's file, longer than the cut
    std::string const older_small(20 * 1024, 'o'); // last version's file, shorter than the cut
    struct Case {
        std::string name;
        std::vector<std::string> options;
        std::string older; // on the server under the name before the run; empty: none
        int appends;       // APPE sent by the retry
    };
    const Case cases[] = {
        {"temporary names, no older file", {"--temp-names"}, "", 0},
        {"temporary names, longer older file", {"--temp-names"}, older_big, 0},
        {"temporary names, shorter older file", {"--temp-names"}, older_small, 0},
        {"append writes anew", {"--append-replaces"}, "", 1},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_ / "server");
        fs::remove(root_.path() / "server.commands");
        Serve(c.options);
        if (!c.older.empty()) {
            test::WriteBytes(root_ / "server" / "tool.zip", c.older);
        }
        skip_ = false;
        std::optional<FtpCutUpload> cut;
        ASSERT_FALSE(Attempt(std::nullopt, cut));
        ASSERT_TRUE(cut.has_value());

        list_.clear();
        std::optional<FtpCutUpload> again;
        EXPECT_TRUE(Attempt(cut, again)) << ::testing::PrintToString(list_);
        EXPECT_FALSE(skip_) << "a file the server does not hold is no refusal";
        // Compared whole, not printed: a difference would print both archives.
        EXPECT_TRUE(test::ReadBytes(root_ / "server" / "tool.zip") ==
                    test::ReadBytes(gwide_.FilesDir() / "tool.zip"))
            << "the server holds other bytes than the archive's";
        Lines const commands = server_->Commands();
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "APPE"), c.appends);
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "STOR"), 2);
    }
}

} // namespace
} // namespace postrix
