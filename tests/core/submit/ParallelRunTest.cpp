// Sites posted at once: the run's lanes with scripted channels that take their time, so the test sees what
// overlaps, what waits for a host, what Skip and Cancel reach, and how each site's lines are kept together.
#include "core/submit/SubmissionRun.h"

#include "core/scripts/ScriptKinds.h"
#include "core/submit/HostGate.h"
#include "core/submit/RunChannelSet.h"
#include "core/submit/RunJournal.h"

#include "core/FileBytes.h"
#include "support/FixedClock.h"
#include "support/ScriptedPrompts.h"
#include "support/SlowHttpFarm.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace postrix {
namespace {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// A view that takes calls from the run under its lock, as the program's views do, and checks it is never
// entered twice at once.
class SharedView : public RunView {
public:
    Lines log, ftp;
    std::vector<Lines> under_way;
    bool overlapped = false;
    void SetCurrentSite(std::string_view) override { Enter(); }
    void SetStatus(RunChannel, std::string_view) override { Enter(); }
    void SetLamp(RunChannel, bool, bool) override { Enter(); }
    void SetCounters(int, int) override { Enter(); }
    void AddLogLine(std::string_view text) override {
        Enter();
        log.emplace_back(text);
    }
    void ClearFtpList() override { Enter(); }
    void AddFtpLine(std::string_view text) override {
        Enter();
        ftp.emplace_back(text);
    }
    void SetHttpBytes(std::uint64_t) override { Enter(); }
    void SetMailProgress(int) override { Enter(); }
    void RowsChanged(const std::vector<SiteSelection>&) override { Enter(); }
    void SetSitesUnderWay(const std::vector<std::string>& sites) override {
        Enter();
        under_way.emplace_back(sites.begin(), sites.end());
    }

private:
    void Enter() {
        // The run serializes its calls; a second thread inside at the same moment would be a fault.
        if (!busy_.try_lock()) {
            overlapped = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        busy_.unlock();
    }
    std::mutex busy_;
};

// What every lane's channels do, and what the test learns from them.
struct Script {
    std::chrono::milliseconds post_time{120};
    // Sites whose post waits (up to five seconds) until Skip or Cancel ends it, and then fails.
    std::set<std::string> hold;
    std::mutex mutex;
    std::map<std::string, int> open;    // posts under way, by host
    std::map<std::string, int> most;    // the most at once, by host
    int open_total = 0, most_total = 0; // over all hosts
    // A post waits (up to two seconds) until this many were under way at once: a run that posts its sites
    // at once then shows it however slow the machine is, and one that posts them one after another never
    // gets there.
    int meet = 0;
    std::condition_variable met;
    std::map<std::string, std::vector<std::pair<SteadyClock::time_point, SteadyClock::time_point>>> spans;
    Lines posted, staged;
    std::function<void(const std::string& site)> uploading; // inside each upload, when set
};

class LaneChannels : public RunChannels {
public:
    LaneChannels(RunLane& lane, Script& script) : lane_(lane), script_(script) {}

    bool UploadAttempt(std::string&) override {
        // Stages a file as the FTP channel would, in the lane's folder, which the run made: two lanes must
        // never share a folder.
        auto const folder = lane_.engine().gwide().FilesDir();
        test::WriteBytes(folder / "tool.zip", lane_.engine().site.name);
        if (script_.uploading) {
            script_.uploading(lane_.engine().site.name);
        }
        std::this_thread::sleep_for(20ms);
        std::lock_guard const lock(script_.mutex);
        script_.staged.push_back(test::ReadBytes(folder / "tool.zip"));
        return true;
    }
    std::vector<std::string> FtpTranscript() const override { return {"CLIENT: STOR tool.zip"}; }
    bool PostHttp(bool, std::vector<std::string>& reply) override {
        std::string const site = lane_.engine().site.name;
        std::string const host = HostKeyOfUrl(lane_.engine().site.HTTP_NEW_SCRIPT_URL);
        auto const start = SteadyClock::now();
        {
            std::lock_guard const lock(script_.mutex);
            script_.most[host] = std::max(script_.most[host], ++script_.open[host]);
            script_.most_total = std::max(script_.most_total, ++script_.open_total);
        }
        script_.met.notify_all();
        {
            std::unique_lock lock(script_.mutex);
            script_.met.wait_for(lock, 2s, [this] { return script_.most_total >= script_.meet; });
        }
        // Lines come out over the post's whole time, as a real transfer's do.
        lane_.Log(site + " 1");
        lane_.view().AddFtpLine(site + " ftp");
        bool ok = true;
        if (script_.hold.contains(site)) {
            for (int i = 0; i < 500 && !lane_.skip() && !lane_.cancel(); ++i) {
                std::this_thread::sleep_for(10ms);
            }
            ok = false;
        } else {
            std::this_thread::sleep_for(script_.post_time / 2);
            lane_.Log(site + " 2");
            std::this_thread::sleep_for(script_.post_time / 2);
        }
        lane_.Page(site + " page line");
        lane_.Log(site + " 3");
        reply = {"<html>thanks " + site + "</html>"};
        std::lock_guard const lock(script_.mutex);
        --script_.open[host];
        --script_.open_total;
        script_.spans[host].emplace_back(start, SteadyClock::now());
        if (ok) {
            script_.posted.push_back(site);
        }
        return ok;
    }
    bool SendSubmissionMail(bool, std::size_t, bool) override { return true; }

private:
    RunLane& lane_;
    Script& script_;
};

class ParallelRunTest : public testing::Test {
protected:
    ParallelRunTest() { gwide_.CreateDirectories(); }

