#include "core/sites/DataUpdate.h"

#include "core/app/Endpoints.h"
#include "core/net/CurlHttpClient.h"
#include "core/net/LoopbackHttpServer.h"
#include "core/net/MisbehavingServer.h"
#include "core/partners/SimtelPassword.h"
#include "core/ports/Messages.h"
#include "core/workspace/AtomicFile.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/ProfileFile.h"
#include "support/FixedClock.h"
#include "support/ImmutableFolder.h"
#include "support/TempDir.h"
#include "support/ZipFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace postrix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::ZipEntry;

// Everything the window would show, in order.
class RecordingView : public DataUpdateView {
public:
    std::vector<std::string> statuses;
    std::vector<std::string> messages;
    std::vector<std::string> trace;
    std::vector<int> percents;
    // Starts at 100 so that a test can tell whether BarRange was called: without a Content-Length
    // the value must still be 100.
    std::uint64_t bar_maximum = 100;
    std::uint64_t bar_position = 0;

    // The text is copied into a string, since a string_view need not outlive the call.
    void Status(std::string_view text) override { statuses.emplace_back(text); }
    void BarRange(std::uint64_t maximum) override { bar_maximum = maximum; }
    void BarPosition(std::uint64_t position) override { bar_position = position; }
    void Percent(int percent) override { percents.push_back(percent); }
    // A line may replace the one before it, so a running count takes up one entry. On an empty
    // trace the line is appended instead, because back() on an empty vector is undefined.
    void Trace(std::string_view line, bool replace_last) override {
        if (replace_last && !trace.empty()) {
            trace.back() = line;
        } else {
            trace.emplace_back(line);
        }
    }
    void Message(std::string_view text) override { messages.emplace_back(text); }

    // Compares the whole text; use StatusesStartingWith when just the beginning is known.
    bool Shown(std::string_view status) const {
        return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
    }
    std::vector<std::string> StatusesStartingWith(std::string_view lead) const {
        std::vector<std::string> found;
        std::copy_if(statuses.begin(), statuses.end(), std::back_inserter(found),
                     [lead](const std::string& s) { return s.starts_with(lead); });
        return found;
    }
};

// Every file of the library folders with its bytes, to see that nothing changed.
std::map<std::string, std::string> Snapshot(const TGWide& gwide) {
    // The map is ordered by path, so two snapshots compare equal whatever order the folders are
    // listed in.
    std::map<std::string, std::string> files;
    for (const fs::path& folder : {gwide.SitesDir(), gwide.CatDir()}) {
        // The listing does not descend, so the contents of the backups and updates folders inside
        // the sites folder are left out. Making a backup therefore does not count as a change to
        // the library.
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files[entry.path().string()] = *ReadFileBytes(entry.path());
            }
        }
    }
    return files;
}

// Returns files and subfolders alike. Directory iteration has no fixed order, so the names are
// sorted by byte value, which puts capitals first: "Kept.cat" comes before "old.cat.bak".
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Without its folder the name has 250 + 4 = 254 characters, and the update is expected to refuse
// it as unusable. The archive and the expected message both call this function, so they cannot
// drift apart.
std::string LongName() {
    return "library/" + std::string(250, 'a') + ".ini";
}

class DataUpdateTest : public testing::Test {
protected:
    DataUpdateTest() : gwide_(root_.path()) {
        gwide_.CreateDirectories();
        // A bad port is reported even when no proxy is set, so a valid one keeps that complaint
        // out of view_.messages.
        settings_.PORT = "80";
        // The archive replaces Sites.dat and Acme.ini. It has no Kept.cat, so that file shows that
        // an update leaves alone what it does not carry.
        WriteFileAtomically(gwide_.SitesDir() / "Sites.dat", "Old Site\r\n");
        WriteFileAtomically(gwide_.SitesDir() / "Acme.ini", "[SETTINGS]\r\nold=1\r\n");
        WriteFileAtomically(gwide_.CatDir() / "Kept.cat", "kept\r\n");
    }

    // The archive is built in a scratch folder of its own, so making it leaves nothing in the
    // library under test.
    std::string Archive(const std::vector<ZipEntry>& entries) {
        return test::ZipBytes(scratch_.path(), entries);
    }

    // The publisher's archive: members in folders, names that must not be unpacked, category lists.
    std::string LibraryArchive() {
        // Five members are to be unpacked: Sites.dat, the two .ini files, the category list and
        // old.cat.bak. The last one goes to the category folder although its extension is .bak.
        // The six from "../x.ini" onward are refused, each for its name, and "library/" is a bare
        // folder entry.
        return Archive({{"Sites.dat", "Acme\r\nNew Site\r\n"},
                        {"library/", ""},
                        {"library/Acme.ini", "[SETTINGS]\r\nnew=1\r\n"},
                        {"library/scripts/New Site.ini", "[SETTINGS]\r\n"},
                        {"library/cats/Acme Cat1.cat", "Games\r\n"},
                        {"old.cat.bak", "bak\r\n"},
                        {"../x.ini", "climbs"},
                        {"/abs.ini", "absolute"},
                        {"C:drive.ini", "drive"},
                        {"win\\back.ini", "backslash"},
                        {LongName(), "too long for a file name"},
                        {"pxsites.zip", "itself"}});
    }

