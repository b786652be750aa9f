// The run's walk over the rows with scripted channels: which channels run, how the rows' books are kept, and
// what Skip and Cancel do in the middle of a channel.
#include "core/submit/SubmissionRun.h"

#include "core/app/Publisher.h"
#include "core/ports/Messages.h"
#include "core/submit/RunChannelSet.h"
#include "core/submit/RunChecks.h"
#include "core/submit/RunJournal.h"
#include "core/workspace/FileErrors.h"

#include "core/FileBytes.h"
#include "core/net/LoopbackSmtpServer.h"
#include "core/net/MailParts.h"
#include "support/FixedClock.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace postrix {
namespace {

using Lines = std::vector<std::string>;

// Stands in for the window during a run. It keeps the log lines, counters, lit lamps and rows that
// tests compare, and ignores the other calls.
class RecordingView : public RunView {
public:
    Lines log;
    std::vector<std::pair<int, int>> counters;
    std::vector<std::string> lamps; // "ftp:lit+blink" for each lit lamp change
    void SetCurrentSite(std::string_view) override {}
    void SetStatus(RunChannel, std::string_view) override {}
    void SetLamp(RunChannel channel, bool lit, bool blinking) override {
        // Switching a lamp off is not recorded, so `lamps` lists only what was lit, in order.
        if (lit) {
            // Indexed by the value of RunChannel, so the names have to stay in the order of that
            // enum.
            static const char* names[] = {"ftp", "http", "mail"};
            lamps.push_back(std::string(names[static_cast<int>(channel)]) +
                            (blinking ? ":blink" : ":steady"));
        }
    }
    void SetCounters(int to_post, int processed) override { counters.emplace_back(to_post, processed); }
    void AddLogLine(std::string_view text) override { log.emplace_back(text); }
    void ClearFtpList() override {}
    void AddFtpLine(std::string_view) override {}
    void SetHttpBytes(std::uint64_t) override {}
    void SetMailProgress(int) override {}
    // Each call replaces the copy before it, which leaves the state after the last change of the
    // run.
    void RowsChanged(const std::vector<SiteSelection>& changed) override { rows = changed; }
    std::vector<SiteSelection> rows; // as last handed back
};

// Channels whose outcomes a test queues per site, recording each call; `during` runs inside a call, as a
// click on Skip or Cancel would arrive in the middle of a transfer.
class ScriptedChannels : public RunChannels {
public:
    // Takes the pointer by reference because the channels are built before there is a run; the
    // fixture points it at each new one.
    explicit ScriptedChannels(SubmissionRun*& run) : run_(run) {}

    std::map<std::string, std::deque<bool>> ftp, http, mail; // missing: success
    std::map<std::string, std::function<void(std::string& ftp_error)>> during;
    std::map<std::string, bool> uncertain; // a site whose failed post or mail went out unanswered
    std::set<std::string> confirmed;       // a site whose main file the server took, whatever failed after
    Lines calls;
    bool Uncertain() const override { return last_uncertain_; }
    bool FtpConfirmed() const override { return confirmed.contains(run_->engine().site.name); }

    bool UploadAttempt(std::string& ftp_error) override { return Call("ftp", ftp, ftp_error); }
    std::vector<std::string> FtpTranscript() const override { return {"CLIENT: USER anonymous"}; }
    bool PostHttp(bool is_new, std::vector<std::string>& reply) override {
        // Only the upload has an error text to hand back; what a hook writes here is dropped.
        std::string unused;
        reply = {"<html>thanks</html>"};
        return Call(is_new ? "http:new" : "http:update", http, unused);
    }
    bool SendSubmissionMail(bool is_new, std::size_t, bool copy) override {
        std::string unused;
        // The copy draws from the same queue as the mail, so a site that sends both uses up two
        // outcomes.
        return Call(std::string(copy ? "copy" : "mail") + (is_new ? ":new" : ":update"), mail, unused);
    }

private:
    bool Call(const std::string& what, std::map<std::string, std::deque<bool>>& outcomes,
              std::string& ftp_error) {
        // The name comes from the run's own engine, so `calls` also shows that the right site was
        // loaded at the time of the call.
        std::string const site = run_->engine().site.name;
        // Recorded before the hook and the outcome, so a call that fails or is interrupted is
        // listed too.
        calls.push_back(site + " " + what);
        if (auto hook = during.find(site + " " + what); hook != during.end()) {
            hook->second(ftp_error);
        }
        // Looking up an unknown site creates an empty queue, which the next line reads as success.
        auto& queue = outcomes[site];
        bool const ok = queue.empty() || queue.front();
        if (!queue.empty()) {
            queue.pop_front();
        }
        // Set only when the call failed. A site marked uncertain whose next call succeeds is
        // reported as certain again.
        last_uncertain_ = !ok && uncertain[site];
        return ok;
    }
    SubmissionRun*& run_;
    bool last_uncertain_ = false;
};

// The application "Zip Tool" of "Acme" with no rows yet, the Simtel password given.
RunInput FreshInput() {
    // Tests that go through several cases assign this again to get rid of the rows Library has
    // added. It also drops the platform and status, so SetUp has to follow.
    RunInput input;
    input.app_name = "Zip Tool";
    input.company_name = "Acme";
    input.simtel_password = "simtel-pw";
    return input;
}

// What Library needs for one site. With an empty update recipient the site can take mail for new
// programs but not for updates.
struct Site {
    std::string name;
    bool ftp = false, http = false, mail = false, copy = false;
    std::string update_recipient = "update@site.example";
};

// Keeps folders, view, channels and flags for the whole test, while Run makes a new report and a
// new run each time. Stored rows and the run journal stay on disk, so a later Run sees what an
// earlier one did.
class SubmissionRunTest : public testing::Test {
protected:
    SubmissionRunTest() { gwide_.CreateDirectories(); }

