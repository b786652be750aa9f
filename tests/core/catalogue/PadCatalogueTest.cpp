#include "core/catalogue/PadCatalogue.h"
#include "core/catalogue/RecordFiles.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace postrix {
namespace {

using test::TempDir;
using Lines = std::vector<std::string>;

// Builds a complete file in which only the two names vary. The names go in unescaped, so they must
// not hold markup. The short description carries a bare "&", so an import of this text also goes
// through a repair.
std::string PadFile(const std::string& program_name, const std::string& company = "Acme Tools") {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<XML_DIZ_INFO>
  <MASTER_PAD_VERSION_INFO><MASTER_PAD_VERSION>3.11</MASTER_PAD_VERSION></MASTER_PAD_VERSION_INFO>
  <Company_Info>
    <Company_Name>)" +
           company + R"(</Company_Name>
    <Address_1>12 Main St.</Address_1>
    <City_Town>Springfield</City_Town>
    <Company_WebSite_URL>http://acme.example.com</Company_WebSite_URL>
    <Contact_Info><Contact_First_Name>Ann</Contact_First_Name><Contact_Last_Name>Lee</Contact_Last_Name>
      <Contact_Email>ann@acme.example.com</Contact_Email></Contact_Info>
  </Company_Info>
  <Program_Info>
    <Program_Name>)" +
           program_name + R"(</Program_Name>
    <Program_Version>2.1</Program_Version>
    <Program_Release_Year>2024</Program_Release_Year>
    <Program_Type>Shareware</Program_Type>
    <Program_Cost_Dollars>19.95</Program_Cost_Dollars>
    <Program_OS_Support>Win7 x64,Linux</Program_OS_Support>
    <File_Info><File_Size_Bytes>1048576</File_Size_Bytes></File_Info>
  </Program_Info>
  <Program_Descriptions><English><Char_Desc_45>Packs files & more</Char_Desc_45></English></Program_Descriptions>
  <Web_Info><Application_URLs><Application_XML_File_URL>http://acme.example.com/pad.xml</Application_XML_File_URL>
  </Application_URLs></Web_Info>
</XML_DIZ_INFO>
)";
}

class PadCatalogue : public testing::Test {
protected:
    void SetUp() override { gwide_.CreateDirectories(); }

    // For bytes that are expected to be usable. It checks with EXPECT_TRUE because gtest's ASSERT
    // macros cannot be used in a function that returns a value; after a failure the test goes on
    // with a default plan.
    PadImportPlan Plan(const std::string& bytes, std::string_view app_name = {}) {
        PadPlanResult result = PlanPadImport(gwide_, bytes, app_name, apps_, companies_);
        EXPECT_TRUE(result.plan) << result.error;
        return result.plan.value_or(PadImportPlan{});
    }
    // Reads the list back from disk, so a test can tell what was saved from what is only in apps_.
    std::vector<std::string> StoredApps() const {
        std::vector<std::string> list;
        gwide_.LoadAppList(list);
        return list;
    }

    // Must be declared before gwide_: members are initialised in declaration order, and gwide_ is
    // built from this path.
    TempDir root_;
    TGWide gwide_{root_.path()};
    std::vector<std::string> apps_;
    std::vector<std::string> companies_;
};

// A new application and company: both records written and listed, and what the files now hold exports
// and imports back to the same records.
TEST_F(PadCatalogue, ImportCreatesBothRecordsAndRoundTripsThroughTheFiles) {
    PadImportPlan const plan = Plan(PadFile("Acme Zipper"));
    EXPECT_FALSE(plan.updatesExisting());
    // The raw "&" was mended and said so.
    ASSERT_FALSE(plan.repairs.empty());
    EXPECT_EQ(DescribePadImport(plan).front().rfind("Repaired: ", 0), 0u);

    // Changes the lists passed in as well as the files, so apps_ and the stored list are checked
    // separately.
    ApplyPadImport(gwide_, plan, apps_, companies_);
    EXPECT_EQ(apps_, Lines{"Acme Zipper"});
    EXPECT_EQ(StoredApps(), Lines{"Acme Zipper"});
    EXPECT_EQ(LoadCompanyList(gwide_), Lines{"Acme Tools"});

    AppRecord const app = ReadAppRecord(gwide_, "Acme Zipper");
    EXPECT_EQ(app.company, "Acme Tools");
    EXPECT_EQ(app.version, "2.1");
    EXPECT_EQ(app.padurl, "http://acme.example.com/pad.xml");
    EXPECT_EQ(app.shortdesc, "Packs files & more");
    auto const company = ReadCompanyRecord(gwide_, "Acme Tools");
    ASSERT_TRUE(company);
    EXPECT_EQ(company->record.conname, "Ann Lee");
    EXPECT_EQ(company->record.conaddr, "12 Main St.");

    auto const stored = StoredPadRecords(gwide_, "Acme Zipper");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->companyName, "Acme Tools");
    EXPECT_EQ(stored->app, plan.import.records.app);
    EXPECT_EQ(stored->company, plan.import.records.company);

    // Both names are found this time because the import above added them to apps_ and companies_.
    // Equality with the stored records then shows that nothing they hold is lost on the way out
    // and back.
    PadImportPlan const again = Plan(RecordsToPad(*stored));
    EXPECT_TRUE(again.appExists);
    EXPECT_TRUE(again.companyExists);
    EXPECT_EQ(again.import.records, *stored);
}

