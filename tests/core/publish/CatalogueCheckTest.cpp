#include "core/publish/Catalogues.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <fstream>

namespace postrix {
namespace {

using test::TempDir;

class CatalogueCheck : public ::testing::Test {
protected:
    CatalogueCheck() {
        std::ofstream(dir_ / "ziptool-2.1.0-setup.exe", std::ios::binary) << "MZ installer bytes";
        records_.appName = "Zip Tool";
        records_.companyName = "Acme Software";
        records_.company.pubpage = "https://acme.example/";
        AppRecord& a = records_.app;
        a.char8name = "ZIPTOOL";
        a.version = "2.1.0";
        a.shortdesc = "Packs files into small archives";
        a.longdesc = {"Zip Tool packs files into archives.", "Fast and safe."};
        a.appurl = "https://acme.example/ziptool/";
        a.dl1_32 = "https://acme.example/dl/ziptool-2.1.0-setup.exe";
        a.localpath = (dir_ / "ziptool-2.1.0-setup.exe").string();
        a.license = "MIT";
        a.licenseurl = "https://acme.example/license";
        a.installertype = "nullsoft";
        a.arch = "x64";
        a.tags = "zip, archive";
    }

    std::vector<std::string> Findings(Catalogue catalogue, const PadRecords& records) const {
        std::vector<std::string> out;
        for (const CatalogueFinding& finding : CheckCatalogue(catalogue, ReadPublishInput(records))) {
            out.push_back(finding.Text());
        }
        return out;
    }