    // Writes one settings file per site and adds a row for it at the end of `input_.rows`, so the
    // index of a row is its place in the call. Rows already there stay.
    void Library(const std::vector<Site>& sites) {
        for (auto const& s : sites) {
            auto flag = [](bool b) { return b ? "1" : "0"; };
            test::WriteBytes(gwide_.SitesDir() / (s.name + ".ini"),
                             std::string("[SETTINGS]\r\nUSE_FTP_UPLOAD=") + flag(s.ftp) +
                                 "\r\nUSE_HTTP_POST=" + flag(s.http) +
                                 "\r\nHTTP_NEW_SCRIPT_URL=http://site.example/new\r\n"
                                 "HTTP_UPDATE_SCRIPT_URL=http://site.example/update\r\nUSE_EMAIL=" +
                                 flag(s.mail) + "\r\nEMAIL_TONAME=new@site.example\r\nEMAIL_TONAME_UPDATE=" +
                                 s.update_recipient + "\r\nEMAIL_SEND_COPY=" + flag(s.copy) +
                                 "\r\nSITES_WEB_URL=http://" + s.name + ".example/\r\n");
            // Submit, LastPost and Post keep their defaults, which the tests rely on as "New",
            // "Unknown" and "Y".
            SiteSelection row;
            row.Site = s.name;
            // This type fits any platform and status, so no row here is passed over for
            // compatibility.
            row.Type = "All 16-32";
            row.Category1 = row.Category2 = "N/A";
            input_.rows.push_back(row);
        }
    }

    // Runs over the queued rows; the rows afterwards are in `input_.rows` again.
    void Run() {
        // A new writer for each run, so its success and failure counts cover that run alone.
        report_ = std::make_unique<ReportWriter>(gwide_, clock_);
        SubmissionRun run(gwide_, prompts_, clock_, input_, view_, *report_, flags_);
        // Has to be set before the run starts, since the channels ask it for the site's name in
        // each call.
        current_ = &run;
        run.Run(channels_);
        cancelled_ = run.Cancelled();
        // The next Run starts from these rows, as the program would with the rows of the last run.
        input_.rows = run.rows();
        // The run is a local and ends with this function, so the pointer must not outlive it.
        current_ = nullptr;
    }

    test::TempDir root_;
    TGWide gwide_{root_.path()};
    test::ScriptedPrompts prompts_;
    test::FixedClock clock_;
    RecordingView view_;
    // The run works on this object, not on a copy, so a hook that sets a flag here reaches it in
    // the middle of a channel.
    RunFlags flags_;
    SubmissionRun* current_ = nullptr;
    // Bound to the pointer itself and not to its value, which is still null here.
    ScriptedChannels channels_{current_};
    std::unique_ptr<ReportWriter> report_;
    RunInput input_ = FreshInput();
    bool cancelled_ = false;