    // UpdateServer includes the scheme, and UpdateArchiveUrl appends the path that the first test
    // checks in the request line.
    std::string ArchiveUrl(const LoopbackHttpServer& server) const {
        Endpoints endpoints;
        endpoints.UpdateServer = "http://" + server.HostPort();
        return UpdateArchiveUrl(endpoints);
    }

    // root_ must stay above gwide_, which the constructor initialises from its path.
    test::TempDir root_;
    test::TempDir scratch_;
    TGWide gwide_;
    Settings settings_;
    CurlHttpClient http_;
    test::FixedClock clock_;
    RecordingView view_;
};

TEST_F(DataUpdateTest, DownloadsUnpacksFlatAndCopiesCategoryListsApart) {
    std::string const archive = LibraryArchive();
    LoopbackHttpServer server({200, archive, 0ms});
    DataUpdate update(gwide_, settings_, http_, clock_, view_);

    ASSERT_TRUE(update.Start(ArchiveUrl(server)));

    EXPECT_TRUE(update.Completed());
    EXPECT_EQ(view_.messages, std::vector<std::string>{"Data File Update Complete"});
    EXPECT_EQ(*ReadFileBytes(gwide_.SitesDir() / "Sites.dat"), "Acme\r\nNew Site\r\n");
    EXPECT_EQ(*ReadFileBytes(gwide_.SitesDir() / "Acme.ini"), "[SETTINGS]\r\nnew=1\r\n");
    // Folders inside the archive are dropped: "library/cats/Acme Cat1.cat" lands directly in the
    // category folder.
    EXPECT_EQ(FilesIn(gwide_.CatDir()),
              (std::vector<std::string>{"Acme Cat1.cat", "Kept.cat", "old.cat.bak"}));
    EXPECT_EQ(FilesIn(gwide_.SitesDir()),
              (std::vector<std::string>{"Acme.ini", "New Site.ini", "Sites.dat", "backups", "updates"}));
    EXPECT_TRUE(FilesIn(gwide_.UpdatesDir()).empty());
    EXPECT_FALSE(fs::exists(root_.path() / "x.ini"));

    auto const requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].starts_with("GET /postrix/engines/pxsites.zip HTTP/1.1\r\n")) << requests[0];
    EXPECT_NE(requests[0].find("\r\nUser-Agent: PostrixWeb\r\n"), std::string::npos) << requests[0];

    EXPECT_EQ(view_.statuses.front(), "Connecting to Quillmark Server");
    // Sizes are shown in whole kilobytes, rounded down by the integer division.
    std::string const k = std::to_string(archive.size() / 1024) + "K";
    EXPECT_EQ(view_.StatusesStartingWith("Received ").back(), "Received " + k + " of " + k);
    EXPECT_EQ(view_.percents.back(), 100);
    EXPECT_EQ(view_.bar_position, 0u); // the extraction's end resets the bar
    EXPECT_EQ(view_.trace.front(), "Connected: 127.0.0.1 port " + std::to_string(server.Port()));
    // The trace writes the header with no space after its colon, so the expected text has none
    // either.
    EXPECT_NE(std::find(view_.trace.begin(), view_.trace.end(),
                        "Header: Content-Length:" + std::to_string(archive.size())),
              view_.trace.end());
    EXPECT_NE(
        std::find(view_.trace.begin(), view_.trace.end(), std::to_string(archive.size()) + " bytes written"),
        view_.trace.end());
    auto const skipped = std::find_if(view_.trace.begin(), view_.trace.end(),
                                      [](const std::string& line) { return line.starts_with("Skipped "); });
    // The next line steps one entry back from skipped, which would leave the vector if it were the
    // first entry.
    ASSERT_NE(skipped, view_.trace.begin());
    EXPECT_EQ(*(skipped - 1), "Disconnected: OK"); // the refusals follow the download
    // Six entries from the first refusal to the end of the trace: one for each refused member and
    // nothing after them.
    EXPECT_EQ(view_.trace.end() - skipped, 6);

    EXPECT_EQ(view_.StatusesStartingWith("Skipped "),
              (std::vector<std::string>{"Skipped \"../x.ini\": its name leads out of the folder",
                                        "Skipped \"/abs.ini\": its name is an absolute path",
                                        "Skipped \"C:drive.ini\": its name is an absolute path",
                                        "Skipped \"win\\back.ini\": its name holds a backslash",
                                        "Skipped \"" + LongName() + "\": its name is not a usable file name",
                                        "Skipped \"pxsites.zip\": it has the archive's own name"}));
    // The lead "Cop" catches both "Copy" and "Copying". Two step titles come first, then the files
    // for the sites folder in name order, then the category files. That is why Sites.dat appears
    // twice, in two spellings.
    EXPECT_EQ(view_.StatusesStartingWith("Cop"),
              (std::vector<std::string>{"Copy Data Files...", "Copying Sites.Dat...", "Copying Acme.ini",
                                        "Copying New Site.ini", "Copying Sites.dat", "Copying Acme Cat1.cat",
                                        "Copying old.cat.bak"}));
    // Pins the order of the ending: the updates folder is cleaned and the archive deleted before
    // the update is called complete.
    std::vector<std::string> const last(view_.statuses.end() - 4, view_.statuses.end());
    EXPECT_EQ(last, (std::vector<std::string>{"Copying old.cat.bak", "Cleaning UpDate Directory...",
                                              "Deleting Archive...", "Data Update Complete"}));
}

