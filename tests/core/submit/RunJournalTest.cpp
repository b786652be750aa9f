// The run journal on real files: what a run left is read back as it was, a run killed inside a channel
// reads as uncertain, and names from outside never break the file's lines.
#include "core/submit/RunJournal.h"

#include "core/workspace/FileErrors.h"

#include "core/FileBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace postrix {
namespace {

using State = JournalState;
using Channel = JournalChannel;

// Writes a journal through one RunJournal and reads it back through another on the same path,
// which plays the part of the next run. BeginSite opens an entry with its version and time, and
// SetState then records a state for each channel, Channel::Site holding the result of the site as
// a whole. BeginSite has to come first, since a state for a site that was not begun is dropped.
// The fixture gives each test a folder and a journal path of its own, and the file is not there
// until something writes it.
class RunJournalTest : public ::testing::Test {
protected:
    // Declared ahead of file, whose initialiser uses it: members are initialised in the order of
    // their declaration.
    test::TempDir dir;
    std::filesystem::path file = dir / "Tool_JOURNAL.dat";
};

TEST_F(RunJournalTest, WhatARunWroteIsReadBackByTheNext) {
    {
        // The inner scope ends this journal before the file is opened again, so the states checked
        // below come from the disk and not from its memory.
        RunJournal journal(file);
        journal.BeginSite("Alpha", "1.0", "2026-12-15 10:00");
        journal.SetState("Alpha", Channel::Http, State::Pending);
        // Replaces the Pending set just before; the channel keeps one state, and the last one
        // written is read back.
        journal.SetState("Alpha", Channel::Http, State::Posted);
        journal.SetState("Alpha", Channel::Site, State::Posted);
        journal.BeginSite("Beta", "1.0", "2026-12-15 10:01");
        journal.SetState("Beta", Channel::Ftp, State::Failed);
        journal.SetState("Beta", Channel::Site, State::Failed);
        journal.BeginSite("Gamma", "1.0", "2026-12-15 10:02");
        journal.SetState("Gamma", Channel::Mail, State::Uncertain);
        journal.SetState("Gamma", Channel::Site, State::Uncertain);
    }
    RunJournal const again(file);
    EXPECT_EQ(again.SiteState("Alpha", "1.0"), State::Posted);
    EXPECT_EQ(again.SiteState("Beta", "1.0"), State::Failed);
    EXPECT_EQ(again.SiteState("Gamma", "1.0"), State::Uncertain);
    // Another version of the application is another submission.
    EXPECT_EQ(again.SiteState("Alpha", "1.1"), std::nullopt);
    EXPECT_EQ(again.SiteState("Delta", "1.0"), std::nullopt);
    EXPECT_EQ(again.SitesIn(State::Failed, "1.0"), std::vector<std::string>{"Beta"});
    EXPECT_EQ(again.SitesIn(State::Uncertain, "1.0"), std::vector<std::string>{"Gamma"});
    EXPECT_TRUE(again.SitesIn(State::Failed, "1.1").empty());
    // Stops the test here if there is no entry, because the next lines dereference the pointer.
    ASSERT_NE(again.Find("Alpha"), nullptr);
    EXPECT_EQ(again.Find("Alpha")->when, "2026-12-15 10:00");
    EXPECT_EQ(again.Find("Alpha")->states.at(Channel::Http), State::Posted);
}

TEST_F(RunJournalTest, ARunThatEndedMidSiteIsSettledOnReading) {
    struct Case {
        const char* name;
        std::vector<std::pair<Channel, State>> left; // after BeginSite, as the run wrote them
        // What reading makes of the site when the run never set Channel::Site itself. A pending or
        // uncertain channel gives Uncertain, even beside a posted one; otherwise the unfinished
        // site is Failed, even if a channel had posted.
        State site;
    };
    const Case cases[] = {
        // Killed while the request was on its way: it may have arrived.
        {"inside a channel",
         {{Channel::Ftp, State::Posted}, {Channel::Http, State::Pending}},
         State::Uncertain},
        // Killed between two channels: nothing was under way.
        {"between channels", {{Channel::Ftp, State::Posted}}, State::Failed},
        {"before any channel", {}, State::Failed},
        {"after an uncertain channel", {{Channel::Http, State::Uncertain}}, State::Uncertain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so what the previous one left has to go. For the first case
        // there is no file yet, and remove then just returns false.
        std::filesystem::remove(file);
        {
            RunJournal journal(file);
            journal.BeginSite("Alpha", "2.0", "now");
            for (auto const& [channel, state] : c.left) {
                journal.SetState("Alpha", channel, state);
            }
        }
        RunJournal const again(file);
        EXPECT_EQ(again.SiteState("Alpha", "2.0"), c.site);
        // Settling reaches the single channels too: the Http state left Pending in the first case
        // must not come back as Pending.
        for (auto const& [channel, state] : again.Find("Alpha")->states) {
            EXPECT_NE(state, State::Pending);
        }
    }
}

TEST_F(RunJournalTest, NamesWithLineBreaksTabsAndBackslashesStayData) {
    // Ends in a backslash and the letter n, not a line break. If only control characters were
    // escaped and the backslash were not, this pair would be read back as a real line break.
    std::string const site = "Evil\r\nBeta\tposted\\n";
    // Written raw, the part after the line break would be a complete line: site Gamma, version
    // 1.0, an empty time and the state posted.
    std::string const version = "1.0\nGamma\t1.0\t\tSITE=posted";
    {
        RunJournal journal(file);
        journal.BeginSite(site, version, "a\rb");
        journal.SetState(site, Channel::Site, State::Failed);
    }
    RunJournal const again(file);
    EXPECT_EQ(again.SiteState(site, version), State::Failed);
    EXPECT_EQ(again.Find("Gamma"), nullptr);
    EXPECT_EQ(again.SitesIn(State::Posted, version), std::vector<std::string>{});
    EXPECT_EQ(again.Find(site)->when, "a\rb");
    // The heading and one line: nothing a value held made a line of its own.
    std::string const bytes = test::ReadBytes(file);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 2);
    // The site name and the time each hold a carriage return, so writing them raw would give 4
    // here instead of 2.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), 2);
}

TEST_F(RunJournalTest, StartingASiteAgainForgetsItsEarlierChannels) {
    RunJournal journal(file);
    journal.BeginSite("Alpha", "1.0", "then");
    journal.SetState("Alpha", Channel::Http, State::Uncertain);
    journal.SetState("Alpha", Channel::Site, State::Uncertain);
    journal.BeginSite("Alpha", "1.1", "now");
    // The journal being written keeps a begun site as Pending; turning that into Failed or
    // Uncertain happens only when the file is read again.
    EXPECT_EQ(journal.SiteState("Alpha", "1.1"), State::Pending);
    // That state belonged to version 1.0; if it were kept, it would pass for a result of the 1.1
    // submission.
    EXPECT_FALSE(journal.Find("Alpha")->states.contains(Channel::Http));
    // A state for a site no run started is not recorded.
    journal.SetState("Nobody", Channel::Site, State::Posted);
    EXPECT_EQ(RunJournal(file).Find("Nobody"), nullptr);
}

TEST_F(RunJournalTest, DamagedLinesArePassedOverAndAMissingFileIsEmpty) {
    EXPECT_TRUE(RunJournal(file).SitesIn(State::Posted, "").empty());
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the journal below opens the file. Binary mode keeps the line ends exactly as spelled here on
    // every platform.
    std::ofstream(file, std::ios::binary) << "POSTRIX RUN JOURNAL 1\r\n"
                                          << "no tabs at all\r\n"
                                          << "Alpha\t1.0\tnow\tSITE=posted\tHTTP=sent\tBOGUS=failed\tFTP\r\n"
                                          << "Beta\t1.0\tnow\tHTTP=posted\r\n"
                                          << "Gamma\t1.0\r\n";
    RunJournal const journal(file);
    EXPECT_EQ(journal.SiteState("Alpha", "1.0"), State::Posted);
    // Only SITE=posted is left of four fields: sent is no state, BOGUS is no channel, and FTP has
    // no value. A bad field is dropped by itself and does not cost the line its good ones.
    EXPECT_EQ(journal.Find("Alpha")->states.size(), 1u);
    EXPECT_EQ(journal.Find("Beta"), nullptr); // no state of its own: no entry
    EXPECT_EQ(journal.Find("Gamma"), nullptr);
}

TEST(RunJournalFileTest, LivesBesideTheChoicesFileAndRefusesUnusableNames) {
    test::TempDir dir;
    TGWide const gwide(dir.path());
    EXPECT_EQ(RunJournalFile(gwide, "Tool"), gwide.DataDir() / "Tool_JOURNAL.dat");
    // Both kinds of slash are refused whatever the platform, as are the empty name, the parent
    // folder and a line break. The caller gets no path at all, so it must be ready to go without
    // one.
    for (const char* bad : {"", "..", "a/b", "a\\b", "a\nb"}) {
        EXPECT_EQ(RunJournalFile(gwide, bad), std::nullopt) << bad;
    }
}

TEST_F(RunJournalTest, EachStepIsOneLineAppendedAndARunStartsFromOneLineASite) {
    {
        RunJournal journal(file);
        journal.Compact();
        journal.BeginSite("Alpha", "1.0", "10:00", JournalWrite::Later);
        journal.SetState("Alpha", Channel::Http, State::Pending);
        auto const one = test::ReadBytes(file);
        journal.SetState("Alpha", Channel::Http, State::Posted, JournalWrite::Later);
        journal.SetState("Alpha", Channel::Site, State::Posted);
        auto const two = test::ReadBytes(file);
        // The second step added its line and left the first one's bytes as they were.
        ASSERT_GT(two.size(), one.size());
        EXPECT_EQ(two.substr(0, one.size()), one);
        EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 3);
    }
    RunJournal journal(file);
    EXPECT_EQ(journal.SiteState("Alpha", "1.0"), State::Posted); // the latest line of a site wins
    journal.Compact();
    auto const compact = test::ReadBytes(file);
    EXPECT_EQ(std::count(compact.begin(), compact.end(), '\n'), 2);
    EXPECT_EQ(RunJournal(file).SiteState("Alpha", "1.0"), State::Posted);
}