    // Also called by hand after FreshInput to put the platform and status back.
    void SetUp() override {
        input_.app.platforms = "Windows 95/98";
        input_.app.status = "Shareware";
    }
};

TEST_F(SubmissionRunTest, ChannelsRunInOrderAndSuccessfulRowsBecomeUpdates) {
    Library({{"All Three", true, true, true, true},
             {"Nothing", false, false, false},
             {"Mail Only", false, false, true}});
    input_.rows[2].Submit = Submission::Update;
    input_.rows[2].Post = PostMark::Marked;
    Run();

    EXPECT_EQ(channels_.calls, (Lines{"All Three ftp", "All Three http:new", "All Three mail:new",
                                      "All Three copy:new", "Mail Only mail:update"}));
    for (auto const& row : input_.rows) {
        // A site with no channel at all counts as posted too.
        EXPECT_EQ(row.Submit, Submission::Update) << row.Site;
        EXPECT_EQ(row.LastPost, PostDate{"05.03.2026"}) << row.Site;
        EXPECT_EQ(row.Post, PostMark::PassedOver) << row.Site; // "ResetToNoPost" is on by default
    }
    EXPECT_EQ(report_->SuccessCount(), 3);
    EXPECT_EQ(report_->FailureCount(), 0);
    EXPECT_EQ(view_.counters.front(), (std::pair{3, 0}));
    EXPECT_EQ(view_.counters.back(), (std::pair{0, 3}));
    EXPECT_TRUE(view_.log.empty());
    // The lamps show what ran: each lit in turn, the earlier ones steady.
    EXPECT_EQ(Lines(view_.lamps.begin(), view_.lamps.begin() + 6),
              (Lines{"ftp:blink", "ftp:steady", "http:blink", "ftp:steady", "http:steady", "mail:blink"}));
    // The rows were written for the application, and a second run finds nothing to post.
    EXPECT_NE(test::ReadBytes(gwide_.DataDir() / "Zip Tool_SITES.dat").find("All Three\xB1Update"),
              std::string::npos);
    EXPECT_EQ(CheckRowsForRun(input_.rows, "Windows 95/98", "Shareware").verdict,
              RowsCheck::Verdict::NothingToPost);
    EXPECT_EQ(view_.rows, input_.rows);
    // A page per site and channel that ran, and the log page.
    Lines pages;
    for (auto const& page : report_->SiteResponses()) {
        pages.push_back(page.caption);
    }
    EXPECT_EQ(pages, (Lines{"All Three FTP", "All Three HTTP", "All Three EMAIL", "Mail Only EMAIL"}));
    EXPECT_TRUE(std::filesystem::exists(report_->MainReportPath()));
    EXPECT_TRUE(std::filesystem::exists(report_->LogReportPath()));
}

TEST_F(SubmissionRunTest, TheSitesFtpPageHoldsTheUploadsList) {
    Library({{"Alpha", true, false}});
    Run();
    ASSERT_EQ(report_->SiteResponses().size(), 1u);
    // The main page links the site's page relative to the run's folder.
    std::string const href = report_->SiteResponses()[0].href;
    auto const run_folder = report_->MainReportPath().parent_path();
    std::string page;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(run_folder)) {
        if (UrlPathText(entry.path().lexically_relative(run_folder).generic_string()) == href) {
            page = test::ReadBytes(entry.path());
        }
    }
    ASSERT_FALSE(page.empty()) << "no page at " << href;
    EXPECT_NE(page.find("CLIENT: USER anonymous"), std::string::npos);
}

TEST_F(SubmissionRunTest, CancelDuringAChannelCountsTheSiteAsThatChannelEnded) {
    for (bool const posted : {true, false}) {
        SCOPED_TRACE(posted ? "the post went through" : "the post failed");
        input_.rows.clear();
        Library({{"Alpha", false, true, true}});
        channels_.http["Alpha"] = {posted};
        channels_.during["Alpha http:new"] = [this](std::string&) { flags_.CancelRequested = true; };
        flags_.CancelRequested = false;
        input_.post_again = true; // the first case posted the site
        Run();
        EXPECT_TRUE(cancelled_);
        EXPECT_EQ(report_->SuccessCount(), posted ? 1 : 0);
        EXPECT_EQ(report_->FailureCount(), posted ? 0 : 1);
    }
}

// The upload itself went through: sending the file again replaces it, so a site whose post then failed is
// a plain failure, sent again by a retry of the failed sites.
TEST_F(SubmissionRunTest, AConfirmedUploadLeavesTheSiteFailedWhenItsPostFails) {
    Library({{"Alpha", true, true}});
    channels_.confirmed = {"Alpha"};
    channels_.http["Alpha"] = {false};
    Run();
    EXPECT_EQ(RunJournal(gwide_.DataDir() / "Zip Tool_JOURNAL.dat").SiteState("Alpha", ""),
              JournalState::Failed);
}

