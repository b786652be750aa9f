// The FTP channel against a real pyftpdlib on loopback: what is staged and what arrives on the server, the
// FTP list and log lines, the replies that give a site up, retries, abort and the refusals that keep line
// breaks out of commands and files inside the files folder. A scripted transport stands in only for replies
// the server cannot be made to give (452, 553, 421).
#include "core/submit/FtpChannel.h"

#include "core/net/CurlFtpClient.h"
#include "core/submit/Packaging.h"

#include "support/LoopbackPort.h"
#include "support/PyFtpServer.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"
#include "support/ZipFixture.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace postrix {
namespace {

namespace fs = std::filesystem;
using test::PyFtpServer;
using Lines = std::vector<std::string>;
using Names = std::set<std::string>;

// The length is given explicitly because the string holds a null byte, at which the plain const
// char* constructor would stop. The count is 3 bytes, the null, 20 characters of text and CR LF:
// 26, the figure the "Bytes Transfered: 26" check relies on. The CR LF would also show up a
// program sent in text mode.
const std::string kProgram("MZ\x90\0 the program's bytes\r\n", 26);
constexpr const char* kSite = "Demo FTP";

// Opens in binary so that bytes compare exactly. A file that cannot be opened reads as an empty
// string, so an expected content should never be empty.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Creates the missing parent folders first, which also brings the files folder into being for
// tests that plant something there. The temporary stream is destroyed at the end of its statement,
// so the bytes are on disk before the caller goes on.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The members of a ZIP archive with their contents.
std::map<std::string, std::string> Members(const fs::path& archive) {
    std::map<std::string, std::string> members;
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    // An archive that is missing or unreadable gives an empty map, so the caller's comparison
    // fails with a readable difference instead of the loop running on a null handle.
    if (zip == nullptr) {
        return members;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
        std::string content(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, content.data(), stat.size);
        zip_fclose(file);
        // The name belongs to the open archive, so it is copied into the map key before the
        // archive is closed below.
        members[stat.name] = content;
    }
    // Discarding closes the archive without writing anything back, so looking at a file cannot
    // change the bytes that other checks compare.
    zip_discard(zip);
    return members;
}

// Matches a whole line exactly, so the channel's wording, spelling and punctuation are all part of
// what is tested.
bool Has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// For lines whose tail varies, such as a server reply after its code or a client command with its
// arguments.
bool HasStart(const Lines& lines, std::string_view start) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.starts_with(start); });
}

// Wires one channel to a live server and records its log, status and list lines for the tests to
// inspect. The channel works on the fixture's own site, application, settings and flags, so a test
// changes those members and calls Attempt() again without building a new channel. Members are
// declared in order of dependence: the folder comes first and the channel last, so the channel is
// destroyed before anything it uses.
class FtpChannelTest : public testing::Test {
protected:
    FtpChannelTest() {
        // The engine is given addresses, not copies, so tests may assign to app_ freely but must
        // not replace the object behind the pointer.
        engine_.sources.app = &app_;
        engine_.sources.app_name = &app_name_;
        engine_.sources.company = &company_;
        engine_.sources.company_name = &company_name_;
        // The three names differ on purpose, so the remote name tells which one was used: "tool"
        // from the local path names a long-name archive, "tool10.exe" a plain upload, and "TOOL1"
        // either kind under 8x3 names.
        app_.localpath = (root_ / "apps" / "tool.exe").string();
        app_.filename = "tool10.exe";
        app_.char8name = "TOOL1";
        WriteFile(app_.localpath, kProgram);
        SiteDefinition& site = engine_.site;
        site.name = kSite;
        site.USE_FTP_UPLOAD = true;
        site.FTP_SERVER = server_->Address();
        site.LOGIN_NAME = PyFtpServer::kUser;
        site.LOGIN_PASSWORD = PyFtpServer::kPassword;
        settings_.FTPPassiveMode = true;
    }

    // Sets all three parts that make a site send a text file, so each call starts from a known
    // state whatever an earlier case left. A non-empty script is what causes the text to be made;
    // clearing it turns the text off again.
    void AddTextFile(Placement placement, std::string script = "Program upload\r\nSecond line\r\n") {
        engine_.site.placement = placement;
        engine_.site.FTP_FILENAME = "readme.txt";
        engine_.site.script(ScriptKind::FTP_NEW) = std::move(script);
    }