    // Sites "S1".."Sn" posting a form to `host_of(i)`, with an FTP upload when `ftp`.
    void Library(int count, const std::function<std::string(int)>& host_of, bool ftp = false) {
        for (int i = 1; i <= count; ++i) {
            std::string const name = "S" + std::to_string(i);
            std::string const url = "http://" + host_of(i) + "/new";
            test::WriteBytes(gwide_.SitesDir() / (name + ".ini"),
                             "[SETTINGS]\r\nUSE_FTP_UPLOAD=" + std::string(ftp ? "1" : "0") +
                                 "\r\nFTP_SERVER=ftp." + host_of(i) +
                                 "\r\nUSE_HTTP_POST=1\r\nHTTP_NEW_SCRIPT_URL=" + url +
                                 "\r\nHTTP_UPDATE_SCRIPT_URL=" + url + "\r\nSITES_WEB_URL=http://" + name +
                                 ".example/\r\n");
            SiteSelection row;
            row.Site = name;
            row.Type = "All 16-32";
            row.Category1 = row.Category2 = "N/A";
            input_.rows.push_back(row);
        }
    }

    void Run(int lanes, int gap_ms = 0) {
        input_.settings.ParallelSites = lanes;
        input_.settings.HostGapMs = gap_ms;
        report_ = std::make_unique<ReportWriter>(gwide_, clock_);
        SubmissionRun run(gwide_, prompts_, clock_, input_, view_, *report_, flags_);
        run_ = &run;
        auto const start = SteadyClock::now();
        run.Run([this](RunLane& lane) { return std::make_unique<LaneChannels>(lane, script_); });
        elapsed_ = SteadyClock::now() - start;
        cancelled_ = run.Cancelled();
        log_ = run.log();
        input_.rows = run.rows();
        run_ = nullptr;
    }

    // Each site's lines in `lines` come one after another, never split by another site's.
    static void ExpectGrouped(const Lines& lines) {
        std::set<std::string> finished;
        std::string current;
        for (auto const& line : lines) {
            std::string const site =
                line.substr(line.find_first_not_of("- "),
                            line.find(' ', line.find_first_not_of("- ")) - line.find_first_not_of("- "));
            if (site != current) {
                EXPECT_FALSE(finished.contains(site)) << site << " split in:\n"
                                                      << testing::PrintToString(lines);
                finished.insert(current);
                current = site;
            }
        }
    }