TEST_F(SubmissionRunTest, FailedUploadIsRetriedThenKeepsTheOtherChannelsFromRunning) {
    struct Case {
        int retries;
        std::size_t attempts;
    };
    for (auto const& c : {Case{0, 1}, Case{3, 4}}) {
        input_ = FreshInput();
        SetUp();
        channels_.calls.clear();
        Library({{"Upload", true, true, true}});
        input_.settings.FTPRetries = c.retries;
        channels_.ftp["Upload"] = std::deque<bool>(10, false);
        Run();

        EXPECT_EQ(channels_.calls, Lines(c.attempts, "Upload ftp")) << c.retries;
        EXPECT_EQ(input_.rows[0].Submit, Submission::New);
        EXPECT_EQ(input_.rows[0].LastPost, std::nullopt);
        EXPECT_EQ(input_.rows[0].Post, PostMark::Marked);
        EXPECT_EQ(report_->FailureCount(), 1);
    }
    // A retry that succeeds makes the site successful.
    input_ = FreshInput();
    SetUp();
    channels_.calls.clear();
    Library({{"Upload", true, true, false}});
    channels_.ftp["Upload"] = {false, true};
    Run();
    EXPECT_EQ(channels_.calls, (Lines{"Upload ftp", "Upload ftp", "Upload http:new"}));
    EXPECT_EQ(report_->SuccessCount(), 1);
}

TEST_F(SubmissionRunTest, SkipAndCancelInTheMiddleOfAChannel) {
    struct Case {
        const char* what;
        std::string during;
        bool skip, cancel, result;
        Lines calls;
        Lines log;
        bool cancelled;
        Lines submits; // of the two posted rows afterwards
    };
    for (auto const& c : std::vector<Case>{
             {"skip during HTTP: no mail, the next site goes on",
              "A http:new",
              true,
              false,
              false,
              {"A ftp", "A http:new", "B ftp", "B http:new", "B mail:new"},
              {"SKIPPED -> A - "},
              false,
              {"New", "Update"}},
             {"cancel during FTP: the run ends, the row keeps its values",
              "A ftp",
              true,
              true,
              false,
              {"A ftp"},
              {},
              true,
              {"New", "New"}},
             {"cancel alone during FTP: no further attempt",
              "A ftp",
              false,
              true,
              false,
              {"A ftp"},
              {},
              true,
              {"New", "New"}},
             {"cancel during mail: the mail completes, its site is booked, the run ends",
              "A mail:new",
              false,
              true,
              true,
              {"A ftp", "A http:new", "A mail:new"},
              {},
              true,
              {"Update", "New"}},
         }) {
        input_ = FreshInput();
        SetUp();
        channels_.calls.clear();
        channels_.during.clear();
        view_.log.clear();
        flags_.SkipRequested = false;
        flags_.CancelRequested = false;
        // Between them a row not marked to post: a Skip of the site before must not reach it.
        Library({{"A", true, true, true}, {"Off", true, true, true}, {"B", true, true, true}});
        input_.rows[1].Post = PostMark::PassedOver;
        channels_.during[c.during] = [&](std::string&) {
            flags_.SkipRequested = c.skip || flags_.SkipRequested;
            flags_.CancelRequested = c.cancel;
        };
        channels_.ftp["A"] = {c.during == "A ftp" ? c.result : true};
        channels_.http["A"] = {c.during == "A http:new" ? c.result : true};
        Run();

        EXPECT_EQ(channels_.calls, c.calls) << c.what;
        EXPECT_EQ(view_.log, c.log) << c.what;
        EXPECT_EQ(cancelled_, c.cancelled) << c.what;
        EXPECT_EQ((Lines{CellText(input_.rows[0], SiteColumn::Submit),
                         CellText(input_.rows[2], SiteColumn::Submit)}),
                  c.submits)
            << c.what;
    }
}

TEST_F(SubmissionRunTest, RowsPassedOverLeaveNoTrace) {
    Library({{"Simtel", false, true, false}, {"Off", false, true, false}, {"Other", false, true, false}});
    input_.app.platforms = "Windows NT"; // Simtel takes no Windows NT program
    input_.rows[1].Post = PostMark::PassedOver;
    Run();

    EXPECT_EQ(channels_.calls, Lines{"Other http:new"});
    EXPECT_EQ(input_.rows[0].Submit, Submission::New);
    EXPECT_EQ(input_.rows[0].Post, PostMark::Marked);
    EXPECT_EQ(input_.rows[1].LastPost, std::nullopt);
    EXPECT_TRUE(view_.log.empty());
    EXPECT_EQ(report_->SuccessCount() + report_->FailureCount(), 1);
    // Simtel counts among those to post, so the counter does not reach zero.
    EXPECT_EQ(view_.counters.back(), (std::pair{1, 1}));
}