    // Clears the error first, so its value afterwards comes from this attempt alone. skip_ is left
    // as it stands: after an attempt that gave the site up, the test must reset it before trying
    // again.
    bool Attempt() {
        ftp_error_.clear();
        return channel_.UploadAttempt(ftp_error_);
    }

    fs::path Files(const std::string& name) const { return gwide_.FilesDir() / name; }
    // The name must be relative, because joining an absolute path would replace the server's root
    // instead of extending it. That is why the case tables write "pub/tool10.exe" even for the
    // remote path "/pub/".
    fs::path Served(const std::string& name) const { return server_->Root() / name; }

    void ExpectNoPassword() const {
        for (const Lines* lines : {&list_, &log_, &status_}) {
            for (auto const& line : *lines) {
                EXPECT_EQ(line.find(PyFtpServer::kPassword), std::string::npos) << line;
            }
        }
        // The transcript keeps lines from earlier attempts until it is cleared, so it also covers
        // those a test has already wiped from list_.
        for (auto const& line : channel_.Transcript()) {
            EXPECT_EQ(line.find(PyFtpServer::kPassword), std::string::npos) << line;
        }
    }

    test::TempDir root_;
    // Held by pointer so that a test can put another server in its place. The new one is built
    // before the old one stops, so each needs its own root folder, and the site's address must be
    // set again after the swap.
    std::unique_ptr<PyFtpServer> server_ = std::make_unique<PyFtpServer>(root_ / "server");
    TGWide gwide_{root_.path()};
    test::ScriptedPrompts prompts_;
    TEngBuild engine_{gwide_, prompts_};
    AppRecord app_;
    std::string app_name_ = "My Tool";
    CompanyRecord company_;
    std::string company_name_ = "Acme";
    CurlFtpClient client_;
    Settings settings_;
    // Shared with the channel in both directions: a test sets a flag to stop a transfer, and the
    // channel sets skip_ itself when the site is not worth another attempt.
    std::atomic<bool> skip_{false};
    std::atomic<bool> cancel_{false};
    Lines log_, list_, status_;
    std::string ftp_error_;
    // The outputs are given by position: log, status and list are the first, third and fifth, and
    // the fourth, null here, takes a byte count. Each callback stores its own copy of the text,
    // since a string_view need not outlive the call.
    FtpChannel channel_{engine_,
                        client_,
                        settings_,
                        skip_,
                        cancel_,
                        ChannelOutput{[this](std::string_view t) { log_.emplace_back(t); }, nullptr,
                                      [this](std::string_view t) { status_.emplace_back(t); }, nullptr,
                                      [this](std::string_view t) { list_.emplace_back(t); }, nullptr}};
};

