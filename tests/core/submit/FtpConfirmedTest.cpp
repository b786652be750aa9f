// A run's FTP channel remembers, for the row being posted, that the server confirmed the row's main file,
// though a later file of the attempt failed; the next row starts without it. Real servers on loopback.
#include "core/submit/RunChannelSet.h"

#include "core/FileBytes.h"
#include "support/FixedClock.h"
#include "support/LoopbackPort.h"
#include "support/QuirkyFtpServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace postrix {
namespace {

using test::QuirkyFtpServer;

class QuietView : public RunView {
public:
    void SetCurrentSite(std::string_view) override {}
    void SetStatus(RunChannel, std::string_view) override {}
    void SetLamp(RunChannel, bool, bool) override {}
    void SetCounters(int, int) override {}
    void AddLogLine(std::string_view) override {}
    void ClearFtpList() override {}
    void AddFtpLine(std::string_view) override {}
    void SetHttpBytes(std::uint64_t) override {}
    void SetMailProgress(int) override {}
    void RowsChanged(const std::vector<SiteSelection>&) override {}
};

// The run's own channels, noting after each FTP attempt what they say of the row's main file.
class Noting : public RunChannels {
public:
    Noting(RunLane& lane, RunTransports transports, std::map<std::string, std::vector<bool>>& notes)
        : lane_(lane), real_(lane, std::move(transports)), notes_(notes) {}
    bool UploadAttempt(std::string& ftp_error) override {
        bool const ok = real_.UploadAttempt(ftp_error);
        notes_[lane_.inputs().site.name].push_back(real_.FtpConfirmed());
        return ok;
    }
    std::vector<std::string> FtpTranscript() const override { return real_.FtpTranscript(); }
    bool PostHttp(bool is_new, std::vector<std::string>& lines) override {
        return real_.PostHttp(is_new, lines);
    }
    bool SendSubmissionMail(bool is_new, std::size_t row, bool copy) override {
        return real_.SendSubmissionMail(is_new, row, copy);
    }

private:
    RunLane& lane_;
    RunChannelSet real_;
    std::map<std::string, std::vector<bool>>& notes_;
};

TEST(FtpConfirmed, HeldForTheRowWhoseMainFileTheServerConfirmedAndClearedForTheNext) {
    test::TempDir root;
    QuirkyFtpServer server(root / "server", {"--refuse-suffix", ".txt"});
    TGWide gwide{root.path()};
    gwide.CreateDirectories();
    RunInput input;
    input.app_name = "Zip Tool";
    input.company_name = "Acme";
    input.app.platforms = "Windows 95/98";
    input.app.status = "Shareware";
    input.app.localpath = (root / "tool.exe").string();
    input.app.filename = "tool10.exe";
    test::WriteBytes(input.app.localpath, "MZ program bytes");
    input.settings.FTPPassiveMode = true;
    input.settings.FTPRetries = 1;
    struct Site {
        std::string name, server, text_file;
    };
    // "Picky" takes the program and refuses the text file; "Unreachable" has no server at all: a port held
    // bound without listening, which no other test can take meanwhile.
    test::RefusingPort const nobody;
    for (Site const& site : {Site{"Picky", server.Address(), "readme.txt"},
                             Site{"Unreachable", "127.0.0.1:" + std::to_string(nobody.Port()), ""}}) {
        test::WriteBytes(gwide.SitesDir() / (site.name + ".ini"),
                         "[SETTINGS]\r\nUSE_FTP_UPLOAD=1\r\nFTP_SERVER=" + site.server + "\r\nLOGIN_NAME=" +
                             QuirkyFtpServer::kUser + "\r\nLOGIN_PASSWORD=" + QuirkyFtpServer::kPassword +
                             "\r\nFTP_FILENAME=" + site.text_file + "\r\nADD_FILE_TO_ZIP=1\r\n");
        test::WriteBytes(gwide.SitesDir() / (site.name + " FTP_NEW.scp"), "Program upload\r\n");
        SiteSelection row;
        row.Site = site.name;
        row.Type = "All 16-32";
        row.Category1 = row.Category2 = "N/A";
        input.rows.push_back(row);
    }
    test::FixedClock clock;
    QuietView view;
    RunFlags flags;
    ReportWriter report(gwide, clock);
    SubmissionRun run(gwide, clock, input, view, report, flags);
    std::map<std::string, std::vector<bool>> notes;
    RunTransports const transports = CurlTransports();
    run.Run([&](RunLane& lane) { return std::make_unique<Noting>(lane, transports, notes); });

    EXPECT_TRUE(std::filesystem::exists(server.Root() / "tool10.exe"));
    // The refused text file gives the site up after its first attempt.
    EXPECT_EQ(notes["Picky"], std::vector<bool>{true});
    EXPECT_EQ(notes["Unreachable"], (std::vector<bool>{false, false}));
}

} // namespace
} // namespace postrix