// Updating: fields the file does not fill keep their stored values, a company listed in another case
// keeps the list's spelling, and no name is listed twice.
TEST_F(PadCatalogue, ImportOverStoredRecordsKeepsWhatTheFileDoesNotFill) {
    AppRecord app;
    app.company = "ACME TOOLS";
    app.char8name = "zipper";
    app.localpath = "/home/ann/zipper.zip";
    app.version = "1.0";
    app.NotesToReviewer = {"Reg code on request."};
    WriteAppRecord(gwide_, "Acme Zipper", app);
    CompanyRecord company;
    // The file fills no BHSID but does give a city, so the first must survive the import and the
    // second must change to Springfield.
    company.BHSID = "BHS-7";
    company.concity = "Shelbyville";
    WriteCompanyRecord(gwide_, "ACME TOOLS", company);
    // "Other" has no record and is not in the file; it shows that the import leaves the rest of
    // the list and its order alone.
    apps_ = {"Other", "Acme Zipper"};
    companies_ = {"ACME TOOLS"};

    PadImportPlan const plan = Plan(PadFile("Acme Zipper", "Acme Tools"));
    EXPECT_TRUE(plan.appExists);
    EXPECT_TRUE(plan.companyExists);
    EXPECT_EQ(plan.import.records.companyName, "ACME TOOLS");
    ApplyPadImport(gwide_, plan, apps_, companies_);

    EXPECT_EQ(apps_, (Lines{"Other", "Acme Zipper"}));
    EXPECT_EQ(companies_, Lines{"ACME TOOLS"});
    AppRecord const stored = ReadAppRecord(gwide_, "Acme Zipper");
    EXPECT_EQ(stored.version, "2.1");
    EXPECT_EQ(stored.char8name, "zipper");
    EXPECT_EQ(stored.localpath, "/home/ann/zipper.zip");
    EXPECT_EQ(stored.NotesToReviewer, Lines{"Reg code on request."});
    EXPECT_EQ(stored.company, "ACME TOOLS");
    auto const stored_company = ReadCompanyRecord(gwide_, "ACME TOOLS");
    ASSERT_TRUE(stored_company);
    EXPECT_EQ(stored_company->record.BHSID, "BHS-7");
    EXPECT_EQ(stored_company->record.concity, "Springfield");
}

// A name given by the user wins over the file's, and the summary says so.
TEST_F(PadCatalogue, TheGivenNameWins) {
    PadImportPlan const plan = Plan(PadFile("Acme Zipper"), "Zipper Pro");
    EXPECT_EQ(plan.import.records.appName, "Zipper Pro");
    auto const line = std::find_if(plan.import.summary.begin(), plan.import.summary.end(),
                                   [](const PadImportLine& l) { return l.recordField == "AppName"; });
    ASSERT_NE(line, plan.import.summary.end());
    EXPECT_EQ(line->note, PadNote::Mapped);
    // The line keeps both names: value is what the file said, result is what goes into the record.
    // Because they differ the note is Mapped, not Imported.
    EXPECT_EQ(line->value, "Acme Zipper");
    EXPECT_EQ(line->result, "Zipper Pro");
}

// Nothing is planned, and nothing written, for a file that is not PAD or names nothing usable.
TEST_F(PadCatalogue, UnusableFilesAndNamesPlanNothing) {
    struct Case {
        std::string bytes;
        std::string app_name;
        std::string error_part;
        // Set when the application name is what stops the import, whether it came from the file or
        // the caller. A bad company name leaves it false.
        bool needs_name = false;
    };
    for (auto const& c : std::vector<Case>{
             {"<html><body>Not found</body></html>", "", "not a PAD file"},
             {"PK\x03\x04 binary", "", "not XML"},
             {PadFile(""), "", "names no program", true},
             {PadFile("../../etc/passwd"), "", "cannot be the name of an application", true},
             {PadFile("Fine"), "a/b", "cannot be the name of an application", true},
             {PadFile("Fine", "Bad/Company"), "", "cannot be the name of a company"},
         }) {
        // Calls the planner directly, since Plan() counts a missing plan as a failure.
        PadPlanResult const result = PlanPadImport(gwide_, c.bytes, c.app_name, apps_, companies_);
        EXPECT_FALSE(result.plan) << c.bytes;
        EXPECT_NE(result.error.find(c.error_part), std::string::npos) << result.error;
        EXPECT_EQ(result.needsName, c.needs_name) << result.error;
    }
    EXPECT_TRUE(StoredApps().empty());
    // is_empty throws for a path that does not exist, so this also needs the directory itself to
    // be there.
    EXPECT_TRUE(std::filesystem::is_empty(gwide_.CompaniesDir()));
}

// Records of older workspaces name the platform "Windows 95": export and a PAD file without an OS list both
// see today's name, as the App Info page does.
TEST_F(PadCatalogue, OlderPlatformNamesReadAsTodays) {
    AppRecord app;
    app.platforms = "Windows 95";
    WriteAppRecord(gwide_, "Old Tool", app);
    apps_ = {"Old Tool"};
    // StoredPadRecords is given only the workspace, so the name has to be in the list on disk, not
    // just in apps_.
    gwide_.SaveAppList(apps_);
    auto const stored = StoredPadRecords(gwide_, "Old Tool");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->app.platforms, "Windows 95/98");

    std::string pad = PadFile("Old Tool");
    // The erased length is taken from a second copy of the element's text, which has to match
    // PadFile() character for character. Without the element, the platform comes from the stored
    // record.
    pad.erase(pad.find("<Program_OS_Support>"),
              std::string("<Program_OS_Support>Win7 x64,Linux</Program_OS_Support>").size());
    EXPECT_EQ(Plan(pad).import.records.app.platforms, "Windows 95/98");
}

TEST_F(PadCatalogue, StoredRecordsOfAnUnlistedApplicationAreNone) {
    // The record is on disk but its name is not in the stored list, and the list decides.
    WriteAppRecord(gwide_, "Ghost", AppRecord{});
    EXPECT_FALSE(StoredPadRecords(gwide_, "Ghost"));
}

} // namespace
} // namespace postrix