TEST_F(FtpChannelTest, StagesNamesAndSendsTheApplicationsFile) {
    fs::path const ready_zip = root_ / "apps" / "TOOL.Zip";
    ASSERT_EQ(AddToArchive(ready_zip, {app_.localpath}, true), "");
    fs::create_directories(Served("incoming"));
    fs::create_directories(Served("pub"));
    struct Case {
        std::string local;
        bool zip, eight3;
        std::string remote_path;
        std::string remote;    // the name on the server
        std::string announced; // the staging line, if any
        std::string logged;    // the log line's name
    };
    std::string const files = gwide_.FilesDir().string();
    const Case cases[] = {
        {app_.localpath, true, true, "", "TOOL1.zip", "Zipping File: " + files + "/TOOL1.zip", "TOOL1.zip"},
        {app_.localpath, true, false, "incoming/", "incoming/tool.zip",
         "Zipping File: " + files + "/tool.zip", "tool.zip"},
        {ready_zip.string(), true, true, "", "TOOL.Zip", "Preparing Zip File: " + files + "/TOOL.Zip",
         "TOOL.Zip"},
        {ready_zip.string(), false, false, "\\pub/", "pub/TOOL.Zip",
         "Preparing Zip File: " + files + "/TOOL.Zip", "TOOL.Zip"},
        {app_.localpath, false, true, "incoming/", "incoming/TOOL1.exe", "", "incoming/TOOL1.exe"},
        {app_.localpath, false, false, "\\pub/", "pub/tool10.exe", "", "pub/tool10.exe"},
        {app_.localpath, false, false, "/pub/", "pub/tool10.exe", "", "/pub/tool10.exe"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.remote);
        fs::remove(Served(c.remote));
        app_.localpath = c.local;
        engine_.site.USE_ZIP_FILE = c.zip;
        engine_.site.USE_8X3_FILENAME = c.eight3;
        engine_.site.REMOTE_PATH = c.remote_path;
        list_.clear();
        log_.clear();
        ASSERT_TRUE(Attempt()) << testing::PrintToString(list_);

        if (c.zip) {
            EXPECT_EQ(Members(Served(c.remote)),
                      (std::map<std::string, std::string>{{"tool.exe", kProgram}}));
            EXPECT_EQ(channel_.SentArchiveSize(), fs::file_size(Served(c.remote)));
        } else {
            EXPECT_EQ(ReadFile(Served(c.remote)), ReadFile(c.local));
        }
        EXPECT_EQ(channel_.ListedSize(), static_cast<std::int64_t>(fs::file_size(Served(c.remote))));
        EXPECT_EQ(c.announced.empty(), !HasStart(list_, "Zipping") && !HasStart(list_, "Preparing"));
        if (!c.announced.empty()) {
            EXPECT_TRUE(Has(list_, c.announced));
        }
        std::string const prefix = c.remote_path.starts_with('\\') ? c.remote_path.substr(1) : c.remote_path;
        EXPECT_TRUE(Has(list_, "Sending File -> " + prefix + fs::path(c.remote).filename().string()));
        EXPECT_TRUE(Has(list_, "TRANSFER BEGIN."));
        EXPECT_TRUE(Has(list_, "TRANSFER END."));
        EXPECT_EQ(log_, Lines{"Uploaded " + c.logged + " to " + kSite});
        EXPECT_FALSE(skip_);
        EXPECT_EQ(ftp_error_, "");
    }
    ExpectNoPassword();
    for (std::string const status :
         {"logging on to Demo FTP", "Starting Transfer", "Bytes Transferred: 26", "Getting Directory Info"}) {
        EXPECT_TRUE(Has(status_, status)) << status;
    }
    Names staged;
    for (auto const& entry : fs::directory_iterator(gwide_.FilesDir())) {
        staged.insert(entry.path().filename().string());
    }
    EXPECT_EQ(staged, (Names{"TOOL1.zip", "tool.zip", "TOOL.Zip"})) << "no script, no text file";
}