TEST_F(DataUpdateTest, UndoPutsTheReplacedFilesBackAndRemovesTheAddedOnes) {
    auto const before = Snapshot(gwide_);
    EXPECT_FALSE(LastDataBackup(gwide_));
    // With no backup there is nothing to undo, and the call says so by returning false.
    EXPECT_FALSE(UndoLastDataUpdate(gwide_));
    // The DataUpdate constructed below clears this leftover, so it takes no part in the update.
    WriteFileAtomically(gwide_.UpdatesDir() / "stale.txt", "x");
    {
        // The inner scope ends the server and the update before the undo, which therefore has to
        // work from the backup on disk and gwide_ alone.
        LoopbackHttpServer server({200, LibraryArchive(), 0ms});
        DataUpdate update(gwide_, settings_, http_, clock_, view_);
        ASSERT_TRUE(update.Start(ArchiveUrl(server)));
    }
    // Without this check the test would also pass if the update had changed nothing.
    ASSERT_NE(Snapshot(gwide_), before);
    // The backup is named after the time it was made, so the expected name holds only because of
    // the fixed clock.
    EXPECT_EQ(LastDataBackup(gwide_), "2026-03-05 090702");

    // A file the update added that the user has deleted since is no obstacle.
    fs::remove(gwide_.SitesDir() / "New Site.ini");

    ASSERT_TRUE(UndoLastDataUpdate(gwide_));

    EXPECT_EQ(Snapshot(gwide_), before);
    // A successful undo uses up its backup, so the same update cannot be undone twice. The backups
    // folder itself stays, empty.
    EXPECT_FALSE(LastDataBackup(gwide_));
    EXPECT_TRUE(FilesIn(DataUpdateTest::gwide_.SitesDir() / "backups").empty());
}

TEST_F(DataUpdateTest, TemporariesOfACopyCutShortAreNeverTakenForLibraryFiles) {
    auto const before = Snapshot(gwide_);
    {
        LoopbackHttpServer server({200, LibraryArchive(), 0ms});
        DataUpdate update(gwide_, settings_, http_, clock_, view_);
        ASSERT_TRUE(update.Start(ArchiveUrl(server)));
    }
    // A copy into the backup that was killed half-way left its temporary beside the copies.
    auto const backup = gwide_.SitesDir() / "backups" / "2026-03-05 090702" / "sites";
    ASSERT_TRUE(fs::is_directory(backup));
    WriteFileAtomically(backup / ".Acme.ini.aB3xY9", "[SETTINGS]\r\nhalf");

    ASSERT_TRUE(UndoLastDataUpdate(gwide_));

    EXPECT_EQ(Snapshot(gwide_), before);
}

TEST_F(DataUpdateTest, ALeftoverOfAnEarlierUpdateIsDeletedWhenTheWindowOpens) {
    WriteFileAtomically(gwide_.UpdatesDir() / "pxsites.zip", "half");
    WriteFileAtomically(gwide_.UpdatesDir() / "Acme.ini", "stale");
    fs::create_directories(gwide_.UpdatesDir() / "folder");

    // Constructing the object is enough to clear the files; neither Start nor Unpack is called.
    // The subfolder is left in place.
    DataUpdate const update(gwide_, settings_, http_, clock_, view_);

    EXPECT_EQ(FilesIn(gwide_.UpdatesDir()), std::vector<std::string>{"folder"});
    EXPECT_FALSE(update.Completed());
    EXPECT_EQ(update.ArchiveFile(), gwide_.UpdatesDir() / "pxsites.zip");
    EXPECT_TRUE(view_.messages.empty());
}