// Stored files hold texts the editors never write: a run posts a row whose Post cell says anything but "N",
// and sends an update for any Submit cell but "New".
TEST_F(SubmissionRunTest, OddStoredCellsArePostedAsTheyAlwaysWere) {
    Library({{"Odd", false, true, false},
             {"Empty", false, true, false},
             {"Lower", false, true, false},
             {"Off", false, true, false}});
    input_.rows[0].Post = PostCell::Read("X");
    input_.rows[1].Post = PostCell::Read("");
    input_.rows[2].Submit = SubmitCell::Read("update");
    input_.rows[3].Post = PostMark::PassedOver;
    input_.rows[3].Submit = SubmitCell::Read("update");
    Run();

    EXPECT_EQ(channels_.calls, (Lines{"Odd http:new", "Empty http:new", "Lower http:update"}));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(input_.rows[i].Submit, Submission::Update) << i;
        EXPECT_EQ(input_.rows[i].Post, PostMark::PassedOver) << i;
    }
    EXPECT_EQ(input_.rows[3].Submit, SubmitCell::Read("update")) << "a row passed over keeps its text";
    EXPECT_EQ(input_.rows[3].LastPost, std::nullopt);
}

TEST_F(SubmissionRunTest, EachSiteExpandsItsOwnRowAndTheBooksAreStoredBeforeTheNextSite) {
    Library({{"A", false, true, false}, {"B", false, true, false}});
    for (auto const* site : {"A", "B"}) {
        auto const ini = gwide_.SitesDir() / (std::string(site) + ".ini");
        // Added at the end of the file, which still belongs to the one section Library wrote.
        test::WriteBytes(ini, test::ReadBytes(ini) + "USE_CAT1=1\r\n");
        // Both sites get the same list, so different numbers can only come from the category in
        // the row: Games gives 7, Tools gives 9.
        test::WriteBytes(gwide_.CatDir() / (std::string(site) + " Cat1.cat"), "7\">Games\r\n9\">Tools\r\n");
    }
    input_.rows[0].Category1 = "Games";
    input_.rows[1].Category1 = "Tools";
    Lines seen;
    std::string stored_during_b;
    // Expanded inside the call because that is when the site and its row are the current ones;
    // after the run there is no engine left to ask.
    channels_.during["A http:new"] = [&](std::string&) {
        seen.push_back(current_->engine().ExpandText("%SITECAT1%", ExpansionMode::Run));
    };
    channels_.during["B http:new"] = [&](std::string&) {
        seen.push_back(current_->engine().ExpandText("%SITECAT1%", ExpansionMode::Run));
        // Were the program to stop now, A's post would not be sent again.
        stored_during_b = test::ReadBytes(gwide_.DataDir() / "Zip Tool_SITES.dat");
    };
    Run();
    EXPECT_EQ(seen, (Lines{"7", "9"}));
    // While B is being posted, A is already "Update" on disk and B is still "New", so rows are
    // saved site by site and not at the end.
    EXPECT_NE(stored_during_b.find("A\xB1Update"), std::string::npos);
    EXPECT_NE(stored_during_b.find("B\xB1New"), std::string::npos);
}

TEST_F(SubmissionRunTest, SimtelRowWithoutUploadPasswordIsPassedOverWithALine) {
    Library({{"Simtel", true, true, false}, {"Other", false, true, false}});
    input_.simtel_password.clear();
    Run();
    EXPECT_EQ(channels_.calls, Lines{"Other http:new"});
    EXPECT_EQ(
        view_.log,
        Lines{"Simtel -> passed over: no Simtel upload password is set (Site Builder, Login Password)"});
    EXPECT_EQ(input_.rows[0].Post, PostMark::Marked);
}

TEST_F(SubmissionRunTest, FatalFtpReplyIsLoggedWithTheSite) {
    Library({{"Strict", true, true, false}});
    // More failures are queued than are used: the error text together with Skip ends the attempts
    // after the first.
    channels_.ftp["Strict"] = std::deque<bool>(5, false);
    channels_.during["Strict ftp"] = [&](std::string& ftp_error) {
        ftp_error = "530 Login incorrect.";
        flags_.SkipRequested = true;
    };
    Run();
    EXPECT_EQ(channels_.calls, Lines{"Strict ftp"}); // no further attempt after the fatal reply
    // The line names the site and the server's reply, and no "SKIPPED" line is added although the
    // flag was raised.
    EXPECT_EQ(view_.log, Lines{"Strict -> FTP error: 530 Login incorrect."});
    // The log page is written when the run ends.
    EXPECT_NE(test::ReadBytes(report_->LogReportPath()).find("530 Login incorrect."), std::string::npos);
}