TEST_F(RunJournalTest, AnAppendCutShortByACrashLeavesTheStepBeforeIt) {
    {
        RunJournal journal(file);
        journal.BeginSite("Zürich Downloads", "1.0", "10:00", JournalWrite::Later);
        journal.SetState("Zürich Downloads", Channel::Http, State::Pending);
    }
    // The next step's line, cut before its line end.
    std::string const whole = test::ReadBytes(file);
    std::string const last = whole.substr(whole.rfind('\n', whole.size() - 2) + 1);
    std::string cut = last;
    cut.replace(cut.find("HTTP=pending"), 12, "HTTP=posted\tSITE=pos");
    {
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out << cut.substr(0, cut.size() - 6);
    }
    RunJournal const read(file);
    ASSERT_NE(read.Find("Zürich Downloads"), nullptr); // the site's name survives in UTF-8
    // The post was under way when the run died, so the site may hold it.
    EXPECT_EQ(read.SiteState("Zürich Downloads", "1.0"), State::Uncertain);
}

TEST_F(RunJournalTest, AJournalThatCannotBeWrittenThrowsWithTheReason) {
    RunJournal journal(file);
    std::filesystem::create_directory(file); // where the file should be
    journal.BeginSite("Alpha", "1.0", "10:00", JournalWrite::Later);
    try {
        journal.SetState("Alpha", Channel::Http, State::Pending);
        FAIL() << "the write was taken";
    } catch (const WriteError& e) {
        EXPECT_EQ(e.WithReason(), "Unable to write to " + file.string() + ": Is a directory");
    }
    EXPECT_THROW(journal.Compact(), WriteError);
}

} // namespace
} // namespace postrix