TEST_F(DataUpdateTest, WithoutContentLengthTheExpectedTotalIsTheLargest32BitNumber) {
    // 12 KB that are no archive: the download still counts, the extraction then refuses it.
    LoopbackHttpServer server({200, std::string(12 * 1024, 'z'), 0ms, 1000});
    auto const before = Snapshot(gwide_);
    DataUpdate update(gwide_, settings_, http_, clock_, view_);

    EXPECT_FALSE(update.Start(ArchiveUrl(server)));

    // The assumed total is 2147483647 bytes, the largest signed 32-bit number, and divided by 1024
    // it gives 2097151 in whole kilobytes. The 12288 bytes received give 12.
    EXPECT_EQ(view_.StatusesStartingWith("Received ").back(), "Received 12K of 2097151K");
    // 12288 bytes are far below one percent of that total, so every reported percentage rounds
    // down to 0.
    EXPECT_TRUE(std::all_of(view_.percents.begin(), view_.percents.end(), [](int p) { return p == 0; }));
    EXPECT_EQ(view_.bar_maximum, 100u); // no Content-Length, so the bar keeps its range
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_TRUE(view_.messages[0].starts_with("Error Msg from DLL: ")) << view_.messages[0];
    EXPECT_EQ(Snapshot(gwide_), before);
    EXPECT_FALSE(LastDataBackup(gwide_));
}

TEST_F(DataUpdateTest, ADamagedArchiveChangesNothing) {
    std::string const good = LibraryArchive();
    std::string crc_broken = Archive({{"Acme.ini", std::string(5000, 'n')}, {"z.cat", "cat"}});
    // Flip a byte inside the first member's data, which follows its 30-byte header, name and extra field.
    auto const extra =
        static_cast<unsigned char>(crc_broken[28]) + 256 * static_cast<unsigned char>(crc_broken[29]);
    // The data starts after the 30-byte header, the 8 letters of "Acme.ini" and the extra field,
    // whose length is stored low byte first at offsets 28 and 29. The last 5 reach into the data
    // itself: with no extra field the flipped byte is number 43. Renaming the first member means
    // changing the 8.
    std::size_t const data = 30 + 8 + extra + 5;
    // XOR with a value other than zero always changes the byte, so the damage does not depend on
    // what was there.
    crc_broken[data] = static_cast<char>(crc_broken[data] ^ 0x55);
    // Begins with the signature of a zip member, so a check of the first four bytes alone would
    // let it through.
    std::string const garbage = "PK\x03\x04 not really an archive";
    auto const before = Snapshot(gwide_);
    // Four kinds of damage: half the archive missing, the last 10 bytes cut from the directory
    // record at its end, a flipped data byte, and text behind a valid signature.
    for (const std::string& bytes :
         {good.substr(0, good.size() / 2), good.substr(0, good.size() - 10), crc_broken, garbage}) {
        // A new view for each case, so the count of one message below is not a running total.
        RecordingView view;
        DataUpdate update(gwide_, settings_, http_, clock_, view);
        WriteFileAtomically(update.ArchiveFile(), bytes);

        EXPECT_FALSE(update.Unpack());

        ASSERT_EQ(view.messages.size(), 1u);
        EXPECT_TRUE(view.messages[0].starts_with("Error Msg from DLL: ")) << view.messages[0];
        EXPECT_FALSE(update.Completed());
        EXPECT_EQ(Snapshot(gwide_), before);
        // The refused archive is removed too, so it cannot be picked up by a later Unpack.
        EXPECT_TRUE(FilesIn(gwide_.UpdatesDir()).empty());
        EXPECT_FALSE(LastDataBackup(gwide_));
    }
}

TEST_F(DataUpdateTest, AnArchiveThatUnpacksToMoreThanTheLimitIsRefused) {
    std::string const archive = Archive({{"Acme.ini", std::string(300 * 1024, '\0')}});
    auto const before = Snapshot(gwide_);
    DataUpdate update(gwide_, settings_, http_, clock_, view_);
    // The limit applies to the unpacked size: the member holds 300 KB against the 200 KB allowed.
    // It has to be set before Unpack, and the message quotes the limit, 204800 / 1024 = 200.
    update.LimitUnpackedSize(200 * 1024);
    WriteFileAtomically(update.ArchiveFile(), archive);

    EXPECT_FALSE(update.Unpack());

    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0], "Error Msg from DLL: The archive unpacks to more than 200 KB");
    EXPECT_EQ(Snapshot(gwide_), before);
}

TEST_F(DataUpdateTest, NoArchiveMeansNothingHappens) {
    DataUpdate update(gwide_, settings_, http_, clock_, view_);
    // A missing archive returns false without a word, whereas a damaged one is reported with a
    // message.
    EXPECT_FALSE(update.Unpack());
    EXPECT_TRUE(view_.statuses.empty());
    EXPECT_TRUE(view_.messages.empty());
}

TEST_F(DataUpdateTest, AFailedDownloadIsShownAndChangesNothing) {
    test::RefusingPort refusing;
    LoopbackHttpServer missing({404, "not here", 0ms});
    auto const before = Snapshot(gwide_);
    struct Case {
        std::string url;
        std::string message_lead;
    };
    // The wording for a refused connection is not pinned: its lead is empty and matches any text.
    // The separate check below that the message is not empty gives that case its meaning.
    for (const Case& c : {Case{"http://127.0.0.1:" + std::to_string(refusing.Port()) + "/pxsites.zip", ""},
                          Case{ArchiveUrl(missing), "The update server answered 404"}}) {
        RecordingView view;
        DataUpdate update(gwide_, settings_, http_, clock_, view);

        EXPECT_FALSE(update.Start(c.url));

        ASSERT_EQ(view.messages.size(), 1u) << c.url;
        EXPECT_TRUE(view.messages[0].starts_with(c.message_lead)) << view.messages[0];
        EXPECT_FALSE(view.messages[0].empty());
        EXPECT_FALSE(view.Shown("Unzipping Data Files..."));
        // The body of the 404 answer must not be left behind as if it were the archive.
        EXPECT_FALSE(fs::exists(update.ArchiveFile()));
        EXPECT_EQ(Snapshot(gwide_), before);
    }
}