TEST_F(FtpChannelTest, AddedTextFileGoesBesideOrInsideTheArchive) {
    std::string const text = "Program upload\r\nSecond line\r\n";
    std::string const stored =
        "Program upload\nSecond line\n"; // pyftpdlib stores a text upload's CR LF as LF
    struct Case {
        Placement placement;
        bool zip;
        std::string script;
        Names archive; // members of the uploaded archive; empty: no archive
        bool beside;   // readme.txt sent by itself
        bool ready_zip = false;
    };
    // The last row's script cannot be turned into a text. The program must still go out, so the
    // attempt succeeds with neither a readme.txt in the archive nor one beside it.
    const Case cases[] = {
        {Placement::AddToUpload, true, text, {"tool.exe"}, true},
        {Placement::Both, true, text, {"tool.exe"}, true},
        {Placement::IncludeInZip, true, text, {"tool.exe", "readme.txt"}, false},
        {Placement::IncludeInZip, false, text, {}, true}, // no archive to include it in
        {Placement::IncludeInZip, true, text, {"tool.exe", "readme.txt"}, false, true},
        {Placement::IncludeInZip,
         true,
         "%NO_SUCH_VARIABLE%\r\n",
         {"tool.exe"},
         false}, // the text fails alone
    };
    engine_.site.USE_8X3_FILENAME = true;
    std::string const program = app_.localpath;
    // Named TOOL1.zip so that a ready archive, which keeps its name, arrives under the same name
    // as one built with 8x3 names, and a single check serves both.
    fs::path const ready_zip = root_ / "apps" / "TOOL1.zip";
    ASSERT_EQ(AddToArchive(ready_zip, {program}, true), "");
    for (auto const& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases));
        app_.localpath = c.ready_zip ? ready_zip.string() : program;
        // Both copies go, on the server and in the files folder, so a text left by an earlier row
        // cannot pass for one this row failed to make.
        fs::remove(Served("readme.txt"));
        fs::remove(Files("readme.txt"));
        log_.clear();
        list_.clear();
        engine_.site.USE_ZIP_FILE = c.zip;
        AddTextFile(c.placement, c.script);
        ASSERT_TRUE(Attempt()) << testing::PrintToString(list_);
        // The row without an archive must not look at TOOL1.zip, because the one on the server is
        // left over from the rows before it.
        if (!c.archive.empty()) {
            Names members;
            for (auto const& [name, content] : Members(Served("TOOL1.zip"))) {
                members.insert(name);
                if (name == "readme.txt") {
                    // Inside the archive the text keeps its CR LF, unlike the copy sent by itself,
                    // which the server stores with LF.
                    EXPECT_EQ(content, text);
                }
            }
            EXPECT_EQ(members, c.archive);
        }
        EXPECT_EQ(Has(list_, "Adding To Zip File: " + Files("readme.txt").string()),
                  c.archive.contains("readme.txt"));
        EXPECT_EQ(fs::exists(Served("readme.txt")), c.beside);
        EXPECT_EQ(Has(log_, std::string("Uploaded readme.txt to ") + kSite), c.beside);
        if (c.beside) {
            EXPECT_EQ(ReadFile(Served("readme.txt")), stored) << "CR LF on the wire, never CR CR LF";
            // The size reported is that of the text, not a total with the program: 14 + 2 and 11 +
            // 2 make 29 bytes with CR LF, while the stored copy has 27.
            EXPECT_EQ(channel_.SentSize(), text.size());
            EXPECT_TRUE(Has(list_, "Sending File -> readme.txt"));
        }
    }
}

TEST_F(FtpChannelTest, StagedArchiveIsBuiltFreshEveryAttempt) {
    engine_.site.USE_ZIP_FILE = true;
    engine_.site.USE_8X3_FILENAME = true;
    WriteFile(Files("other.txt"), "another site's text");
    // Plants an archive with a foreign member exactly where the channel will stage its own.
    ASSERT_EQ(AddToArchive(Files("TOOL1.zip"), {Files("other.txt")}, true), "");
    AddTextFile(Placement::IncludeInZip);
    ASSERT_TRUE(Attempt());
    // With the script empty no text is made, although the placement still asks for one in the
    // archive. The second archive must therefore hold tool.exe alone: neither the planted
    // other.txt nor the readme.txt that the first attempt put in.
    engine_.site.script(ScriptKind::FTP_NEW).clear();
    ASSERT_TRUE(Attempt());
    EXPECT_EQ(Members(Served("TOOL1.zip")), (std::map<std::string, std::string>{{"tool.exe", kProgram}}));
}

TEST_F(FtpChannelTest, AReadyZipInTheFilesFolderIsNeverChanged) {
    engine_.site.USE_ZIP_FILE = true;
    engine_.site.USE_8X3_FILENAME = true;
    fs::create_directories(Files(""));
    ASSERT_EQ(AddToArchive(Files("TOOL1.zip"), {app_.localpath}, true), "");
    std::string const before = ReadFile(Files("TOOL1.zip"));
    // The source and the staging place are now the same file, so adding the text would alter the
    // user's own archive. The channel has to refuse, and the bytes saved above prove that it did
    // not write first.
    app_.localpath = Files("TOOL1.zip").string();
    AddTextFile(Placement::IncludeInZip);
    EXPECT_FALSE(Attempt());
    EXPECT_TRUE(skip_) << "no attempt can do better";
    EXPECT_EQ(ReadFile(Files("TOOL1.zip")), before);
    EXPECT_FALSE(HasStart(list_, "Sending File"));

    // Sent as it is when nothing goes into it.
    AddTextFile(Placement::AddToUpload);
    // The refusal above set the flag, which has to be cleared before the same channel is asked
    // again.
    skip_ = false;
    EXPECT_TRUE(Attempt()) << testing::PrintToString(list_);
    EXPECT_EQ(ReadFile(Files("TOOL1.zip")), before);
}