TEST_F(SubmissionRunTest, AnUpdateRowWithoutAnUpdateRecipientIsMailedToTheNewRecipient) {
    test::LoopbackSmtpServer server;
    Library({{"Split", false, false, true, false, ""}, {"Split New", false, false, true, false, ""}});
    for (auto const* site : {"Split", "Split New"}) {
        test::WriteBytes(gwide_.SitesDir() / (std::string(site) + " EMAIL_NEW.scp"), "A new program\r\n");
        test::WriteBytes(gwide_.SitesDir() / (std::string(site) + " EMAIL_UPDATE.scp"), "An update\r\n");
    }
    input_.rows[0].Submit = Submission::Update;
    input_.settings.SMTP = server.HostPort();
    input_.settings.EMAIL = "me@acme.example";
    input_.settings.NAME = "Jo Smith";
    report_ = std::make_unique<ReportWriter>(gwide_, clock_);
    SubmissionRun run(gwide_, prompts_, clock_, input_, view_, *report_, flags_);
    RunTransports const transports = CurlTransports();
    run.Run([&](RunLane& lane) { return std::make_unique<RunChannelSet>(lane, transports); });

    auto const mails = server.Mails();
    ASSERT_EQ(mails.size(), 2u) << testing::PrintToString(run.log());
    EXPECT_EQ(mails[0].to, Lines{"new@site.example"});
    EXPECT_EQ(test::ReadParts(test::ReadPart(mails[0].data)).at(0).body.rfind("An update\r\n", 0), 0u);
    EXPECT_EQ(mails[1].to, Lines{"new@site.example"});
    EXPECT_EQ(test::ReadParts(test::ReadPart(mails[1].data)).at(0).body.rfind("A new program\r\n", 0), 0u);
    EXPECT_EQ(run.log(), (Lines{"Split E-Mailed Information.", "Split New E-Mailed Information."}));
    EXPECT_EQ(report_->SuccessCount(), 2);
}

TEST_F(SubmissionRunTest, SitesLeftOutOfThisRunArePassedOverAndKeepTheirRows) {
    Library({{"Alpha", false, true}, {"Beta", false, true}, {"Gamma", false, true}});
    input_.left_out = {"Beta"};
    Run();

    EXPECT_EQ(channels_.calls, (Lines{"Alpha http:new", "Gamma http:new"}));
    EXPECT_EQ(input_.rows[1].Post, PostMark::Marked);
    EXPECT_EQ(input_.rows[1].LastPost, std::nullopt);
    EXPECT_EQ(input_.rows[1].Submit, Submission::New);
    EXPECT_EQ(view_.counters.front(), (std::pair{2, 0}));
    EXPECT_EQ(view_.counters.back(), (std::pair{0, 2}));
}

// The run journal at work: a site posted with this version is not posted again unless asked, a post that
// may have arrived is left for the user to check, and a rerun takes only the rows that failed.
TEST_F(SubmissionRunTest, ASecondRunPassesOverWhatThisVersionAlreadyPostedUnlessAskedToPostAgain) {
    Library({{"Alpha", false, true}, {"Beta", false, true}});
    input_.settings.ResetToNoPost = false; // both rows stay marked to post
    // The journal keeps its entries by version, so this is what the second run is compared with.
    input_.app.version = "1.0";
    // One failure only. The first run uses it up, and the second post to Beta succeeds.
    channels_.http["Beta"] = {false};
    Run();
    EXPECT_EQ(channels_.calls, (Lines{"Alpha http:new", "Beta http:new"}));

    channels_.calls.clear();
    view_.log.clear();
    Run();
    // Beta failed last time: it goes again; Alpha is passed over with a line that says why.
    EXPECT_EQ(channels_.calls, (Lines{"Beta http:new"}));
    EXPECT_EQ(view_.log, (Lines{msg::RunAlreadyPosted("Alpha", "1.0")}));
    // Alpha is not counted among the rows to post, so Beta alone takes the counter to 0 and 1.
    EXPECT_EQ(view_.counters.back(), (std::pair{0, 1}));
    EXPECT_EQ(report_->SuccessCount(), 1);

    struct Case {
        const char* name;
        bool post_again;
        bool skip_setting;
        std::string version;
    };
    // By now both sites are posted as 1.0. Each case removes one reason to pass them over: a
    // direct request, the setting, or the version. The rows have become "Update", so the posts go
    // out as updates.
    const Case again[] = {
        {"Post again", true, true, "1.0"},
        {"the setting off", false, false, "1.0"},
        {"a new version", false, true, "1.1"},
    };
    for (const Case& c : again) {
        SCOPED_TRACE(c.name);
        channels_.calls.clear();
        input_.post_again = c.post_again;
        input_.settings.SkipPostedSites = c.skip_setting;
        input_.app.version = c.version;
        Run();
        EXPECT_EQ(channels_.calls, (Lines{"Alpha http:update", "Beta http:update"}));
        input_.app.version = "1.0";
    }
}