TEST_F(DataUpdateTest, ProxyComesFromProxyAndPort) {
    struct Case {
        std::string proxy, port, expected;
        bool port_refused;
    };
    // Spaces around the port are trimmed and 0 is accepted, while 65536 is one above the largest
    // port, 65535. A refused port also drops the proxy, and the last case shows that it is
    // reported even when no proxy is set.
    for (const Case& c :
         {Case{"", "80", "", false}, Case{"proxy.example", "3128", "proxy.example:3128", false},
          Case{"proxy.example", " 0 ", "proxy.example:0", false}, Case{"proxy.example", "abc", "", true},
          Case{"proxy.example", "65536", "", true}, Case{"", "-1", "", true}}) {
        RecordingView view;
        settings_.PROXY = c.proxy;
        settings_.PORT = c.port;
        DataUpdate const update(gwide_, settings_, http_, clock_, view);
        // An empty expected string stands for no proxy at all, whether none was set or its port
        // was refused.
        EXPECT_EQ(update.Proxy() ? update.Proxy()->host_port : "", c.expected) << c.port;
        EXPECT_EQ(view.messages, c.port_refused ? std::vector<std::string>{msg::UpdateBadProxyPort(c.port)}
                                                : std::vector<std::string>{})
            << c.port;
    }
}

TEST_F(DataUpdateTest, TheDownloadGoesThroughTheProxy) {
    // The loopback server stands in for the proxy: it gets the request with the full address.
    LoopbackHttpServer proxy({200, LibraryArchive(), 0ms});
    settings_.PROXY = "127.0.0.1";
    settings_.PORT = std::to_string(proxy.Port());
    DataUpdate update(gwide_, settings_, http_, clock_, view_);

    // Names under .invalid are reserved and never resolve, so the download can succeed only if the
    // request goes to the proxy.
    ASSERT_TRUE(update.Start("http://updates.invalid/postrix/engines/pxsites.zip"));

    auto const requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].starts_with("GET http://updates.invalid/postrix/engines/pxsites.zip HTTP/1.1"))
        << requests[0];
}

TEST_F(DataUpdateTest, CancelStopsTheDownloadQuietly) {
    LoopbackHttpServer slow({200, LibraryArchive(), 5000ms});
    auto const before = Snapshot(gwide_);
    DataUpdate update(gwide_, settings_, http_, clock_, view_);
    // Start blocks the test's own thread until the download ends, so the cancel has to come from a
    // second one.
    std::thread canceller([&update] {
        std::this_thread::sleep_for(200ms);
        update.Cancel();
    });
    auto const started = std::chrono::steady_clock::now();

    EXPECT_FALSE(update.Start(ArchiveUrl(slow)));

    // The thread holds a reference to update and must finish before that is destroyed. The check
    // above is an EXPECT because an ASSERT would return early and destroy a joinable thread, which
    // ends the program.
    canceller.join();
    // The server holds its answer for 5 s and the cancel comes after 0.2 s. A limit of 2 s tells
    // the two apart and leaves room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    // Cancelling is the user's choice, so unlike a failed download it shows no message.
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_EQ(Snapshot(gwide_), before);
}

TEST_F(DataUpdateTest, NothingIsCopiedWhenTheBackupCannotBeMade) {
    // A file in the folder's place makes creating the backup fail. It is written before the
    // snapshot, so it does not show up as a change.
    WriteFileAtomically(DataBackupsDir(gwide_), "a file where the backups folder belongs");
    auto const before = Snapshot(gwide_);
    LoopbackHttpServer server({200, LibraryArchive(), 0ms});
    DataUpdate update(gwide_, settings_, http_, clock_, view_);

    EXPECT_FALSE(update.Start(ArchiveUrl(server)));

    EXPECT_FALSE(update.Completed());
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_TRUE(view_.messages[0].starts_with("Unable to write to ")) << view_.messages[0];
    // The backup comes before the first copy: if it fails, no library file may have been touched,
    // since there would be no way back.
    EXPECT_EQ(Snapshot(gwide_), before);
    EXPECT_TRUE(FilesIn(gwide_.UpdatesDir()).empty());
}