TEST_F(FtpChannelTest, AnArchiveThatCannotBeStagedSendsNothing) {
    engine_.site.USE_ZIP_FILE = true;
    engine_.site.USE_8X3_FILENAME = true;
    app_.localpath = (root_ / "apps" / "gone.exe").string();
    EXPECT_FALSE(Attempt());
    EXPECT_FALSE(skip_) << "the next attempt may find the file";
    // The reason goes to the list only. Nothing is sent, and no partly built archive may remain in
    // the files folder for a later attempt to pick up.
    EXPECT_TRUE(Has(list_, "EXCEPTION: Unable to read " + app_.localpath));
    EXPECT_FALSE(HasStart(list_, "Sending File"));
    EXPECT_FALSE(fs::exists(Files("TOOL1.zip")));
    EXPECT_FALSE(fs::exists(Served("TOOL1.zip")));
}

TEST(AddToArchive, ADamagedArchiveIsRefusedAndLeftAsItWas) {
    test::TempDir dir;
    fs::path const added = dir / "FILE_ID.DIZ";
    std::ofstream(added) << "Tool 1.0\r\n";
    fs::path const archive = dir / "TOOL1.zip";
    test::WriteZip(archive, {{"TOOL1.EXE", std::string(200, 'x')}, {"README.TXT", "read me"}});
    std::string damaged = ReadFile(archive);
    // The second member's local name no longer agrees with the directory (a first member's damage is
    // found even without the check).
    damaged[damaged.find("README.TXT")] = 'X';
    std::ofstream(archive, std::ios::binary) << damaged;

    std::string const error = AddToArchive(archive, {added}, false);
    EXPECT_TRUE(error.starts_with("Unable to open " + archive.string() + ": ")) << error;
    EXPECT_EQ(ReadFile(archive), damaged);
    // Started afresh, the same file is simply replaced.
    EXPECT_EQ(AddToArchive(archive, {added}, true), "");
}

TEST_F(FtpChannelTest, FatalRepliesGiveTheSiteUp) {
    struct Case {
        std::string name;
        bool writable;
        std::string password;
        std::string remote_path;
        std::string reason;
    };
    // Each row's name also serves as its server's root folder, so every server starts empty and a
    // file from another row cannot be mistaken for an upload.
    const Case cases[] = {
        {"wrong password", true, "not-the-password", "", "Unable to Log in."},
        {"no write permission", false, PyFtpServer::kPassword, "", "FTP Access Denied."},
        {"no such folder", true, PyFtpServer::kPassword, "nowhere/", "FTP Access Denied."},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        server_ = std::make_unique<PyFtpServer>(root_ / c.name, c.writable);
        // The new server has its own address, so the site must be pointed at it before the
        // attempt.
        engine_.site.FTP_SERVER = server_->Address();
        engine_.site.LOGIN_PASSWORD = c.password;
        engine_.site.REMOTE_PATH = c.remote_path;
        skip_ = false;
        list_.clear();
        log_.clear();
        EXPECT_FALSE(Attempt());
        EXPECT_TRUE(skip_);
        EXPECT_EQ(ftp_error_, c.reason);
        EXPECT_FALSE(fs::exists(Served(c.remote_path + "tool10.exe")));
        if (c.reason == "Unable to Log in.") {
            EXPECT_TRUE(Has(list_, "[Unable To Connect.]"));
            EXPECT_TRUE(HasStart(list_, "SERVER: 530 "));
            // The mask has eight asterisks although the password sent in this row has sixteen
            // characters, so the line does not give away the length.
            EXPECT_TRUE(Has(list_, "CLIENT: PASS ********"));
            // A failed log-on leaves the log empty, whereas a refused upload, in the other branch,
            // adds a line that starts with the site's name.
            EXPECT_EQ(log_, Lines{});
        } else {
            EXPECT_TRUE(HasStart(list_, "SERVER: 550 "));
            EXPECT_TRUE(Has(list_, "ERROR SENDING FILE -> " + c.remote_path + "tool10.exe"));
            EXPECT_TRUE(HasStart(log_, std::string(kSite) + " -> ")) << testing::PrintToString(log_);
        }
        engine_.site.LOGIN_PASSWORD = PyFtpServer::kPassword;
        ExpectNoPassword();
    }
}

