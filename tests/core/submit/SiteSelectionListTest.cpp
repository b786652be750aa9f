// The rules of the site rows as the Sites page and the commands apply them: marking a row to post, the bulk
// buttons, the last post date, the category choices, the unsaved mark, and the rows a run hands back.
#include "core/submit/SiteSelectionList.h"

#include "core/FileBytes.h"
#include "core/ports/Messages.h"
#include "support/FixedClock.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace postrix {
namespace {

using test::TempDir;
using test::WriteBytes;
using Lines = std::vector<std::string>;
using Bulk = SiteSelectionList::Bulk;

// A row as the grid spells it: the type decides compatibility, `f` whether the site uploads by FTP.
SiteSelection Row(std::string site, std::string type, std::string f, std::string post,
                  std::string submit = "New") {
    SiteSelection row;
    row.Site = std::move(site);
    row.Type = std::move(type);
    row.Submit = SubmitCell::Read(submit);
    row.Category1 = row.Category2 = "N/A";
    row.F = f == "Y";
    row.Post = PostCell::Read(post);
    return row;
}

class SiteSelectionListTest : public testing::Test {
protected:
    SiteSelectionListTest() {
        gwide_.CreateDirectories();
        list_.JudgeBy("Windows 95", "Shareware");
        list_.hooks().rowsChanged = [this] { calls_.push_back("rows"); };
        list_.hooks().countsChanged = [this] { calls_.push_back("counts"); };
    }

    // Rows for a 32-bit shareware application: "All 16" and "Free" sites do not take it.
    void Give(std::vector<SiteSelection> rows) {
        list_.Replace(std::move(rows));
        list_.ClearChanged();
        calls_.clear();
    }
    std::string Posts() const {
        std::string posts;
        for (auto const& row : list_.rows()) {
            posts += CellText(row, SiteColumn::Post);
        }
        return posts;
    }

