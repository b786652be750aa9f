#include "core/scripts/MassChange.h"

#include "core/FileBytes.h"
#include "core/ports/Messages.h"
#include "core/scripts/ScriptCheck.h"
#include "core/scripts/ScriptFixture.h"
#include "core/sites/DataUpdate.h"
#include "core/workspace/FileErrors.h"
#include "support/ImmutableFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace postrix {
namespace {

using test::ReadBytes;
using test::WriteBytes;
namespace fs = std::filesystem;

TEST(MassChangeText, ReplaceAllIsOneLeftToRightPass) {
    struct Case {
        std::string_view text, from, to, result;
        int count;
    };
    std::vector<Case> const cases = {
        {"From COMP", "COMP", "%COMPNAME%", "From %COMPNAME%", 1},
        {"%COMPNAME%", "COMP", "%COMPNAME%", "%%COMPNAME%NAME%", 1},
        {"aaa", "a", "aa", "aaaaaa", 3},
        {"aaaa", "aa", "b", "bb", 2},
        {"aaa", "aa", "b", "ba", 1},
        {"x%APPNAME%y%APPNAME%", "%APPNAME%", "", "xy", 2},
        {"no match", "COMP", "x", "no match", 0},
        {"", "COMP", "x", "", 0},
        {"text", "", "x", "text", 0},
        {"comp", "COMP", "x", "comp", 0},
    };
    for (auto const& c : cases) {
        int count = 0;
        EXPECT_EQ(ReplaceAll(c.text, c.from, c.to, &count), c.result) << c.text << " / " << c.from;
        EXPECT_EQ(count, c.count) << c.text << " / " << c.from;
    }
}

class MassChangeTest : public test::ScriptTest {
protected:
    MassChangeTest() {
        engine_.lists.SiteList = {"Alpha Files", "Beta Downloads"};
        matching_ = {
            WriteScript("Alpha Files", ScriptKind::HTTP_NEW, "co=COMP&n=%APPNAME%\r\n"),
            WriteScript("Alpha Files", ScriptKind::EMAIL_NEW, "From COMP\nto COMP\n"),
            WriteScript("Beta Downloads", ScriptKind::FTP_NEW, "COMPCOMP"),
        };
        untouched_ = {
            WriteScript("Alpha Files", ScriptKind::EMAIL_UPDATE, "Dear %SITENAME%,\n%CONTNAME%\n"),
            WriteScript("Beta Downloads", ScriptKind::HTTP_UPDATE, "comp=%CONTNAME%"),
        };
        // Stamped in the past, so that a rewrite shows even within the file system's time resolution.
        for (auto const& path : untouched_) {
            fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
            before_.push_back({ReadBytes(path), fs::last_write_time(path)});
        }
    }

    fs::path WriteScript(const std::string& site, ScriptKind kind, std::string_view bytes) const {
        fs::path const path = *engine_.ScriptFile(site, kind);
        WriteBytes(path, bytes);
        return path;
    }
    int Change(const std::string& from, const std::string& to) {
        return MassChange(engine_, from, to, clock_.now);
    }
    // Every script of the library, by file name, with its bytes.
    std::map<std::string, std::string> Scripts() const {
        std::map<std::string, std::string> scripts;
        for (auto const& entry : fs::directory_iterator(gwide_.SitesDir())) {
            if (entry.is_regular_file()) {
                scripts[entry.path().filename().string()] = ReadBytes(entry.path());
            }
        }
        return scripts;
    }
    fs::path Backups() const { return gwide_.SitesDir() / "backups"; }

    void ExpectUntouched() const {
        for (std::size_t i = 0; i < untouched_.size(); ++i) {
            EXPECT_EQ(ReadBytes(untouched_[i]), before_[i].first) << untouched_[i];
            EXPECT_EQ(fs::last_write_time(untouched_[i]), before_[i].second) << untouched_[i];
        }
    }