TEST_F(FtpChannelTest, AFailedConnectionLeavesTheSiteToTheNextAttempt) {
    test::RefusingPort const nobody; // held bound without listening: no other test takes it meanwhile
    engine_.site.FTP_SERVER = "127.0.0.1:" + std::to_string(nobody.Port());
    EXPECT_FALSE(Attempt());
    EXPECT_FALSE(skip_);
    EXPECT_EQ(ftp_error_, "");
    EXPECT_EQ(std::count(list_.begin(), list_.end(), "[Unable To Connect.]"), 1);

    engine_.site.FTP_SERVER = server_->Address();
    EXPECT_TRUE(Attempt());
    EXPECT_EQ(ReadFile(Served("tool10.exe")), ReadFile(app_.localpath));
    Lines const transcript = channel_.Transcript();
    EXPECT_TRUE(Has(transcript, "[Unable To Connect.]")) << "the page shows every attempt";
    EXPECT_TRUE(Has(transcript, "Sending File -> tool10.exe"));
    channel_.ClearTranscript();
    EXPECT_EQ(channel_.Transcript(), Lines{});
}

TEST_F(FtpChannelTest, PassiveSettingChoosesTheDataConnection) {
    // The setting is changed after the channel was built, so it must be read at each attempt. The
    // command in the trail shows the choice: EPSV asks the server to open a port, EPRT tells it
    // where to connect back.
    for (bool const passive : {true, false}) {
        settings_.FTPPassiveMode = passive;
        list_.clear();
        ASSERT_TRUE(Attempt());
        EXPECT_EQ(HasStart(list_, "CLIENT: EPSV"), passive);
        EXPECT_EQ(HasStart(list_, "CLIENT: EPRT"), !passive);
    }
}

TEST_F(FtpChannelTest, SkipOrCancelEndsTheTransferWithinASecond) {
    { std::ofstream(app_.localpath, std::ios::binary); }
    // Makes the file 512 MiB, large enough that the transfer should still be running when the
    // first progress call raises the flag.
    fs::resize_file(app_.localpath, 512u << 20);
    for (std::atomic<bool>* const flag : {&skip_, &cancel_}) {
        SCOPED_TRACE(flag == &skip_ ? "Skip" : "Cancel");
        *flag = false;
        list_.clear();
        std::chrono::steady_clock::time_point asked;
        // A channel of its own, because the fixture's has no progress callback. The flag is raised
        // on the first call only, so the time measured runs from the request to the return of
        // UploadAttempt and later calls do not move it.
        FtpChannel channel(engine_, client_, settings_, skip_, cancel_,
                           ChannelOutput{nullptr, nullptr, nullptr,
                                         [&](std::uint64_t) {
                                             if (!*flag) {
                                                 asked = std::chrono::steady_clock::now();
                                                 *flag = true;
                                             }
                                         },
                                         [this](std::string_view t) { list_.emplace_back(t); }, nullptr});
        EXPECT_FALSE(channel.UploadAttempt(ftp_error_));
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
        EXPECT_EQ(ftp_error_, "") << "a Skip is no server's reply";
        EXPECT_TRUE(Has(list_, "EXCEPTION: Operation has been canceled"));
        EXPECT_TRUE(Has(list_, "ERROR SENDING FILE -> tool10.exe"));
        *flag = false;
    }
}