TEST_F(DataUpdateTest, AFileThatCannotBeReplacedIsShownAndTheOthersStillCopied) {
    // The update has to respect the read-only mark: this file keeps its old bytes while the rest
    // of the archive is still installed.
    fs::permissions(gwide_.SitesDir() / "Acme.ini", fs::perms::owner_read);
    LoopbackHttpServer server({200, LibraryArchive(), 0ms});
    DataUpdate update(gwide_, settings_, http_, clock_, view_);

    // One file that cannot be written does not fail the update. Start still returns true, and the
    // closing message follows the one about the file.
    EXPECT_TRUE(update.Start(ArchiveUrl(server)));

    ASSERT_EQ(view_.messages.size(), 2u);
    EXPECT_EQ(view_.messages[0], "Unable to write to " + (gwide_.SitesDir() / "Acme.ini").string());
    EXPECT_EQ(view_.messages[1], "Data File Update Complete");
    EXPECT_EQ(*ReadFileBytes(gwide_.SitesDir() / "Acme.ini"), "[SETTINGS]\r\nold=1\r\n");
    EXPECT_TRUE(fs::exists(gwide_.CatDir() / "Acme Cat1.cat"));
}

TEST_F(DataUpdateTest, AnUpdateNeverReplacesTheUsersOwnFiles) {
    WriteFileAtomically(gwide_.SitesDir() / "User_Sites.dat", "Mine\r\n");
    WriteFileAtomically(gwide_.SitesDir() / "Mine.ini", "[SETTINGS]\r\nmine=1\r\n");
    WriteFileAtomically(gwide_.SitesDir() / "Mine HTTP_NEW.scp", "my script\r\n");
    WriteFileAtomically(gwide_.CatDir() / "Mine Cat1.cat", "my categories\r\n");
    auto before = Snapshot(gwide_);
    // Each of these is the user's file, whatever case or folder the archive gives it.
    std::vector<std::string> const own = {
        "User_Sites.dat",     "lib/user_sites.DAT", "settings.dat",      "Settings.DAT",
        "Applications.dat",   "companies.dat",      "My App.dat",        "My App_SITES.dat",
        "My App_JOURNAL.dat", "Acme Corp Apps.dat", "My App.lds",        "My App.NTS",
        "engines/Mine.ini",   "MINE.INI",           "Mine HTTP_NEW.scp", "Mine EMAIL_UPDATE.scp",
        "cats/mine cat1.cat", "Mine Cat2.cat"};
    std::vector<ZipEntry> entries = {{"SITES.DAT", "Acme\r\n"}, {"lib/Acme.ini", "[SETTINGS]\r\nnew=1\r\n"}};
    for (const std::string& name : own) {
        entries.push_back({name, "from the archive"});
    }
    DataUpdate update(gwide_, settings_, http_, clock_, view_);
    test::WriteZip(update.ArchiveFile(), entries);

    ASSERT_TRUE(update.Unpack());

    std::vector<std::string> expected;
    for (const std::string& name : own) {
        expected.push_back(msg::UpdateMemberRefused(name, "it is one of your own files, not the library's"));
    }
    EXPECT_EQ(view_.StatusesStartingWith("Skipped "), expected);
    // Only the library's own files came: a site list in another case is the library's, and another file.
    auto const after = Snapshot(gwide_);
    before[(gwide_.SitesDir() / "Acme.ini").string()] = "[SETTINGS]\r\nnew=1\r\n";
    before[(gwide_.SitesDir() / "SITES.DAT").string()] = "Acme\r\n";
    EXPECT_EQ(after, before);
}

