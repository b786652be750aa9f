// What stops a submission run before anything is sent, and which loaded sites the run passes over.
#include "core/submit/RunChecks.h"

#include "core/FileBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace postrix {
namespace {

// Runs the checks made ahead of a submission from tables of cases: the application record with the
// chosen app and company names, the rows of the site list, and one site definition against a
// platform and a status. The application cases start from a record that passes and break one
// thing, or two to show the order, so the message can be put down to that change. The row cases
// build their rows with Row and compare both the verdict and the row index. The tests share no
// state, and the file that has to exist lives in a temporary folder of its own test.
TEST(RunChecks, ApplicationChecksStopAtTheFirstThingMissing) {
    test::TempDir tmp;
    std::string const file = (tmp / "tool.zip").string();
    // The local path is checked against the disk, so the file must be there; these two bytes are
    // content enough for it to pass.
    test::WriteBytes(file, "PK");
    // Never created, so the path is well formed and still leads to no file.
    std::string const absent = (tmp / "absent.gif").string();
    std::string const folder = tmp.path().string();

    AppRecord ready;
    ready.char8name = "tool";
    ready.platforms = "Windows 95/98";
    ready.diststatus = "Author";
    ready.status = "Shareware";
    ready.localpath = file;
    // Guards the table below: if the unbroken record failed already, a case could report a message
    // that has nothing to do with its change. The attachment paths are not set here, so leaving
    // them out is accepted, unlike an empty localpath.
    ASSERT_EQ(CheckApplicationForRun(ready, "Tool", "Acme"), std::nullopt);

    struct Case {
        // Gets both names by reference besides the record, because the first two cases clear the
        // chosen app or company and leave the record alone.
        std::function<void(AppRecord&, std::string&, std::string&)> change;
        std::string message;
    };
    std::vector<Case> const cases{
        {[](AppRecord&, std::string& app, std::string&) { app.clear(); },
         "You have not selected an app to submit."},
        {[](AppRecord&, std::string&, std::string& company) { company.clear(); },
         "You have not selected a company name for the app to submit."},
        {[](AppRecord& a, std::string&, std::string&) { a.char8name.clear(); },
         "The 8 Character Filename for this app is blank."},
        {[](AppRecord& a, std::string&, std::string&) { a.platforms.clear(); },
         "You have not selected the platform for this application"},
        {[](AppRecord& a, std::string&, std::string&) { a.diststatus.clear(); },
         "You have not selected the distribution for this application"},
        {[](AppRecord& a, std::string&, std::string&) { a.status.clear(); },
         "You have not selected the status for this application"},
        {[](AppRecord& a, std::string&, std::string&) { a.localpath.clear(); },
         "You have selected an invalid local path for this application's file."},
        {[&](AppRecord& a, std::string&, std::string&) { a.localpath = folder; }, // a folder is no file
         "You have selected an invalid local path for this application's file."},
        {[&](AppRecord& a, std::string&, std::string&) { a.IcoFileEdit = absent; },
         "You have selected an invalid path for the Ico file."},
        {[&](AppRecord& a, std::string&, std::string&) { a.GifFileEdit = absent; },
         "You have selected an invalid path for the Gif file."},
        {[&](AppRecord& a, std::string&, std::string&) { a.ScreenShotEdit = absent; },
         "You have selected an invalid path for the Screen Shot file."},
        {[&](AppRecord& a, std::string&, std::string&) { a.OtherFileEdit = absent; },
         "You have selected an invalid path for the \"Other\" file."},
        // Two things missing: the first in the order of the checks is named.
        {[](AppRecord& a, std::string&, std::string&) {
             a.status.clear();
             a.char8name.clear();
         },
         "The 8 Character Filename for this app is blank."},
    };
    for (auto const& c : cases) {
        // Fresh copies for each case; a change that carried over would let an earlier check answer
        // for the later cases.
        AppRecord app = ready;
        std::string name = "Tool";
        std::string company = "Acme";
        c.change(app, name, company);
        EXPECT_EQ(CheckApplicationForRun(app, name, company), c.message);
    }
    // Attachments that exist pass.
    AppRecord with_files = ready;
    // One existing file serves for all four and passes although its name ends in .zip, so the
    // check asks for existence and not for a fitting extension.
    with_files.IcoFileEdit = with_files.GifFileEdit = with_files.ScreenShotEdit = with_files.OtherFileEdit =
        file;
    EXPECT_EQ(CheckApplicationForRun(with_files, "Tool", "Acme"), std::nullopt);
}

SiteSelection Row(std::string type, std::string cat1, std::string cat2, std::string post) {
    SiteSelection row;
    row.Site = "Site";
    row.Type = std::move(type);
    row.Category1 = std::move(cat1);
    row.Category2 = std::move(cat2);
    row.Post = PostCell::Read(post);
    return row;
}

TEST(RunChecks, RowsNeedCategoriesAndSomethingToPost) {
    using V = RowsCheck::Verdict;
    struct Case {
        const char* what;
        std::vector<SiteSelection> rows;
        V verdict;
        // Index of the offending row for CategoryNotSet and 0 for the other verdicts. It does not
        // point at the row to be posted: in the case where only the second row has Post set to Y,
        // the verdict is Ready and the index is still 0.
        std::size_t row;
    };
    // N/A passes as a category, NOT SET! is one still missing. In the second case row 0 has Post N
    // and is passed over, row 1 is to be posted and lacks Category2, which gives CategoryNotSet
    // with row 1.
    for (auto const& c : std::vector<Case>{
             {"ready", {Row("All 16-32", "Games", "N/A", "Y")}, V::Ready, 0},
             {"second category missing",
              {Row("All 32", "N/A", "N/A", "N"), Row("All 32", "Games", "NOT SET!", "Y")},
              V::CategoryNotSet,
              1},
             {"a row not to post may lack its category",
              {Row("All 32", "NOT SET!", "N/A", "N"), Row("All 32", "N/A", "N/A", "Y")},
              V::Ready,
              0},
             {"an incompatible row does not count",
              {Row("Free 32", "NOT SET!", "N/A", "Y")},
              V::NothingToPost,
              0},
             {"nothing to post", {Row("All 32", "N/A", "N/A", "N")}, V::NothingToPost, 0},
             {"no rows", {}, V::NothingToPost, 0},
         }) {
        // Platform and status stay the same for all cases, so compatibility hangs on the Type text
        // alone: the All rows fit Shareware on Windows 95/98, the Free 32 row does not and is
        // skipped before its missing category can count.
        RowsCheck const check = CheckRowsForRun(c.rows, "Windows 95/98", "Shareware");
        EXPECT_EQ(check.verdict, c.verdict) << c.what;
        EXPECT_EQ(check.row, c.row) << c.what;
    }
    // The text follows from the verdict alone; no rows are needed to ask for it.
    EXPECT_EQ(RowsCheck{RowsCheck::Verdict::NothingToPost}.message(),
              "You do not have any sites set to post!");
    EXPECT_EQ(RowsCheck{RowsCheck::Verdict::CategoryNotSet}.message(),
              "You have a site set to post against that needs a category set. Please set before posting!");
    EXPECT_EQ(RowsCheck{}.message(), "");
}

TEST(RunChecks, SiteCompatibility) {
    struct Case {
        const char* name;
        // In the cases below type 1 takes Freeware and Public Domain but not Shareware, while type
        // 2 takes Shareware. System 1 accepts Windows NT and refuses Windows 3.1, system 2 does
        // the reverse, and system 3 accepts either.
        int type, system;
        const char* platform;
        const char* status;
        bool compatible;
    };
    // The site name counts as well. Simtel refuses plain Windows NT, yet accepts the platform text
    // that names 95/98 and NT together; Simtel 16bit, with the same type and system, accepts plain
    // Windows NT, so the rule must not be widened to names that merely begin with Simtel.
    for (auto const& c : std::vector<Case>{
             {"Any", 2, 3, "Windows 3.1", "Shareware", true},
             {"Any", 2, 1, "Windows 3.1", "Shareware", false},
             {"Any", 2, 1, "Windows NT", "Shareware", true},
             {"Any", 2, 2, "Windows NT", "Shareware", false},
             {"Any", 2, 2, "Windows 3.1", "Shareware", true},
             {"Any", 1, 3, "Windows NT", "Shareware", false},
             {"Any", 1, 3, "Windows NT", "Freeware", true},
             {"Any", 1, 3, "Windows NT", "Public Domain", true},
             {"Simtel", 2, 3, "Windows NT", "Shareware", false},
             {"Simtel", 2, 3, "Windows 95/98 and NT", "Shareware", true},
             {"Simtel 16bit", 2, 3, "Windows NT", "Shareware", true},
         }) {
        SiteDefinition site;
        site.name = c.name;
        site.SITE_TYPE = c.type;
        site.SITE_SYSTEM = c.system;
        // The cases carry no label, so their values are printed to show which one failed.
        EXPECT_EQ(IsSiteCompatible(site, c.platform, c.status), c.compatible)
            << c.name << " " << c.type << "/" << c.system << " " << c.platform << " " << c.status;
    }
}

} // namespace
} // namespace postrix