    TempDir root_;
    TGWide gwide_{root_.path()};
    test::ScriptedPrompts prompts_;
    SiteLibrary library_{gwide_};
    SiteSelectionList list_{library_, gwide_, prompts_, false};
    Lines calls_;
};

TEST_F(SiteSelectionListTest, MarkingAnIncompatibleRowIsRefusedWithItsMessageAndTheTotalsShownAgain) {
    Give({Row("Open", "All 32", "N", "N"), Row("Sixteen", "All 16", "N", "N"),
          Row("Free", "Free 32", "N", "N")});

    for (std::size_t row : {1U, 2U}) {
        calls_.clear();
        auto const refused = list_.SetPost(row, true);
        ASSERT_TRUE(refused.has_value()) << row;
        EXPECT_EQ(*refused, msg::kNotCompatible);
        EXPECT_EQ(calls_, Lines{"counts"}) << "the editor unticks the box: the totals are shown again";
        EXPECT_FALSE(list_.changed());
    }
    EXPECT_EQ(Posts(), "NNN");

    EXPECT_FALSE(list_.SetPost(0, true).has_value());
    EXPECT_EQ(Posts(), "YNN");
    EXPECT_EQ(list_.counts().total, 1);
    EXPECT_TRUE(list_.changed());

    // Unmarking is never refused, compatible or not.
    Give({Row("Open", "All 32", "N", "Y"), Row("Sixteen", "All 16", "N", "Y")});
    EXPECT_FALSE(list_.SetPost(1, false).has_value());
    EXPECT_FALSE(list_.SetPost(0, false).has_value());
    EXPECT_EQ(Posts(), "NN");
    EXPECT_EQ(list_.counts(), PostCounts{});
    EXPECT_TRUE(list_.changed());
}

// Space on the grid's selected rows: one flip for all of them, refused rows left as they were and the
// refusal told once. Rows: "Open" and "Other" take the application, "Sixteen" and "Free" do not.
TEST_F(SiteSelectionListTest, TogglingSeveralRowsMarksOrUnmarksThemTogether) {
    struct Case {
        const char* what;
        std::string posts; // Open, Sixteen, Other, Free before
        std::vector<std::size_t> picked;
        std::string after;
        bool refused;
        bool changed;
    };
    std::vector<Case> const cases{
        {"one unmarked row", "NNNN", {0}, "YNNN", false, true},
        {"one marked row", "YNNN", {0}, "NNNN", false, true},
        {"a compatible and an incompatible row", "NNNN", {0, 1}, "YNNN", true, true},
        {"two incompatible rows: one refusal", "NNNN", {1, 3}, "NNNN", true, false},
        {"a marked and an unmarked row: both marked", "YNNN", {0, 2}, "YNYN", false, true},
        {"every compatible row marked: all unmarked", "YNYN", {0, 1, 2}, "NNNN", false, true},
        {"an incompatible row still marked from a file", "NYNN", {1}, "NNNN", false, true},
        {"nothing picked", "YNNN", {}, "YNNN", false, false},
    };
    for (auto const& c : cases) {
        Give({Row("Open", "All 32", "N", c.posts.substr(0, 1)),
              Row("Sixteen", "All 16", "N", c.posts.substr(1, 1)),
              Row("Other", "All 16-32", "N", c.posts.substr(2, 1)),
              Row("Free", "Free 32", "N", c.posts.substr(3, 1))});
        auto const refused = list_.TogglePost(c.picked);
        EXPECT_EQ(Posts(), c.after) << c.what;
        EXPECT_EQ(refused.has_value(), c.refused) << c.what;
        if (refused) {
            EXPECT_EQ(*refused, msg::kNotCompatible) << c.what;
        }
        EXPECT_EQ(list_.changed(), c.changed) << c.what;
        EXPECT_EQ(calls_, Lines{"counts"}) << c.what << ": counted once";
        // Only the compatible rows, Open and Other, count.
        EXPECT_EQ(list_.counts().total, (c.after[0] == 'Y' ? 1 : 0) + (c.after[2] == 'Y' ? 1 : 0)) << c.what;
    }
}

TEST_F(SiteSelectionListTest, CompatibilityFollowsThePlatformAndStatusJudgedBy) {
    Give({Row("Sixteen", "All 16", "N", "Y"), Row("Free", "Free 16-32", "N", "Y")});
    EXPECT_FALSE(list_.IsCompatible(0));
    EXPECT_FALSE(list_.IsCompatible(1));
    EXPECT_FALSE(list_.IsCompatible(2)) << "no such row";

    list_.JudgeBy("Windows 3.1", "Freeware");
    EXPECT_TRUE(list_.IsCompatible(0));
    EXPECT_TRUE(list_.IsCompatible(1));
    list_.Recount();
    EXPECT_EQ(list_.counts().total, 2);
}

// Each bulk rule over the same rows: a compatible FTP site, an incompatible FTP site, a compatible site
// without FTP, an incompatible one without, and a compatible FTP site whose stored Post cell is neither "Y"
// nor "N".
TEST_F(SiteSelectionListTest, BulkRules) {
    struct Case {
        Bulk rule;
        std::string posts_from_yes; // every row marked before
        std::string posts_from_no;  // every row unmarked before
        std::string submits;
        bool recounted;
    };
    for (auto const& c : {
             Case{Bulk::AllNew, "YYYYX", "NNNNX", "New New New New New ", false},
             Case{Bulk::AllUpdate, "YYYYX", "NNNNX", "Update Update Update Update Update ", false},
             Case{Bulk::AllPost, "YYYYY", "YNYNY", "Update New Update New Update ", true},
             Case{Bulk::AllNoPost, "NNNNN", "NNNNN", "Update New Update New Update ", true},
             // Incompatible FTP sites keep their mark; a site that does not upload is unmarked.
             Case{Bulk::FtpOnly, "YYNNY", "YNNNY", "Update New Update New Update ", true},
         }) {
        for (bool const from_yes : {true, false}) {
            std::string const before = from_yes ? "Y" : "N";
            Give({Row("FtpOk", "All 32", "Y", before, "Update"), Row("FtpOld", "All 16", "Y", before),
                  Row("WebOk", "All 32", "N", before, "Update"), Row("WebOld", "Free 32", "N", before),
                  Row("Odd", "All 16-32", "Y", "X", "Update")});
            list_.Apply(c.rule);
            SCOPED_TRACE(static_cast<int>(c.rule));
            SCOPED_TRACE(from_yes);
            EXPECT_EQ(Posts(), from_yes ? c.posts_from_yes : c.posts_from_no);
            std::string submits;
            for (auto const& row : list_.rows()) {
                submits += CellText(row, SiteColumn::Submit) + " ";
            }
            EXPECT_EQ(submits, c.submits);
            EXPECT_TRUE(list_.changed());
            EXPECT_EQ(calls_, c.recounted ? Lines{"counts"} : Lines{});
            if (c.recounted) {
                EXPECT_EQ(list_.counts(), CountPosts(list_.rows(), "Windows 95", "Shareware"));
            }
        }
    }
}

TEST_F(SiteSelectionListTest, TheLastPostDateFlipsBetweenUnknownAndToday) {
    SiteSelection dated = Row("Dated", "All 32", "N", "Y");
    dated.LastPost = PostDate{"01.01.2020"};
    Give({Row("Never", "All 32", "N", "Y"), dated});
    test::FixedClock clock;

    list_.FlipLastPost(0, clock);
    EXPECT_EQ(list_.rows()[0].LastPost, PostDate{"05.03.2026"});
    EXPECT_TRUE(list_.changed());
    list_.FlipLastPost(0, clock);
    EXPECT_EQ(list_.rows()[0].LastPost, std::nullopt);

    list_.FlipLastPost(1, clock);
    EXPECT_EQ(list_.rows()[1].LastPost, std::nullopt) << "any date goes back to Unknown, not to today";
}

// The radios and the category combos leave the mark to the page (a click on a radio marks nothing); the
// editors that change a stored choice mark it, and writing the rows or dropping them clears it.
TEST_F(SiteSelectionListTest, TheUnsavedMark) {
    Give({Row("One", "All 32", "N", "Y", "Other text")});

    EXPECT_TRUE(list_.SetSubmit(0, false)) << "a text that is neither becomes Update";
    EXPECT_EQ(list_.rows()[0].Submit, Submission::Update);
    EXPECT_FALSE(list_.SetSubmit(0, false));
    EXPECT_TRUE(list_.SetSubmit(0, true));
    EXPECT_EQ(list_.rows()[0].Submit, Submission::New);
    list_.SetCategory(0, 2, "Games");
    EXPECT_EQ(list_.rows()[0].Category2, "Games");
    EXPECT_EQ(list_.rows()[0].Category1, "N/A");
    list_.SetCategory(0, 1, "Arcade");
    EXPECT_EQ(list_.rows()[0].Category1, "Arcade");
    EXPECT_EQ(list_.rows()[0].Category2, "Games");
    EXPECT_FALSE(list_.changed());

    EXPECT_FALSE(list_.UnmarkWhere([](const SiteSelection& row) { return row.Site == "Other"; }));
    EXPECT_FALSE(list_.changed()) << "nothing unmarked";
    EXPECT_TRUE(list_.UnmarkWhere([](const SiteSelection& row) { return row.Site == "One"; }));
    EXPECT_EQ(Posts(), "N");
    EXPECT_TRUE(list_.changed());

    list_.Save("Tool");
    EXPECT_FALSE(list_.changed());
    EXPECT_TRUE(std::filesystem::exists(gwide_.DataDir() / "Tool_SITES.dat"));

    list_.MarkChanged();
    list_.Discard();
    EXPECT_FALSE(list_.changed());
    EXPECT_TRUE(list_.empty());
}

// Showing a row in the editor settles its Submit cell on one of the two radios; a choice from the grid's menu
// marks the choices changed, even where it changes nothing or is refused.
TEST_F(SiteSelectionListTest, TheEditorSettlesTheSubmitCellAndTheMenuMarksItsChoices) {
    struct Case {
        const char* stored;
        bool changed;
        const char* shown;
    };
    for (auto const& c :
         {Case{"New", false, "New"}, Case{"Update", false, "Update"}, Case{"update", true, "Update"},
          Case{"NEW", true, "Update"}, Case{"", true, "Update"}}) {
        Give({Row("One", "All 32", "N", "Y", c.stored)});
        EXPECT_EQ(list_.SettleSubmit(0), c.changed) << c.stored;
        EXPECT_EQ(CellText(list_.rows()[0], SiteColumn::Submit), c.shown) << c.stored;
        EXPECT_FALSE(list_.changed()) << c.stored;
        EXPECT_TRUE(calls_.empty()) << c.stored;
    }

    using From = SiteSelectionList::From;
    Give({Row("Open", "All 32", "N", "N"), Row("Sixteen", "All 16", "N", "N")});
    EXPECT_FALSE(list_.SetSubmit(0, true, From::Editor));
    EXPECT_FALSE(list_.changed());
    EXPECT_FALSE(list_.SetSubmit(0, true, From::Menu)) << "the row held New already";
    EXPECT_TRUE(list_.changed()) << "the menu marks the choices changed";

    Give({Row("Open", "All 32", "N", "N"), Row("Sixteen", "All 16", "N", "N")});
    ASSERT_TRUE(list_.SetPost(1, true, From::Menu).has_value());
    EXPECT_EQ(Posts(), "NN");
    EXPECT_TRUE(list_.changed()) << "refused, but the menu marks the choices changed";
    EXPECT_EQ(calls_, Lines{"counts"});
    list_.ClearChanged();
    ASSERT_TRUE(list_.SetPost(1, true, From::Editor).has_value());
    EXPECT_FALSE(list_.changed());
    EXPECT_FALSE(list_.SetPost(0, true, From::Menu).has_value());
    EXPECT_EQ(Posts(), "YN");
    EXPECT_EQ(list_.counts().total, 1);
}

// A label picked in the editor's list goes to the row's cell; an empty pick (a list without labels) leaves
// it. Neither marks the choices changed: the page does that for any pick.
TEST_F(SiteSelectionListTest, APickedCategoryGoesToItsCell) {
    SiteSelection row = Row("One", "All 32", "N", "Y");
    row.Category1 = row.Category2 = "NOT SET!";
    Give({row});
    EXPECT_FALSE(list_.ChooseCategory(0, 1, ""));
    EXPECT_EQ(list_.rows()[0].Category1, "NOT SET!");
    EXPECT_TRUE(list_.ChooseCategory(0, 2, "Games"));
    EXPECT_TRUE(list_.ChooseCategory(0, 1, "Arcade"));
    EXPECT_EQ(list_.rows()[0].Category1, "Arcade");
    EXPECT_EQ(list_.rows()[0].Category2, "Games");
    EXPECT_FALSE(list_.changed());
}

TEST_F(SiteSelectionListTest, EachBulkRuleAsksItsOwnQuestion) {
    struct Case {
        Bulk rule;
        const char* question;
    };
    for (auto const& c :
         {Case{Bulk::AllNew, "Sure you want to change all to \"New\"?"},
          Case{Bulk::AllUpdate, "Sure you want to change all to \"Update\"?"},
          Case{Bulk::AllPost, "Sure you want to change all to \"Post\"?"},
          Case{Bulk::AllNoPost, "Sure you want to change all to \"No Post\"?"},
          Case{Bulk::FtpOnly, "Are you sure you want to set all to No Post except FTP sites?"}}) {
        EXPECT_EQ(SiteSelectionList::Question(c.rule), c.question);
    }
}

// The label the editor shows chosen: the row's own where the list has it, none while the category is still
// to be chosen, otherwise the first (the row keeps a stored label the list no longer has).
TEST_F(SiteSelectionListTest, TheCategoryShownChosen) {
    WriteBytes(gwide_.CatDir() / "Listed Cat1.cat", "10\">Arcade\r\n12\">Puzzles\r\n12\">Puzzles\r\n");
    WriteBytes(gwide_.CatDir() / "Empty Cat1.cat", "");
    struct Case {
        const char* site;
        const char* cell;
        std::optional<std::size_t> chosen;
    };
    for (auto const& c :
         {Case{"Listed", "Arcade", 0}, Case{"Listed", "Puzzles", 1}, Case{"Listed", "NOT SET!", {}},
          Case{"Listed", "Retired", 0}, Case{"Listed", "puzzles", 0}, Case{"Empty", "Retired", {}},
          Case{"Empty", "NOT SET!", {}}, Case{"Missing", "Retired", {}}}) {
        SiteSelection row = Row(c.site, "All 32", "N", "Y");
        row.Category1 = c.cell;
        Give({row});
        EXPECT_EQ(list_.Choices(0, 1).chosen, c.chosen) << c.site << " " << c.cell;
    }
}

TEST_F(SiteSelectionListTest, CategoryChoices) {
    WriteBytes(gwide_.CatDir() / "Listed Cat1.cat", "10\">Arcade Games\r\n12\">Puzzles\r\nPlain\r\n");
    WriteBytes(gwide_.CatDir() / "Empty Cat1.cat", "");
    std::filesystem::create_directories(gwide_.CatDir() / "Broken Cat1.cat"); // there, but not a file
    auto with_list = [](std::string site) {
        SiteSelection row = Row(std::move(site), "All 32", "N", "Y");
        row.Category1 = "NOT SET!";
        return row;
    };
    SiteSelection unused = Row("Listed", "All 32", "N", "Y"); // the site's row uses no first list
    Give({with_list("Listed"), with_list("Missing"), with_list("Broken"), unused, with_list("Empty"),
          with_list("bad/name")});

    using Kind = CategoryChoices::Kind;
    struct Case {
        std::size_t row;
        Kind kind;
        Lines labels;
    };
    for (auto const& c : {Case{0, Kind::Labels, {"Arcade Games", "Puzzles", "Plain"}},
                          Case{1, Kind::NoFile, {}}, Case{2, Kind::Unreadable, {}},
                          Case{3, Kind::NotUsed, {}}, Case{4, Kind::Labels, {}}, Case{5, Kind::NoFile, {}}}) {
        CategoryChoices const choices = list_.Choices(c.row, 1);
        EXPECT_EQ(choices.kind, c.kind) << c.row;
        EXPECT_EQ(choices.labels, c.labels) << c.row;
    }
    EXPECT_EQ(list_.Choices(0, 2).kind, Kind::NotUsed) << "the second list is N/A";
}

TEST_F(SiteSelectionListTest, RowsTakenBackFromARunAreSavedAndCounted) {
    Give({Row("One", "All 32", "N", "Y"), Row("Two", "All 32", "N", "Y")});
    list_.MarkChanged();
    std::vector<SiteSelection> const& shown = list_.rows();

    std::vector<SiteSelection> during = list_.rows();
    during[0].LastPost = PostDate{"05.03.2026"};
    list_.Replace(during);
    EXPECT_EQ(calls_, Lines{"rows"}) << "while the run goes the totals stay those it started with";
    EXPECT_TRUE(list_.changed());

    calls_.clear();
    std::vector<SiteSelection> after = during;
    after[0].Post = after[1].Post = PostMark::PassedOver;
    after[1].Submit = Submission::Update;
    list_.TakeBack(after);
    EXPECT_EQ(list_.rows(), after);
    EXPECT_EQ(&list_.rows(), &shown) << "a grid over the rows keeps reading the same vector";
    EXPECT_FALSE(list_.changed()) << "the run wrote the rows as it went";
    EXPECT_EQ(list_.counts(), PostCounts{});
    EXPECT_EQ(calls_, (Lines{"counts", "rows"}));
}

TEST_F(SiteSelectionListTest, SitesLeftOutOfARunAreNotCountedButKeepTheirMarks) {
    Give({Row("One", "All 32", "N", "Y"), Row("Two", "All 32", "Y", "Y"), Row("Old", "All 16", "N", "Y")});
    list_.CountLeavingOut({"Two", "Nowhere"});
    EXPECT_EQ(list_.counts().total, 1);
    EXPECT_EQ(list_.counts().ftp, 0);
    EXPECT_EQ(Posts(), "YYY");
    EXPECT_TRUE(calls_.empty()) << "the verification shows these totals itself";
}

} // namespace
} // namespace postrix