TEST_F(DataUpdateTest, TheSimtelPasswordSurvivesAnUpdateThatReplacesTheSimtelFiles) {
    struct Case {
        const char* what;
        std::optional<std::string> simtel, simtel16; // the old files' passwords; nothing: no such file
        std::vector<ZipEntry> archive;
        std::string expected;
        bool simtel16_after;
    };
    std::string const shipped = "[SETTINGS]\r\nLOGIN_PASSWORD=\r\nFTP_SERVER=new.example\r\n";
    std::vector<Case> const cases = {
        {"both replaced",
         "s3cret",
         "s3cret",
         {{"Simtel.ini", shipped}, {"x/Simtel 16bit.ini", shipped}},
         "s3cret",
         true},
        {"the 16-bit file brings it, the other arrives",
         std::nullopt,
         "s3cret",
         {{"Simtel.ini", shipped}},
         "s3cret",
         true},
        {"none kept, none made", std::nullopt, std::nullopt, {{"Simtel.ini", shipped}}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir root;
        TGWide const gwide(root.path());
        gwide.CreateDirectories();
        for (auto const& [password, file] :
             {std::pair{c.simtel, "Simtel.ini"}, std::pair{c.simtel16, "Simtel 16bit.ini"}}) {
            if (password) {
                WriteFileAtomically(gwide.SitesDir() / file,
                                    "[SETTINGS]\r\nFTP_SERVER=old.example\r\nLOGIN_PASSWORD=" + *password +
                                        "\r\n");
            }
        }
        RecordingView view;
        DataUpdate update(gwide, settings_, http_, clock_, view);
        test::WriteZip(update.ArchiveFile(), c.archive);

        ASSERT_TRUE(update.Unpack());

        EXPECT_EQ(LoadSimtelPassword(gwide), c.expected);
        ProfileFile const simtel(gwide.SitesDir() / "Simtel.ini");
        EXPECT_EQ(simtel.ReadText("SETTINGS", "LOGIN_PASSWORD", "?"), c.expected);
        EXPECT_EQ(simtel.ReadText("SETTINGS", "FTP_SERVER", ""), "new.example");
        EXPECT_EQ(fs::exists(gwide.SitesDir() / "Simtel 16bit.ini"), c.simtel16_after);
        if (c.simtel16_after) {
            EXPECT_EQ(ProfileFile(gwide.SitesDir() / "Simtel 16bit.ini")
                          .ReadText("SETTINGS", "LOGIN_PASSWORD", "?"),
                      c.expected);
        }
        for (const auto& line : view.statuses) {
            EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
        }
    }
}

TEST_F(DataUpdateTest, UndoKeepsTheSimtelPasswordTypedSinceTheUpdate) {
    // Also an undo that breaks off after the old Simtel file is back: the category list cannot be put back.
    for (bool const breaks_off : {false, true}) {
        SCOPED_TRACE(breaks_off ? "breaks off" : "whole");
        test::TempDir root;
        TGWide const gwide(root.path());
        gwide.CreateDirectories();
        WriteFileAtomically(gwide.SitesDir() / "Simtel.ini", "[SETTINGS]\r\nLOGIN_PASSWORD=old\r\n");
        WriteFileAtomically(gwide.CatDir() / "Kept.cat", "kept\r\n");
        DataUpdate update(gwide, settings_, http_, clock_, view_);
        test::WriteZip(update.ArchiveFile(),
                       {{"Simtel.ini", "[SETTINGS]\r\nLOGIN_PASSWORD=\r\n"}, {"Kept.cat", "new\r\n"}});
        ASSERT_TRUE(update.Unpack());
        StoreSimtelPassword(gwide, "typed since");

        if (breaks_off) {
            test::ImmutableFolder const frozen(gwide.CatDir());
            if (!frozen.Made()) {
                GTEST_SKIP() << "needs root and a file system with the immutable flag";
            }
            EXPECT_THROW(UndoLastDataUpdate(gwide), WriteError);
        } else {
            ASSERT_TRUE(UndoLastDataUpdate(gwide));
        }

        EXPECT_EQ(ProfileFile(gwide.SitesDir() / "Simtel.ini").ReadText("SETTINGS", "LOGIN_PASSWORD", "?"),
                  "typed since");
    }
}

TEST_F(DataUpdateTest, ADownloadIsStoppedAtTheLimitAndItsPartDeleted) {
    constexpr std::size_t kPiece = 64 * 1024;
    // Streams without a length until the client hangs up (bounded, so a client that never does ends too).
    test::MisbehavingServer endless([](test::Peer& peer) {
        peer.ReadUntil("\r\n\r\n");
        peer.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        std::string const piece(kPiece, 'z');
        for (int i = 0; i < 64 * 16; ++i) {
            peer.Send(piece);
        }
    });
    LoopbackHttpServer announced({200, std::string(1024 * 1024 + 1, 'z'), 0ms});
    settings_.UpdateLimitMB = 1;
    auto const before = Snapshot(gwide_);
    for (const std::string& url :
         {"http://" + endless.HostPort() + "/postrix/engines/pxsites.zip", ArchiveUrl(announced)}) {
        SCOPED_TRACE(url);
        RecordingView view;
        DataUpdate update(gwide_, settings_, http_, clock_, view);

        EXPECT_FALSE(update.Start(url));

        std::string const stopped = "The download was stopped at 1 MB: the archive is larger than the "
                                    "settings allow (\"UpdateLimitMB\").";
        EXPECT_EQ(view.messages, std::vector<std::string>{stopped});
        EXPECT_EQ(view.statuses.back(), stopped);
        EXPECT_FALSE(view.Shown("Unzipping Data Files..."));
        std::vector<std::string> const received = view.StatusesStartingWith("Received ");
        if (!received.empty()) {
            unsigned long long kb = 0;
            ASSERT_EQ(std::sscanf(received.back().c_str(), "Received %lluK", &kb), 1);
            EXPECT_LE(kb, 1024u + 2 * kPiece / 1024);
        }
        EXPECT_FALSE(fs::exists(update.ArchiveFile()));
        EXPECT_EQ(Snapshot(gwide_), before);
    }
}

TEST_F(DataUpdateTest, ADownloadOfExactlyTheLimitIsTaken) {
    // A megabyte that is no archive: past the limit it would be stopped, at it the extractor refuses it.
    std::string const body(1024 * 1024, 'z');
    LoopbackHttpServer announced({200, body, 0ms});
    LoopbackHttpServer streamed({200, body, 0ms, 1000});
    settings_.UpdateLimitMB = 1;
    for (const LoopbackHttpServer* server : {&announced, &streamed}) {
        RecordingView view;
        DataUpdate update(gwide_, settings_, http_, clock_, view);

        EXPECT_FALSE(update.Start(ArchiveUrl(*server)));

        ASSERT_EQ(view.messages.size(), 1u);
        EXPECT_TRUE(view.messages[0].starts_with("Error Msg from DLL: ")) << view.messages[0];
        EXPECT_TRUE(view.Shown("Unzipping Data Files..."));
    }
}

TEST_F(DataUpdateTest, AnArchiveWithNoDataFilesIsNoUpdate) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The end record of an archive with no members: what zip tools write for an empty one.
    std::string const empty = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    std::vector<Case> const cases = {
        {"no members", empty},
        {"a folder alone", Archive({{"library/", ""}})},
        {"every member refused", Archive({{"../x.ini", "climbs"}, {"User_Sites.dat", "mine"}})},
    };
    auto const before = Snapshot(gwide_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingView view;
        DataUpdate update(gwide_, settings_, http_, clock_, view);
        WriteFileAtomically(update.ArchiveFile(), c.bytes);

        EXPECT_FALSE(update.Unpack());

        EXPECT_FALSE(update.Completed());
        EXPECT_EQ(view.messages, std::vector<std::string>{
                                     "The archive holds no data files: the library is left as it was."});
        EXPECT_EQ(view.statuses.back(), view.messages.back());
        EXPECT_FALSE(view.Shown("Data Update Complete"));
        EXPECT_EQ(Snapshot(gwide_), before);
        EXPECT_FALSE(LastDataBackup(gwide_));
        EXPECT_TRUE(FilesIn(gwide_.UpdatesDir()).empty());
    }
}