    test::TempDir root_;
    TGWide gwide_{root_.path()};
    test::ScriptedPrompts prompts_;
    test::FixedClock clock_;
    SharedView view_;
    RunFlags flags_;
    Script script_;
    std::unique_ptr<ReportWriter> report_;
    SubmissionRun* run_ = nullptr;
    RunInput input_ = [] {
        RunInput input;
        input.app_name = "Zip Tool";
        input.company_name = "Acme";
        input.app.version = "2.0";
        input.app.platforms = "Windows 95/98";
        input.app.status = "Shareware";
        return input;
    }();
    SteadyClock::duration elapsed_{};
    bool cancelled_ = false;
    Lines log_;
};

TEST_F(ParallelRunTest, SitesOnTheirOwnHostsArePostedAtOnceWithEachSitesLinesTogether) {
    Library(
        8, [](int i) { return "site" + std::to_string(i) + ".example"; }, true);
    script_.meet = 4;
    Run(4);

    // Four at a time: one after another, no post would ever have had three others beside it.
    EXPECT_EQ(script_.most_total, 4);
    EXPECT_EQ(script_.posted.size(), 8u);
    for (auto const& row : input_.rows) {
        EXPECT_EQ(row.Submit, Submission::Update) << row.Site;
    }
    EXPECT_EQ(report_->SuccessCount(), 8);
    EXPECT_FALSE(view_.overlapped);

    // The log, the view's log and FTP list, and the report's site list keep each site together.
    EXPECT_EQ(log_.size(), 24u);
    EXPECT_EQ(view_.log, log_);
    ExpectGrouped(log_);
    ExpectGrouped(view_.ftp);
    EXPECT_EQ(std::count(view_.ftp.begin(), view_.ftp.end(), "--- S3 ---"), 1);
    Lines captions;
    for (auto const& page : report_->SiteResponses()) {
        captions.push_back(page.caption);
    }
    ASSERT_EQ(captions.size(), 16u);
    ExpectGrouped(captions);
    std::string const page = test::ReadBytes(report_->RunFolder() / "S5 _HTTP.htm");
    EXPECT_NE(page.find("S5 page line"), std::string::npos);
    EXPECT_NE(page.find("thanks S5"), std::string::npos);
    EXPECT_EQ(page.find("S6"), std::string::npos);

    // Every lane staged its own copy: no site sent another's file. The lanes' folders are gone.
    std::sort(script_.staged.begin(), script_.staged.end());
    EXPECT_EQ(script_.staged, (Lines{"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8"}));
    EXPECT_FALSE(std::filesystem::exists(gwide_.FilesDir() / "lane1"));

    // The view learnt the sites under way as they came and went, and nothing is under way at the end.
    ASSERT_FALSE(view_.under_way.empty());
    EXPECT_TRUE(view_.under_way.back().empty());
    EXPECT_LE(std::max_element(view_.under_way.begin(), view_.under_way.end(),
                               [](auto const& a, auto const& b) { return a.size() < b.size(); })
                  ->size(),
              4u);

    // The journal holds every site as posted: a second run passes them all over.
    script_.posted.clear();
    for (auto& row : input_.rows) {
        row.Post = PostMark::Marked;
    }
    Run(4);
    EXPECT_TRUE(script_.posted.empty());
}

TEST_F(ParallelRunTest, AHostGetsOneConnectionAtATimeAndItsRestBetweenTwo) {
    struct Case {
        int gap_ms;
    };
    for (auto const& c : {Case{0}, Case{80}}) {
        input_.rows.clear();
        script_.spans.clear();
        script_.most.clear();
        script_.post_time = 40ms;
        // S1..S6: three on one host, three on their own.
        Library(6, [](int i) {
            return i <= 3 ? std::string("shared.example") : "own" + std::to_string(i) + ".example";
        });
        input_.app.version = "gap" + std::to_string(c.gap_ms); // a new version each time: nothing passed over
        script_.meet = 3;
        Run(6, c.gap_ms);

        EXPECT_EQ(script_.most["shared.example:80"], 1) << c.gap_ms;
        auto spans = script_.spans["shared.example:80"];
        ASSERT_EQ(spans.size(), 3u);
        std::sort(spans.begin(), spans.end());
        for (std::size_t k = 1; k < spans.size(); ++k) {
            EXPECT_GE(spans[k].first - spans[k - 1].second, std::chrono::milliseconds(c.gap_ms) - 5ms)
                << c.gap_ms;
        }
        // The other hosts did not wait for the shared one.
        EXPECT_GE(script_.most_total, 3) << c.gap_ms;
    }
}

TEST_F(ParallelRunTest, ASiteWaitingForItsHostIsNotUnderWayInTheJournal) {
    // Two sites on one FTP server: while the first uploads, the second waits for the host.
    Library(
        2, [](int) { return std::string("shared.example"); }, true);
    // The first upload reads the journal as a run killed at that moment leaves it.
    std::string first;
    std::optional<JournalState> uploading, waiting;
    script_.uploading = [&](const std::string& site) {
        if (!first.empty()) {
            return;
        }
        first = site;
        std::this_thread::sleep_for(150ms); // the other lane is waiting for the host by now
        RunJournal const killed_now(gwide_.DataDir() / "Zip Tool_JOURNAL.dat");
        uploading = killed_now.SiteState(site, "2.0");
        waiting = killed_now.SiteState(site == "S1" ? "S2" : "S1", "2.0");
    };
    Run(2);
    ASSERT_EQ(script_.posted.size(), 2u);
    // The site uploading may hold the file; the one waiting got nothing, so it is no site to check by hand.
    EXPECT_EQ(uploading, JournalState::Uncertain);
    EXPECT_NE(waiting, JournalState::Uncertain);
}

TEST_F(ParallelRunTest, SkipReachesTheChosenSiteAndCancelStopsEveryLane) {
    Library(3, [](int i) { return "site" + std::to_string(i) + ".example"; });
    flags_.Choose("S2");
    std::thread user([this] {
        std::this_thread::sleep_for(150ms);
        flags_.RequestSkip();
    });
    script_.hold = {"S2"};
    script_.post_time = 400ms;
    Run(3);
    user.join();

    std::sort(script_.posted.begin(), script_.posted.end());
    EXPECT_EQ(script_.posted, (Lines{"S1", "S3"})) << "Skip ended S2 alone";
    EXPECT_LT(elapsed_, 4s) << "the held post ended with the request, not after its five seconds";
    EXPECT_NE(std::find(log_.begin(), log_.end(), "SKIPPED -> S2 - "), log_.end());
    EXPECT_EQ(input_.rows[1].Submit, Submission::New);
    EXPECT_EQ(input_.rows[0].Submit, Submission::Update);
    EXPECT_FALSE(cancelled_);

    // Cancel: every site under way ends, and the rows not yet begun are left as they were.
    input_.rows.clear();
    script_.posted.clear();
    Library(6, [](int i) { return "site" + std::to_string(i) + ".example"; });
    input_.app.version = "3.0";
    script_.hold = {"S1", "S2"};
    std::thread cancel([this] {
        std::this_thread::sleep_for(150ms);
        flags_.RequestCancel();
    });
    Run(2);
    cancel.join();
    EXPECT_TRUE(cancelled_);
    EXPECT_LT(elapsed_, 4s) << "the held post ended with the request, not after its five seconds";
    EXPECT_TRUE(script_.posted.empty());
    for (auto const& row : input_.rows) {
        EXPECT_EQ(row.Submit, Submission::New) << row.Site;
    }
    EXPECT_TRUE(std::filesystem::exists(report_->LogReportPath()));
}

// The real channels and libcurl against slow servers on loopback: what the wire sees.
TEST_F(ParallelRunTest, RealPostsOverlapAndNoServerSeesTwoConnectionsAtOnce) {
    constexpr auto kDelay = 250ms;
    test::SlowHttpFarm farm(7, kDelay);
    // S1..S8 on ports of their own but S7 and S8, which share the last one.
    Library(8, [&](int i) { return "127.0.0.1:" + std::to_string(farm.Port(std::min(i, 7) - 1)); });
    TEngBuild engine(gwide_, prompts_);
    for (auto const& row : input_.rows) {
        test::WriteBytes(*engine.ScriptFile(row.Site, ScriptKind::HTTP_NEW),
                         "name=%APPNAME%&version=%APPVERSION%\r\n");
    }
    input_.settings.ParallelSites = 4;
    report_ = std::make_unique<ReportWriter>(gwide_, clock_);
    SubmissionRun run(gwide_, prompts_, clock_, input_, view_, *report_, flags_);
    RunTransports const transports = CurlTransports();
    auto const start = SteadyClock::now();
    run.Run([&](RunLane& lane) { return std::make_unique<RunChannelSet>(lane, transports); });
    auto const elapsed = SteadyClock::now() - start;

    EXPECT_EQ(report_->SuccessCount(), 8) << testing::PrintToString(run.log());
    EXPECT_EQ(farm.Requests(), 8);
    EXPECT_EQ(farm.MostOnOnePort(), 1);
    EXPECT_GE(farm.MostAtOnce(), 3);
    // Eight answers of 250 ms, four at a time: 500 ms at best, 2 s one after another.
    EXPECT_GE(elapsed, 2 * kDelay);
    EXPECT_LT(elapsed, 8 * kDelay);
    EXPECT_FALSE(view_.overlapped);
}

} // namespace
} // namespace postrix