TEST_F(SubmissionRunTest, APostThatMayHaveArrivedIsNeverSentAgainByItself) {
    Library({{"Alpha", false, true, true}});
    input_.app.version = "2.0";
    channels_.http["Alpha"] = {false};
    channels_.uncertain["Alpha"] = true;
    Run();
    EXPECT_EQ(channels_.calls, (Lines{"Alpha http:new"})); // the mail waits for a post that succeeded
    EXPECT_EQ(input_.rows[0].Post, PostMark::Marked);
    auto const journal = RunJournal(gwide_.DataDir() / "Zip Tool_JOURNAL.dat");
    EXPECT_EQ(journal.SiteState("Alpha", "2.0"), JournalState::Uncertain);
    EXPECT_EQ(journal.Find("Alpha")->states.at(JournalChannel::Http), JournalState::Uncertain);

    for (RunRows const only : {RunRows::All, RunRows::Failed}) {
        channels_.calls.clear();
        view_.log.clear();
        input_.only = only;
        Run();
        EXPECT_TRUE(channels_.calls.empty());
        EXPECT_NE(std::find(view_.log.begin(), view_.log.end(),
                            msg::RunCheckByHand("Alpha", "http://Alpha.example/")),
                  view_.log.end());
    }
    // Asked for by name, the uncertain rows go out.
    channels_.calls.clear();
    input_.only = RunRows::Uncertain;
    Run();
    EXPECT_EQ(channels_.calls, (Lines{"Alpha http:new", "Alpha mail:new"})); // the row was never posted
    EXPECT_EQ(RunJournal(gwide_.DataDir() / "Zip Tool_JOURNAL.dat").SiteState("Alpha", "2.0"),
              JournalState::Posted);
}

TEST_F(SubmissionRunTest, RetryingFailedSitesPostsThoseAlone) {
    Library({{"Alpha", true, true}, {"Beta", false, true}, {"Gamma", false, false, true}});
    input_.settings.ResetToNoPost = false;
    input_.settings.FTPRetries = 0;
    channels_.ftp["Alpha"] = {false};
    channels_.mail["Gamma"] = {false};
    Run();
    EXPECT_EQ(channels_.calls, (Lines{"Alpha ftp", "Beta http:new", "Gamma mail:new"}));

    channels_.calls.clear();
    input_.only = RunRows::Failed;
    Run();
    EXPECT_EQ(channels_.calls, (Lines{"Alpha ftp", "Alpha http:new", "Gamma mail:new"}));
    // Nothing failed this time: a further retry has nothing to do, and nothing is left to post.
    channels_.calls.clear();
    Run();
    EXPECT_TRUE(channels_.calls.empty());
    EXPECT_EQ(view_.counters.back(), (std::pair{0, 0}));
}

TEST_F(SubmissionRunTest, CancelAfterAPostReachedTheSiteLeavesTheSiteForTheUserToCheck) {
    Library({{"Alpha", false, true, true}});
    // The HTTP call itself succeeds, as nothing is queued for it; Cancel then arrives while the
    // mail is still to come.
    channels_.during["Alpha http:new"] = [this](std::string&) { flags_.CancelRequested = true; };
    Run();
    EXPECT_TRUE(cancelled_);
    // Part of the submission has gone out, so the site is neither posted nor simply failed, and a
    // retry of failed rows must not send it again. The version is empty because the test sets
    // none.
    EXPECT_EQ(RunJournal(gwide_.DataDir() / "Zip Tool_JOURNAL.dat").SiteState("Alpha", ""),
              JournalState::Uncertain);
}

