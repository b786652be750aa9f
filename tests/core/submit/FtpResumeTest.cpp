// An upload cut halfway by the server: the row's next attempt sends only the rest (SIZE, then APPE) from
// the archive the first attempt built, and the server ends up with the very bytes of that archive.
#include "submit/FtpChannel.h"

#include "net/CurlFtpClient.h"
#include "submit/Packaging.h"

#include "core/FileBytes.h"
#include "support/PyFtpServer.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace postrix {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// pyftpdlib that drops the data connection of the first upload once `cut` bytes have arrived, and writes
// every command it gets into a log file.
constexpr const char* kCuttingServer = R"(
import ctypes, sys
ctypes.CDLL(None).prctl(1, 15)
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, DTPHandler
from pyftpdlib.servers import FTPServer
port, root, cut, log = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4]
class Cutting(DTPHandler):
    def handle_read(self):
        DTPHandler.handle_read(self)
        global cut
        if cut and self.tot_bytes_received >= cut:
            cut = 0
            self.file_obj.flush()
            self.cmd_channel.respond('426 Connection closed; transfer aborted.')
            self.close()
    handle_read_event = handle_read
class Logging(FTPHandler):
    dtp_handler = Cutting
    def pre_process_command(self, line, cmd, arg):
        with open(log, 'a') as f:
            f.write(cmd + '\n')
        FTPHandler.pre_process_command(self, line, cmd, arg)
auth = DummyAuthorizer()
auth.add_user('poster', 'pw', root, perm='elradfmwMT')
Logging.authorizer = auth
Logging.passive_ports = range(port + 1, port + 40)
FTPServer(('127.0.0.1', port), Logging).serve_forever()
)";

// Runs the script above as a child process that lives as long as this object. The constructor
// returns after waiting for the port to answer, and the destructor stops the process and waits for
// its end.
class CuttingFtpServer {
public:
    CuttingFtpServer(fs::path root, fs::path log, std::size_t cut)
        : root_(std::move(root)), log_(std::move(log)) {
        // The folder must exist before the script starts, because pyftpdlib refuses to add a user
        // whose home folder is missing.
        fs::create_directories(root_);
        port_ = test::FreeLoopbackPort();
        // After "-c" and the script, the arguments appear in Python as sys.argv[1] to [4]: port,
        // root, cut and log, in that order.
        std::vector<std::string> args{"/usr/bin/python3",    "-c",           kCuttingServer,
                                      std::to_string(port_), root_.string(), std::to_string(cut),
                                      log_.string()};
        // Holds pointers into the strings of args, so args must stay unchanged until the process
        // is started. posix_spawn finds the end of the list by the null pointer added last.
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            throw std::runtime_error("cannot start pyftpdlib");
        }
        // Python needs a moment to load and bind the port. Up to 100 tries with 100 ms between
        // them allow about ten seconds.
        for (int i = 0; i < 100 && !test::Accepts(port_); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // Waiting after the signal reaps the child and makes sure it has stopped using its folder
    // before the fixture destroys root_.
    ~CuttingFtpServer() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    // Reads the log afresh on each call. The script closes the file after each command, so the
    // commands handled so far are there while the server still runs. Only the command word is
    // logged, without its argument.
    Lines Commands() const {
        std::ifstream in(log_);
        Lines lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

private:
    fs::path root_;
    fs::path log_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// Sets up a program larger than the server's cut, so the first upload breaks off partway. The
// script cuts once and then lets transfers through, so an attempt made after the cut can finish.
class FtpResumeTest : public testing::Test {
protected:
    FtpResumeTest() {
        engine_.sources.app = &app_;
        engine_.sources.app_name = &app_name_;
        engine_.sources.company = &company_;
        engine_.sources.company_name = &company_name_;
        // Bytes that do not compress: the archive is as large as the program, so the cut falls inside it.
        std::string program(400 * 1024, '\0');
        // The fixed seed gives the same bytes on each run. The 400 KiB program is 409,600 bytes
        // against a cut at 153,600, so well over half is still missing when the connection drops.
        std::mt19937 random(7);
        std::generate(program.begin(), program.end(), [&] { return static_cast<char>(random()); });
        fs::create_directories(root_ / "apps");
        app_.localpath = (root_ / "apps" / "tool.exe").string();
        app_.filename = "tool.exe";
        app_.char8name = "TOOL";
        test::WriteBytes(app_.localpath, program);
        SiteDefinition& site = engine_.site;
        site.name = "Cutting Site";
        site.USE_FTP_UPLOAD = true;
        site.USE_ZIP_FILE = true;
        site.FTP_SERVER = server_.Address();
        site.LOGIN_NAME = "poster";
        site.LOGIN_PASSWORD = "pw";
        settings_.FTPPassiveMode = true;
    }

    // One attempt with a fresh client, as the run makes them.
    bool Attempt(std::optional<FtpCutUpload> resume, std::optional<FtpCutUpload>& cut) {
        CurlFtpClient client;
        FtpChannel channel(engine_, client, settings_, skip_, cancel_,
                           ChannelOutput{nullptr, nullptr, nullptr, nullptr,
                                         [this](std::string_view t) { list_.emplace_back(t); }, nullptr});
        // Must come before UploadAttempt. The client and channel are new each time, so this record
        // and the archive left in the files folder are what the retry has to go on; nullopt means
        // a start from the beginning.
        channel.ResumeFrom(std::move(resume));
        std::string ftp_error;
        bool const ok = channel.UploadAttempt(ftp_error);
        // Assigned whether the attempt succeeded or not, so after a complete upload the caller's
        // record is empty.
        cut = channel.CutUpload();
        return ok;
    }

    test::TempDir root_;
    // Declared after root_, whose path it needs. The command log lies beside the served folder,
    // not in it.
    CuttingFtpServer server_{root_ / "server", root_ / "commands.log", 150 * 1024};
    TGWide gwide_{root_.path()};
    test::ScriptedPrompts prompts_;
    TEngBuild engine_{gwide_, prompts_};
    AppRecord app_;
    std::string app_name_ = "Tool";
    CompanyRecord company_;
    std::string company_name_ = "Acme";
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
    // The bytes are saved before the retry, so the later comparisons can tell the first archive
    // from one built again.
    std::string const built = test::ReadBytes(archive);
    std::size_t const held = fs::file_size(root_ / "server" / "tool.zip");
    EXPECT_GT(held, 0u);
    // Confirms that the cut really fell inside the archive. With nothing or everything on the
    // server, the retry would not be a resume.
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
    Lines const commands = server_.Commands();
    // The log covers both attempts: the single STOR belongs to the first, while the retry asks for
    // the size held and appends from there.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "STOR"), 1);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "SIZE"), 1);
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
    // Compared with the archive now in the files folder, since the retry is free to build it
    // again.
    EXPECT_EQ(test::ReadBytes(root_ / "server" / "tool.zip"),
              test::ReadBytes(gwide_.FilesDir() / "tool.zip"));
    Lines const commands = server_.Commands();
    // Both attempts start from the first byte, one cut and one whole, so STOR appears twice and
    // APPE not at all.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "STOR"), 2);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "APPE"), 0);
}

} // namespace
} // namespace postrix