    std::vector<fs::path> matching_;
    std::vector<fs::path> untouched_;
    std::vector<std::pair<std::string, fs::file_time_type>> before_;
};

TEST_F(MassChangeTest, ReplacesOnceInEveryScriptThatHoldsTheText) {
    EXPECT_EQ(Change("COMP", "%COMPNAME%"), 3);
    EXPECT_EQ(ReadBytes(matching_[0]), "co=%COMPNAME%&n=%APPNAME%\r\n");
    EXPECT_EQ(ReadBytes(matching_[1]), "From %COMPNAME%\r\nto %COMPNAME%\r\n");
    EXPECT_EQ(ReadBytes(matching_[2]), "%COMPNAME%%COMPNAME%\r\n");
    ExpectUntouched();

    // The changed scripts now expand; a second pass finds the inserted names and inserts again.
    EXPECT_TRUE(CheckAllScripts(engine_).empty());
    EXPECT_EQ(Change("COMP", "%COMPNAME%"), 3);
    EXPECT_EQ(ReadBytes(matching_[0]), "co=%%COMPNAME%NAME%&n=%APPNAME%\r\n");
}

TEST_F(MassChangeTest, VariableToVariable) {
    EXPECT_EQ(Change("%CONTNAME%", "%CONTEMAIL%"), 2);
    EXPECT_EQ(ReadBytes(untouched_[0]), "Dear %SITENAME%,\r\n%CONTEMAIL%\r\n");
    EXPECT_EQ(ReadBytes(untouched_[1]), "comp=%CONTEMAIL%\r\n");
    EXPECT_EQ(ReadBytes(matching_[2]), "COMPCOMP");
}

TEST_F(MassChangeTest, NothingToDoChangesNoFile) {
    struct Case {
        std::string from, to;
    };
    for (auto const& c : {Case{"%COMPNAME%", "%COMPNAME%"}, Case{"COMP", "COMP"}, Case{"", "%COMPNAME%"},
                          Case{"%APPVERSION%", "%COMPNAME%"}}) {
        EXPECT_EQ(Change(c.from, c.to), 0) << c.from;
    }
    EXPECT_EQ(ReadBytes(matching_[1]), "From COMP\nto COMP\n");
    EXPECT_EQ(ReadBytes(matching_[2]), "COMPCOMP");
    ExpectUntouched();
}

TEST_F(MassChangeTest, PlanListsWhatWouldChangeAndWritesNothing) {
    auto const scripts = Scripts();
    MassChangePlan const plan = PlanMassChange(engine_, "COMP", "%COMPNAME%");
    std::vector<std::string> listed;
    for (auto const& s : plan.scripts) {
        listed.push_back(s.site + "|" + std::string(kScriptSuffixes[static_cast<std::size_t>(s.kind)]) + "|" +
                         s.file.filename().string() + "|" + std::to_string(s.replacements));
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"Alpha Files| HTTP_NEW|Alpha Files HTTP_NEW.scp|1",
                                                "Alpha Files| EMAIL_NEW|Alpha Files EMAIL_NEW.scp|2",
                                                "Beta Downloads| FTP_NEW|Beta Downloads FTP_NEW.scp|2"}));
    EXPECT_EQ(plan.SiteCount(), 2U);
    EXPECT_EQ(msg::MassChangeSummary(plan.scripts.size(), plan.SiteCount()),
              "Mass Change will change 3 scripts in 2 sites:");
    EXPECT_EQ(msg::MassChangeSummary(1, 1), "Mass Change will change 1 script in 1 site:");
    EXPECT_EQ(Scripts(), scripts);
    ExpectUntouched();
    EXPECT_FALSE(fs::exists(Backups()));

    // One site only.
    MassChangePlan const one = PlanMassChange(engine_, "%CONTNAME%", "%CONTEMAIL%");
    ASSERT_EQ(one.scripts.size(), 2U);
    EXPECT_EQ(one.SiteCount(), 2U);
    EXPECT_EQ(PlanMassChange(engine_, "Dear", "%APPNAME%").SiteCount(), 1U);
}

TEST_F(MassChangeTest, TheSameTextOnBothSidesIsRefusedWithAWord) {
    struct Case {
        std::string from, to;
        bool refused;
    };
    for (auto const& c : {Case{"%COMPNAME%", "%COMPNAME%", true}, Case{"COMP", "COMP", true},
                          Case{"COMP", "%COMPNAME%", false}, Case{"", "%COMPNAME%", false},
                          Case{"%compname%", "%COMPNAME%", false}}) {
        std::optional<std::string_view> const refusal = MassChangeRefusal(c.from, c.to);
        EXPECT_EQ(refusal.has_value(), c.refused) << c.from << " / " << c.to;
        if (c.refused) {
            EXPECT_EQ(*refusal, msg::kMassChangeSameText);
            EXPECT_TRUE(PlanMassChange(engine_, c.from, c.to).scripts.empty()) << c.from;
        }
    }
}

TEST_F(MassChangeTest, ApplyingReadsTheScriptsAgain) {
    // A script edited after the plan was shown, so that it no longer holds the text, is left as it is now.
    MassChangePlan const plan = PlanMassChange(engine_, "COMP", "%COMPNAME%");
    WriteBytes(matching_[1], "Nothing to change\n");
    EXPECT_EQ(ApplyMassChange(engine_, plan, clock_.now), 2);
    EXPECT_EQ(ReadBytes(matching_[1]), "Nothing to change\n");
    EXPECT_FALSE(fs::exists(Backups() / "2026-03-05 090702" / "before" / matching_[1].filename()));

    // A plan made by hand with the same text on both sides changes nothing either, line ends included.
    MassChangePlan same = PlanMassChange(engine_, "to", "%COMPNAME%");
    same.to = same.from;
    ASSERT_FALSE(same.scripts.empty());
    auto const scripts = Scripts();
    EXPECT_EQ(ApplyMassChange(engine_, same, clock_.now), 0);
    EXPECT_EQ(Scripts(), scripts);
}