TEST_F(DataUpdateTest, TwoMembersThatUnpackToOneNameRefuseTheWholeArchive) {
    struct Case {
        std::string first, second, flat;
    };
    std::vector<Case> const cases = {
        {"a/X.ini", "b/X.ini", "X.ini"},
        {"X.ini", "b/x.INI", "x.INI"},
        {"Sites.dat", "lib/Sites.dat", "Sites.dat"},
        {"cats/Acme Cat1.cat", "Acme Cat1.cat", "Acme Cat1.cat"},
    };
    auto const before = Snapshot(gwide_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        RecordingView view;
        DataUpdate update(gwide_, settings_, http_, clock_, view);
        test::WriteZip(update.ArchiveFile(),
                       {{"Acme.ini", "[SETTINGS]\r\nnew=1\r\n"}, {c.first, "one"}, {c.second, "two"}});

        EXPECT_FALSE(update.Unpack());

        std::string const refused = "\"" + c.first + "\" and \"" + c.second + "\" both unpack to \"" +
                                    c.flat + "\": the archive is refused and the library is left as it was.";
        EXPECT_EQ(view.messages, std::vector<std::string>{refused});
        EXPECT_EQ(view.statuses.back(), refused);
        EXPECT_FALSE(update.Completed());
        EXPECT_EQ(Snapshot(gwide_), before);
        EXPECT_FALSE(LastDataBackup(gwide_));
        EXPECT_TRUE(FilesIn(gwide_.UpdatesDir()).empty());
    }
}

TEST_F(DataUpdateTest, UpdatesAreUndoneOneAtATimeNewestFirst) {
    // Four updates, each changing a file the one before changed and adding one: an undo that took any but
    // the newest backup would leave a library unlike the one before that update. Four, so that the order
    // the folder happens to list them in is unlikely to be the newest first.
    std::vector<std::map<std::string, std::string>> libraries{Snapshot(gwide_)};
    for (int n = 1; n <= 4; ++n) {
        std::string const tag = std::to_string(n);
        clock_.now.minute = 10 + n;
        DataUpdate update(gwide_, settings_, http_, clock_, view_);
        test::WriteZip(update.ArchiveFile(), {{"Sites.dat", "Acme\r\nSite " + tag + "\r\n"},
                                              {"Acme.ini", "[SETTINGS]\r\nversion=" + tag + "\r\n"},
                                              {"Site " + tag + ".ini", "[SETTINGS]\r\n"},
                                              {"Kept.cat", "kept " + tag + "\r\n"}});
        ASSERT_TRUE(update.Unpack()) << n;
        libraries.push_back(Snapshot(gwide_));
        ASSERT_NE(libraries[n], libraries[n - 1]);
    }
    for (int n = 4; n >= 1; --n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(LastDataBackup(gwide_), "2026-03-05 09" + std::to_string(10 + n) + "02");

        ASSERT_TRUE(UndoLastDataUpdate(gwide_));

        EXPECT_EQ(Snapshot(gwide_), libraries[n - 1]);
    }
    EXPECT_FALSE(UndoLastDataUpdate(gwide_));
    EXPECT_EQ(Snapshot(gwide_), libraries[0]);
}

} // namespace
} // namespace postrix