    TempDir dir_;
    PadRecords records_;
};

constexpr std::array kAll = {Catalogue::Winget, Catalogue::Chocolatey, Catalogue::Scoop};

TEST_F(CatalogueCheck, CompleteRecordsPassEveryCatalogue) {
    for (Catalogue catalogue : kAll) {
        EXPECT_EQ(Findings(catalogue, records_), std::vector<std::string>{}) << CatalogueName(catalogue);
    }
}

// One field changed from the complete records: the one finding it gives, or none when the value is one the
// catalogue takes.
TEST_F(CatalogueCheck, EachRuleAcceptsAndRefusesItsValues) {
    using W = std::string AppRecord::*;
    struct Case {
        Catalogue catalogue;
        W field;
        std::string value;
        std::string finding; // empty: accepted
    };
    Catalogue const winget = Catalogue::Winget, choco = Catalogue::Chocolatey, scoop = Catalogue::Scoop;
    std::vector<Case> const cases = {
        {winget, &AppRecord::license, "", "Catalogues > Licence is empty: winget requires one"},
        {scoop, &AppRecord::license, "", "Catalogues > Licence is empty: Scoop requires one"},
        {choco, &AppRecord::license, "", ""},
        {winget, &AppRecord::license, "Freeware",
         "Catalogues > Licence is \"Freeware\": winget requires a licence (an SPDX identifier such as MIT, "
         "or the "
         "licence's name) of 3 to 512 characters, not a distribution status"},
        {winget, &AppRecord::license, "Proprietary", ""},
        {winget, &AppRecord::license, "GP",
         "Catalogues > Licence is \"GP\": winget requires a licence (an SPDX "
         "identifier such as MIT, or the licence's name) of 3 to 512 characters, "
         "not a distribution status"},
        {winget, &AppRecord::packageid, "Acme",
         "Catalogues > Package ID is \"Acme\": winget requires 2 to 8 parts "
         "of 1 to 32 characters joined by dots, without spaces or \\ / : * ? "
         "\" < > |"},
        {winget, &AppRecord::packageid, "Acme.Zip.Tool", ""},
        {winget, &AppRecord::packageid, "Acme Soft.Zip",
         "Catalogues > Package ID is \"Acme Soft.Zip\": winget "
         "requires 2 to 8 parts of 1 to 32 characters joined by dots, "
         "without spaces or \\ / : * ? \" < > |"},
        {winget, &AppRecord::packageid, "A.B.C.D.E.F.G.H.I",
         "Catalogues > Package ID is \"A.B.C.D.E.F.G.H.I\": "
         "winget requires 2 to 8 parts of 1 to 32 characters "
         "joined by dots, without spaces or \\ / : * ? \" < > |"},
        {winget, &AppRecord::packageid, "Acme..Zip",
         "Catalogues > Package ID is \"Acme..Zip\": winget requires 2 "
         "to 8 parts of 1 to 32 characters joined by dots, without "
         "spaces or \\ / : * ? \" < > |"},
        {winget, &AppRecord::packageid, std::string(32, 'a') + ".b", ""},
        {winget, &AppRecord::packageid, "../x.y",
         "Catalogues > Package ID is \"../x.y\": winget requires 2 to 8 "
         "parts of 1 to 32 characters joined by dots, without spaces or \\ "
         "/ : * ? \" < > |"},
        {choco, &AppRecord::packageid, "zip.tool-pro_2", ""},
        {choco, &AppRecord::packageid, "zip tool",
         "Catalogues > Package ID is \"zip tool\": Chocolatey requires "
         "at most 100 letters, digits and _, joined by . - or _ (no "
         "spaces)"},
        {choco, &AppRecord::packageid, ".zip",
         "Catalogues > Package ID is \".zip\": Chocolatey requires at most "
         "100 letters, digits and _, joined by . - or _ (no spaces)"},
        {choco, &AppRecord::packageid, "zip--tool",
         "Catalogues > Package ID is \"zip--tool\": Chocolatey requires "
         "at most 100 letters, digits and _, joined by . - or _ (no "
         "spaces)"},
        {scoop, &AppRecord::packageid, "zip/tool",
         "Catalogues > Package ID is \"zip/tool\": Scoop requires an app "
         "name of letters, digits and . - _"},
        {winget, &AppRecord::version, "2.1/beta",
         "General > Version is \"2.1/beta\": winget requires 1 to 128 "
         "characters without \\ / : * ? \" < > | or line breaks"},
        {winget, &AppRecord::version, "2.1 beta", ""},
        {choco, &AppRecord::version, "2.1 beta",
         "General > Version is \"2.1 beta\": Chocolatey requires 1 to 4 "
         "numbers joined by dots, then an optional -label (letters, digits, "
         ". and -)"},
        {choco, &AppRecord::version, "1.2.3-beta1", ""},
        {choco, &AppRecord::version, "1.2.3.4.5",
         "General > Version is \"1.2.3.4.5\": Chocolatey requires 1 to 4 "
         "numbers joined by dots, then an optional -label (letters, "
         "digits, . and -)"},
        {choco, &AppRecord::version, "v2",
         "General > Version is \"v2\": Chocolatey requires 1 to 4 numbers joined "
         "by dots, then an optional -label (letters, digits, . and -)"},
        {scoop, &AppRecord::version, "2.1+build_7", ""},
        {scoop, &AppRecord::version, "2.1 beta",
         "General > Version is \"2.1 beta\": Scoop requires a version of "
         "letters, digits and . - + _"},
        {winget, &AppRecord::version, "", "General > Version is empty: winget requires one"},
        {scoop, &AppRecord::version, "", "General > Version is empty: Scoop requires one"},
        {choco, &AppRecord::version, "", "General > Version is empty: Chocolatey requires one"},
        {winget, &AppRecord::arch, "", "Catalogues > Architecture is empty: winget requires one"},
        {scoop, &AppRecord::arch, "", "Catalogues > Architecture is empty: Scoop requires one"},
        {winget, &AppRecord::installertype, "", "Catalogues > Installer Type is empty: winget requires one"},
        {scoop, &AppRecord::dl1_32, "", "Locations > 32 Bit Download URL #1 is empty: Scoop requires one"},
        {scoop, &AppRecord::appurl, "", "Locations > Application Info URL is empty: Scoop requires one"},
        {winget, &AppRecord::installertype, "msix", ""},
        {choco, &AppRecord::installertype, "msix",
         "Catalogues > Installer Type is \"msix\": Chocolatey requires "
         "one of exe, msi, inno, nullsoft, wix, burn, zip, portable"},
        {scoop, &AppRecord::installertype, "setup",
         "Catalogues > Installer Type is \"setup\": Scoop requires one "
         "of exe, msi, msix, inno, nullsoft, wix, burn, zip, portable"},
        {winget, &AppRecord::arch, "amd64",
         "Catalogues > Architecture is \"amd64\": winget requires one of x86, "
         "x64, arm64, neutral"},
        {choco, &AppRecord::arch, "", ""},
        {scoop, &AppRecord::arch, "neutral", ""},
        {winget, &AppRecord::dl1_32, "ftp://acme.example/z.exe",
         "Locations > 32 Bit Download URL #1 is \"ftp://acme.example/z.exe\": winget requires an address "
         "starting "
         "http:// or https://, at most 2048 characters, without spaces"},
        {choco, &AppRecord::dl1_32, "ftp://acme.example/z.exe", ""},
        {scoop, &AppRecord::dl1_32, "HTTPS://acme.example/z.exe", ""},
        {scoop, &AppRecord::dl1_32, "https://acme.example/my tool.exe",
         "Locations > 32 Bit Download URL #1 is \"https://acme.example/my tool.exe\": Scoop requires an "
         "address "
         "starting http://, https:// or ftp://, at most 2048 characters, without spaces"},
        {choco, &AppRecord::dl1_32, "",
         "Locations > 32 Bit Download URL #1 is empty: Chocolatey requires one"},
        {winget, &AppRecord::licenseurl, "acme.example/license",
         "Catalogues > Licence URL is \"acme.example/license\": winget requires an address starting http:// "
         "or "
         "https://, at most 2048 characters, without spaces"},
        {winget, &AppRecord::releasenotesurl, "https://acme.example/changes", ""},
        {winget, &AppRecord::shortdesc, "Packs\nfiles",
         "Description > Short Description is \"Packs files\": "
         "winget requires one line of 3 to 256 characters"},
        {winget, &AppRecord::shortdesc, "ab",
         "Description > Short Description is \"ab\": winget requires one line "
         "of 3 to 256 characters"},
        {winget, &AppRecord::tags, "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p", ""},
        {winget, &AppRecord::tags, "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q",
         "Catalogues > Tags is \"a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q\": winget requires at most 16 tags, "
         "separated "
         "by commas, of at most 40 characters each"},
        {winget, &AppRecord::tags, "zip, " + std::string(41, 't'),
         "Catalogues > Tags is \"zip, " + std::string(41, 't') +
             "\": winget requires at most 16 tags, separated by "
             "commas, of at most 40 characters each"},
        {choco, &AppRecord::appurl, "", "Locations > Application Info URL is empty: Chocolatey requires one"},
        {winget, &AppRecord::appurl, "", ""},
        {winget, &AppRecord::installertype, "exe",
         "Catalogues > Silent Arguments is empty: winget requires one for an exe installer"},
        {choco, &AppRecord::installertype, "inno", ""},
        {choco, &AppRecord::silentargs, "/S\n/D=C:\\x",
         "Catalogues > Silent Arguments is \"/S /D=C:\\x\": "
         "Chocolatey requires one line of 1 to 512 characters"},
        {winget, &AppRecord::localpath, "",
         "Locations > Full Local Path to File Archive is empty: winget requires "
         "the file's SHA-256"},
        {scoop, &AppRecord::localpath, "/nonexistent/setup.exe",
         "Locations > Full Local Path to File Archive names a file that cannot be read: Scoop requires the "
         "file's "
         "SHA-256"},
    };
    for (const Case& c : cases) {
        PadRecords records = records_;
        records.app.*c.field = c.value;
        std::vector<std::string> const expected =
            c.finding.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.finding};
        EXPECT_EQ(Findings(c.catalogue, records), expected) << CatalogueName(c.catalogue) << " " << c.value;
    }
}

TEST_F(CatalogueCheck, NamesComeFromTheCompanyAndApplicationWhenNoIdIsGiven) {
    PadRecords records = records_;
    records.companyName = "";
    EXPECT_EQ(Findings(Catalogue::Winget, records),
              (std::vector<std::string>{"Catalogues > Package ID is \"ZipTool\": winget requires 2 to 8 "
                                        "parts of 1 to 32 characters joined "
                                        "by dots, without spaces or \\ / : * ? \" < > |",
                                        "Company Information > Company Name is empty: winget requires one"}));
    records.companyName = "A";
    EXPECT_EQ(
        Findings(Catalogue::Winget, records),
        std::vector<std::string>{"Company Information > Company Name is \"A\": winget requires one line of 2 "
                                 "to 256 characters"});
}

// The program a zip runs is the one named as the application, else the only one.
TEST_F(CatalogueCheck, AZipNeedsOneProgramToRun) {
    auto zipWith = [&](std::vector<std::string> const& names) {
        std::filesystem::path const file = dir_ / "tool.zip";
        std::filesystem::remove(file);
        int error = 0;
        zip_t* zip = zip_open(file.c_str(), ZIP_CREATE, &error);
        for (const std::string& name : names) {
            zip_source_t* source = zip_source_buffer(zip, "MZ", 2, 0);
            zip_file_add(zip, name.c_str(), source, 0);
        }
        zip_close(zip);
        PadRecords records = records_;
        records.app.installertype = "zip";
        records.app.localpath = file.string();
        return records;
    };
    std::string const none = "Locations > Full Local Path to File Archive is a zip without one program to "
                             "run (a single .exe, or one "
                             "named as the application's 8-character name): winget requires it";
    struct Case {
        std::vector<std::string> members;
        std::string finding;
    };
    for (const Case& c : std::vector<Case>{{{"bin/tool.exe", "readme.txt"}, ""},
                                           {{"helper.exe", "ZipTool.EXE"}, ""},
                                           {{"helper.exe", "ziptool/ziptool.exe"}, ""},
                                           {{"a.exe", "b.exe"}, none},
                                           {{"readme.txt"}, none}}) {
        std::vector<std::string> const expected =
            c.finding.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.finding};
        EXPECT_EQ(Findings(Catalogue::Winget, zipWith(c.members)), expected) << c.members.front();
        EXPECT_EQ(Findings(Catalogue::Chocolatey, zipWith(c.members)), std::vector<std::string>{})
            << "Chocolatey unpacks the zip and finds the programs itself";
    }
}

} // namespace
} // namespace postrix