TEST_F(FtpChannelTest, LineBreaksAndForeignPathsAreRefusedBeforeAnythingIsSent) {
    fs::path const outside = root_ / "outside.txt";
    struct Case {
        // A plain function pointer, which only lambdas without captures convert to, so the outside
        // path is handed in as an argument.
        void (*change)(SiteDefinition&, AppRecord&, const fs::path&);
        std::string error;
    };
    // An FTP command ends at its line break, so text after one would reach the server as a
    // separate command, here DELE keep.txt. The rows try CR LF, a lone LF and a lone CR. The path
    // rows cover both kinds of slash, an absolute path and "..", which names a folder and not a
    // file.
    const Case cases[] = {
        {[](SiteDefinition& s, AppRecord&, const fs::path&) { s.LOGIN_NAME = "poster\r\nDELE keep.txt"; },
         "The FTP user name contains a line break"},
        {[](SiteDefinition& s, AppRecord&, const fs::path&) { s.LOGIN_PASSWORD += "\nDELE keep.txt"; },
         "The FTP password contains a line break"},
        {[](SiteDefinition& s, AppRecord&, const fs::path&) { s.LOGIN_PASSWORD += std::string(1, '\0'); },
         "The FTP password contains a null character"},
        {[](SiteDefinition& s, AppRecord&, const fs::path&) { s.REMOTE_PATH = "in\rDELE keep.txt\r\n"; },
         "The remote file name contains a line break"},
        {[](SiteDefinition&, AppRecord& a, const fs::path&) { a.filename = "tool\n.exe"; },
         "The remote file name contains a line break"},
        {[](SiteDefinition& s, AppRecord&, const fs::path&) { s.FTP_FILENAME = "read\nme.txt"; },
         "The FTP file name contains a line break"},
        {[](SiteDefinition& s, AppRecord&, const fs::path&) { s.FTP_FILENAME = "../outside.txt"; },
         "The FTP file name \"../outside.txt\" does not name a file in the files folder"},
        {[](SiteDefinition& s, AppRecord&, const fs::path&) { s.FTP_FILENAME = "..\\outside.txt"; },
         "The FTP file name \"..\\outside.txt\" does not name a file in the files folder"},
        {[](SiteDefinition& s, AppRecord&, const fs::path& o) { s.FTP_FILENAME = o.string(); },
         "The FTP file name \"" + outside.string() + "\" does not name a file in the files folder"},
        {[](SiteDefinition& s, AppRecord&, const fs::path&) { s.FTP_FILENAME = ".."; },
         "The FTP file name \"..\" does not name a file in the files folder"},
    };
    WriteFile(Served("keep.txt"), "keep");
    for (auto const& c : cases) {
        SCOPED_TRACE(c.error);
        AddTextFile(Placement::AddToUpload);
        // Copies are taken so that each row's change stands alone. Restoring assigns into the same
        // objects, which keeps the engine's pointer to app_ valid.
        SiteDefinition const site = engine_.site;
        AppRecord const app = app_;
        c.change(engine_.site, app_, outside);
        skip_ = false;
        list_.clear();
        EXPECT_FALSE(Attempt());
        EXPECT_TRUE(skip_);
        EXPECT_EQ(ftp_error_, c.error);
        EXPECT_EQ(list_, Lines{c.error}) << "nothing was sent, not even a log-on";
        engine_.site = site;
        app_ = app;
    }
    EXPECT_EQ(ReadFile(Served("keep.txt")), "keep");
    EXPECT_FALSE(fs::exists(outside));
    // The folder was never created, so the names are checked before anything is staged as well as
    // before anything is sent.
    EXPECT_FALSE(fs::exists(gwide_.FilesDir()));

    engine_.site.FTP_FILENAME = "read me (1).txt"; // blanks and brackets are fine in a name
    skip_ = false;
    EXPECT_TRUE(Attempt()) << testing::PrintToString(list_);
    EXPECT_TRUE(fs::exists(Served("read me (1).txt")));
}

// A transport that answers from a script: the command each call sends and the replies it puts into the
// trail, and its result.
class ScriptedFtpClient : public FtpClient {
public:
    // Each call takes one entry from both queues, so a test must supply as many as the channel
    // will make calls. Logoff takes none.
    std::deque<std::vector<std::string>> replies; // per call: Logon, Upload, ListLong, ...
    std::deque<bool> results;

    FtpResult Logon(const FtpLogonData&, FtpEvents events) override {
        events_ = std::move(events);
        return Answer("USER poster");
    }
    FtpUploadResult Upload(const std::filesystem::path&, const std::string& remote, FtpMode) override {
        FtpResult const r = Answer("STOR " + remote);
        return {r, r.ok ? 26u : 0u};
    }
    FtpListResult ListLong(const std::string& remote) override { return {Answer("LIST " + remote), {}}; }
    void Logoff() override {}

private:
    FtpResult Answer(const std::string& command) {
        events_.trail(FtpTrailKind::Client, command);
        for (auto const& reply : replies.front()) {
            events_.trail(FtpTrailKind::Server, reply);
        }
        replies.pop_front();
        bool const ok = results.front();
        results.pop_front();
        return {ok, ok ? "" : "scripted failure"};
    }
    FtpEvents events_;
};