TEST_F(MassChangeTest, KeepsABackupThatUndoPutsBack) {
    auto const scripts = Scripts();
    ASSERT_EQ(Change("COMP", "%COMPNAME%"), 3);
    ASSERT_NE(Scripts(), scripts);

    // Under the library's backups, named after the time as an update's backup is; an update's undo does not
    // take it for one of its own.
    std::optional<fs::path> const backup = LastMassChangeBackup(gwide_);
    ASSERT_TRUE(backup.has_value());
    EXPECT_EQ(*backup, Backups() / "2026-03-05 090702");
    EXPECT_EQ(LastDataBackup(gwide_), std::nullopt);
    EXPECT_EQ(ReadBytes(*backup / "before" / "Beta Downloads FTP_NEW.scp"), "COMPCOMP");

    MassChangeUndo const undo = UndoLastMassChange(gwide_);
    EXPECT_EQ(undo.outcome, MassChangeUndo::Outcome::Undone);
    EXPECT_EQ(Scripts(), scripts); // byte for byte, line ends included
    EXPECT_FALSE(fs::exists(*backup));
    EXPECT_EQ(UndoLastMassChange(gwide_).outcome, MassChangeUndo::Outcome::NothingToUndo);
}

TEST_F(MassChangeTest, UndoGoesBackOneChangeAtATime) {
    auto const original = Scripts();
    ASSERT_EQ(Change("COMP", "%COMPNAME%"), 3);
    auto const first = Scripts();
    // In the same second: the second backup gets a folder of its own.
    ASSERT_EQ(Change("%CONTNAME%", "%CONTEMAIL%"), 2);
    EXPECT_EQ(LastMassChangeBackup(gwide_), Backups() / "2026-03-05 090702 (2)");

    EXPECT_EQ(UndoLastMassChange(gwide_).outcome, MassChangeUndo::Outcome::Undone);
    EXPECT_EQ(Scripts(), first);
    EXPECT_EQ(UndoLastMassChange(gwide_).outcome, MassChangeUndo::Outcome::Undone);
    EXPECT_EQ(Scripts(), original);
}

TEST_F(MassChangeTest, UndoIsRefusedWhenAScriptChangedSince) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> touch;
    };
    std::vector<Case> const cases = {
        {"edited", [](const fs::path& file) { WriteBytes(file, "edited by hand\r\n"); }},
        {"removed", [](const fs::path& file) { fs::remove(file); }},
    };
    for (auto const& c : cases) {
        ASSERT_EQ(Change("COMP", "%COMPNAME%"), 3) << c.what;
        c.touch(matching_[1]);
        auto const now = Scripts();

        MassChangeUndo const undo = UndoLastMassChange(gwide_);
        EXPECT_EQ(undo.outcome, MassChangeUndo::Outcome::ChangedSince) << c.what;
        EXPECT_EQ(undo.changed_file, matching_[1]) << c.what;
        EXPECT_EQ(Scripts(), now) << c.what; // nothing put back, not even the untouched scripts
        EXPECT_TRUE(LastMassChangeBackup(gwide_).has_value()) << c.what;
        EXPECT_EQ(
            msg::MassChangeUndoRefused(undo.changed_file.filename().string()),
            "The script \"Alpha Files EMAIL_NEW.scp\" was changed after the last Mass Change, so nothing "
            "was undone.");
        fs::remove_all(Backups());
        WriteBytes(matching_[1], "From COMP\nto COMP\n");
    }
}

TEST_F(MassChangeTest, ANameInTheBackupListNeverReachesOutsideTheLibrary) {
    ASSERT_EQ(Change("COMP", "%COMPNAME%"), 3);
    fs::path const backup = *LastMassChangeBackup(gwide_);
    fs::path const outside = root_.path() / "outside.txt";
    WriteBytes(outside, "keep");
    WriteBytes(backup / "before" / "outside.txt", "overwritten");
    WriteBytes(backup / "after" / "outside.txt", "keep");
    WriteBytes(backup / "masschange.lst", "../outside.txt\r\nAlpha Files HTTP_NEW.scp\r\n");

    EXPECT_EQ(UndoLastMassChange(gwide_).outcome, MassChangeUndo::Outcome::Undone);
    EXPECT_EQ(ReadBytes(outside), "keep");
    EXPECT_EQ(ReadBytes(matching_[0]), "co=COMP&n=%APPNAME%\r\n");
}

TEST_F(MassChangeTest, AScriptThatCannotBeWrittenLeavesTheLibraryAsItWas) {
    auto const scripts = Scripts();
    fs::create_directories(Backups());
    test::ImmutableFolder const frozen(gwide_.SitesDir());
    if (!frozen.Made()) {
        GTEST_SKIP() << "needs root and a file system with the immutable flag";
    }
    EXPECT_THROW(Change("COMP", "%COMPNAME%"), WriteError);
    EXPECT_EQ(Scripts(), scripts);
    EXPECT_EQ(LastMassChangeBackup(gwide_), std::nullopt);
    EXPECT_TRUE(fs::is_empty(Backups()));
}

} // namespace
} // namespace postrix