TEST_F(SubmissionRunTest, ABookThatCannotBeWrittenStopsTheRunBeforeTheNextSend) {
    struct Case {
        const char* file;
        Lines sent;        // in the run that hit the failure
        Lines sent_next;   // in the next run, once the file can be written again
        JournalState beta; // what the journal knows of Beta afterwards
    };
    // Beta's post goes out while the file cannot be written. Without the journal, Beta's mail is never sent
    // and its post stays recorded as under way (it may hold it, so it is never sent again unseen); without
    // the rows file the run stops before Gamma. Nothing reaches a site after the failure.
    Case const cases[] = {
        {"Zip Tool_JOURNAL.dat",
         {"Alpha http:new", "Alpha mail:new", "Beta http:new"},
         {"Gamma http:new"},
         JournalState::Uncertain},
        {"Zip Tool_SITES.dat",
         {"Alpha http:new", "Alpha mail:new", "Beta http:new", "Beta mail:new"},
         {"Gamma http:new"},
         JournalState::Posted},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove_all(gwide_.DataDir());
        gwide_.CreateDirectories();
        input_.rows.clear();
        Library({{"Alpha", false, true, true}, {"Beta", false, true, true}, {"Gamma", false, true}});
        auto const file = gwide_.DataDir() / c.file;
        auto const aside = gwide_.DataDir() / "aside";
        channels_.calls.clear();
        view_.log.clear();
        channels_.during["Beta http:new"] = [&](std::string&) {
            // The file is made unwritable (a folder where it lies) while the post is under way.
            std::filesystem::rename(file, aside);
            std::filesystem::create_directory(file);
        };
        report_ = std::make_unique<ReportWriter>(gwide_, clock_);
        SubmissionRun run(gwide_, prompts_, clock_, input_, view_, *report_, flags_);
        current_ = &run;
        run.Run(channels_);
        current_ = nullptr;
        EXPECT_EQ(channels_.calls, c.sent);
        EXPECT_NE(run.Stopped().find(file.string()), std::string::npos) << run.Stopped();
        EXPECT_FALSE(run.Cancelled());
        EXPECT_NE(std::find(view_.log.begin(), view_.log.end(), msg::RunStopped(run.Stopped())),
                  view_.log.end());
        EXPECT_NE(test::ReadBytes(report_->MainReportPath()).find("Run Stopped"), std::string::npos);
        if (file.filename() == "Zip Tool_SITES.dat") {
            // The run's last save of the rows fails too, and says so: the window must save them itself.
            EXPECT_EQ(view_.log.back(), "Unable to write to " + file.string() + ": Is a directory");
        }

        channels_.during.clear();
        std::filesystem::remove(file);
        std::filesystem::rename(aside, file);
        EXPECT_EQ(RunJournal(gwide_.DataDir() / "Zip Tool_JOURNAL.dat").SiteState("Beta", ""), c.beta);
        input_.rows = run.rows();
        channels_.calls.clear();
        Run();
        EXPECT_EQ(channels_.calls, c.sent_next);
    }
}

TEST_F(SubmissionRunTest, AnUploadTheServerConfirmedIsNeverSentAgainByItself) {
    // The archive went through, the added text file did not: the upload failed, but the site holds the file.
    Library({{"Alpha", true, true}, {"Beta", true, true}});
    input_.settings.FTPRetries = 0;
    channels_.ftp["Alpha"] = {false};
    channels_.ftp["Beta"] = {false};
    channels_.confirmed = {"Alpha"};
    Run();
    RunJournal const journal(gwide_.DataDir() / "Zip Tool_JOURNAL.dat");
    EXPECT_EQ(journal.SiteState("Alpha", ""), JournalState::Uncertain);
    EXPECT_EQ(journal.SiteState("Beta", ""), JournalState::Failed); // nothing of it reached the server

    channels_.calls.clear();
    view_.log.clear();
    input_.only = RunRows::Failed;
    Run();
    EXPECT_EQ(channels_.calls, (Lines{"Beta ftp", "Beta http:new"})); // Alpha is the user's to check
    EXPECT_NE(
        std::find(view_.log.begin(), view_.log.end(), msg::RunCheckByHand("Alpha", "http://Alpha.example/")),
        view_.log.end());
}

TEST_F(SubmissionRunTest, AJournalThatCannotBeWrittenAtTheStartSendsNothing) {
    Library({{"Alpha", false, true}});
    std::filesystem::create_directory(gwide_.DataDir() / "Zip Tool_JOURNAL.dat");
    report_ = std::make_unique<ReportWriter>(gwide_, clock_);
    SubmissionRun run(gwide_, prompts_, clock_, input_, view_, *report_, flags_);
    current_ = &run;
    EXPECT_THROW(run.Run(channels_), WriteError);
    current_ = nullptr;
    EXPECT_TRUE(channels_.calls.empty());
}

} // namespace
} // namespace postrix