TEST_F(FtpChannelTest, RepliesTheServerCannotBeMadeToGive) {
    struct Case {
        std::vector<std::string> upload_replies;
        bool upload_ok;
        std::string reason; // empty: the run may try again
        std::string extra_line;
    };
    const Case cases[] = {
        {{"150 ok", "452 Insufficient storage space"},
         false,
         "Insufficient disk space on remote system.",
         ""},
        {{"553 Could not create file"}, false, "Overwrite permission not allowed.  Rename your file.", ""},
        {{"550 No access", "553 Could not create file"}, false, "FTP Access Denied.", ""},
        {{"550 No access", "530 Not logged in"}, false, "Unable to Log in.", ""},
        {{"421 Timeout"}, false, "", "ERR Event: 421 Timeout"},
        {{"150 ok", "226 done", "421 Closing"}, true, "", "ERR Event: 421 Closing"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.upload_replies.back());
        ScriptedFtpClient scripted;
        scripted.replies = {{"230 Logged in"}, c.upload_replies, {"226 Listed"}};
        scripted.results = {true, c.upload_ok, true};
        skip_ = false;
        list_.clear();
        status_.clear();
        log_.clear();
        FtpChannel channel(engine_, scripted, settings_, skip_, cancel_,
                           ChannelOutput{[this](std::string_view t) { log_.emplace_back(t); }, nullptr,
                                         [this](std::string_view t) { status_.emplace_back(t); }, nullptr,
                                         [this](std::string_view t) { list_.emplace_back(t); }, nullptr});
        std::string ftp_error;
        EXPECT_FALSE(channel.UploadAttempt(ftp_error));
        EXPECT_EQ(ftp_error, c.reason);
        EXPECT_EQ(skip_, !c.reason.empty());
        for (auto const& reply : c.upload_replies) {
            EXPECT_TRUE(Has(list_, "SERVER: " + reply));
        }
        if (!c.extra_line.empty()) {
            EXPECT_TRUE(Has(list_, c.extra_line));
            EXPECT_TRUE(Has(status_, "FTP Error"));
        }
        if (!c.upload_ok) {
            EXPECT_TRUE(Has(list_, "EXCEPTION: scripted failure"));
            EXPECT_EQ(log_, Lines{std::string(kSite) + " -> FTP error: scripted failure"});
        }
    }
}

TEST(ListedSizeOf, ReadsTheSizeOfTheSentFileOnly) {
    struct Case {
        std::string entry;
        std::string remote;
        std::optional<std::int64_t> size;
    };
    const Case cases[] = {
        {"-rw-r--r--   1 owner    group        12345 Dec 15 13:00 TOOL1.ZIP", "tool1.zip", 12345},
        {"-rw-r--r--    1 1000     1000     1234567890 Dec 15 13:00 tool1.zip", "incoming/tool1.zip",
         1234567890},
        {"-rw-r--r--   1 owner    group        12345 Dec 15 13:00 OTHER.ZIP", "tool1.zip", std::nullopt},
        {"TOOL1.ZIP      1996-01-01      12345 bytes", "TOOL1.zip", std::nullopt},
        {std::string(29, 'x') + "    12345 TOOL1.ZIP", "TOOL1.zip", 12345},
        {std::string(29, 'x') + "    12a45 TOOL1.ZIP", "TOOL1.zip", std::nullopt},
        {"TOOL1.ZIP a b c d e f g      "
         "    12345 h",
         "TOOL1.zip", 12345}, // many words, yet not Unix-style
        {"tool1.zip", "tool1.zip", std::nullopt},
        // A size no file can have is no size, and reading it throws nothing.
        {"-rw-r--r--   1 owner    group 9223372036854775807 Dec 15 13:00 tool1.zip", "tool1.zip",
         9223372036854775807},
        {"-rw-r--r--   1 owner    group 9223372036854775808 Dec 15 13:00 tool1.zip", "tool1.zip",
         std::nullopt},
        {"-rw-r--r--   1 owner    group 99999999999999999999 Dec 15 13:00 tool1.zip", "tool1.zip",
         std::nullopt},
    };
    for (auto const& c : cases) {
        EXPECT_NO_THROW(EXPECT_EQ(ListedSizeOf(c.entry, c.remote), c.size) << c.entry);
    }
}

} // namespace
} // namespace postrix
