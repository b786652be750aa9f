#include "core/scripts/ScriptCheck.h"
#include "core/workspace/LineFile.h"

#include "core/FileBytes.h"
#include "core/scripts/ScriptFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace postrix {
namespace {

using test::ReadBytes;
using test::WriteBytes;
namespace fs = std::filesystem;

class ScriptCheck : public test::ScriptTest {
protected:
    fs::path Script(const std::string& site, ScriptKind kind) const {
        return *engine_.ScriptFile(site, kind);
    }
    fs::path WriteScript(const std::string& site, ScriptKind kind, std::string_view bytes) const {
        fs::path const path = Script(site, kind);
        WriteBytes(path, bytes);
        return path;
    }
    // "site|error text|file name" for each problem, in the order the checker lists them.
    std::vector<std::string> Problems() {
        std::vector<std::string> listed;
        for (auto const& p : CheckAllScripts(engine_)) {
            listed.push_back(p.site + "|" + p.error_text + "|" + p.file.filename().string());
        }
        return listed;
    }
};

TEST_F(ScriptCheck, ListsEveryFailingScriptBySiteAndKind) {
    engine_.lists.SiteList = {"Alpha Files", "Beta Downloads", "Gamma Shareware"};
    // Alpha: all five scripts, three fail; Beta: no script files at all; Gamma: one failing script.
    WriteScript("Alpha Files", ScriptKind::HTTP_NEW, "name=%APPNAME%&ver=%APPVERSION%\r\n");
    WriteScript("Alpha Files", ScriptKind::HTTP_UPDATE, "name=%APPNAME%&rate=100%\r\n");
    WriteScript("Alpha Files", ScriptKind::FTP_NEW, "%FBBSDESC%\r\n");
    WriteScript("Alpha Files", ScriptKind::EMAIL_NEW, "Dear %SITENAME%,\r\n%AppName%\r\n");
    // A file's last line ends with a line break once loaded, so a sign ending the file is unclosed.
    WriteScript("Alpha Files", ScriptKind::EMAIL_UPDATE, "Rate%");
    WriteScript("Gamma Shareware", ScriptKind::EMAIL_UPDATE, "%APPNAME% %bad% %worse%\r\n");
    // Not listed, so not checked.
    WriteScript("Delta", ScriptKind::HTTP_NEW, "%bad%");

    EXPECT_EQ(Problems(), (std::vector<std::string>{
                              "Alpha Files||Alpha Files HTTP_UPDATE.scp",
                              "Alpha Files|AppName|Alpha Files EMAIL_NEW.scp",
                              "Alpha Files||Alpha Files EMAIL_UPDATE.scp",
                              "Gamma Shareware|bad|Gamma Shareware EMAIL_UPDATE.scp",
                          }));
}

TEST_F(ScriptCheck, SiteWithoutScriptFilesAddsNothing) {
    engine_.lists.SiteList = {"Empty Site"};
    EXPECT_TRUE(CheckAllScripts(engine_).empty());
    engine_.lists.SiteList.clear();
    EXPECT_TRUE(CheckAllScripts(engine_).empty());
}

TEST_F(ScriptCheck, EntryTextAndTestScriptText) {
    engine_.lists.SiteList = {"Alpha Files"};
    fs::path const path = WriteScript("Alpha Files", ScriptKind::FTP_NEW, "%nope%");
    auto const problems = CheckAllScripts(engine_);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].file, path);
    EXPECT_EQ(problems[0].ListEntry(), "Alpha Files\xC2\xB1"
                                       "Error! -> [nope]\xC2\xB1" +
                                           path.string());

    EXPECT_EQ(ScriptErrorText("nope"), "Script Error! -> [nope]");
    EXPECT_EQ(ScriptErrorText(""), "Script Error! -> []");
    EXPECT_EQ(ScriptErrorText("%UNKNOWN%"), "Script Error! -> [%UNKNOWN%]");
}

// Each site's scripts are judged by that site's own category lists, read as Test mode reads them (the
// first line, whatever the flag and the run's row), so the answer does not depend on the site the Site
// Builder shows, and that site stays as it was.
TEST_F(ScriptCheck, CategoriesAreEachSitesOwn) {
    engine_.lists.SiteList = {"Alpha Files", "Beta Downloads"};
    for (auto const* site : {"Alpha Files", "Beta Downloads"}) {
        WriteScript(site, ScriptKind::HTTP_NEW, "cat=%SITECAT1%\r\n");
        WriteScript(site, ScriptKind::EMAIL_NEW, "%SITECAT2%\r\n");
    }
    // Alpha has a primary list only, Beta a secondary one only; neither settings file says it uses one.
    WriteBytes(*engine_.CategoryFile("Alpha Files", 1), "10\">Games\r\n");
    WriteBytes(*engine_.CategoryFile("Beta Downloads", 2), "Kids\r\n");
    row_ = std::nullopt;
    std::vector<std::string> const expected = {"Alpha Files|%UNKNOWN%|Alpha Files EMAIL_NEW.scp",
                                               "Beta Downloads|%UNKNOWN%|Beta Downloads HTTP_NEW.scp"};

    SiteDefinition none = engine_.site;
    none.name.clear();
    none.Categories1.clear();
    none.Categories2.clear();
    SiteDefinition beta = engine_.site;
    beta.name = "Beta Downloads";
    beta.Categories2 = {"Kids"};
    beta.Categories1.clear();
    // Whatever is current: a site with both lists, no site at all, one of the checked sites.
    for (SiteDefinition const& current : {engine_.site, none, beta}) {
        engine_.site = current;
        EXPECT_EQ(Problems(), expected) << current.name;
        EXPECT_EQ(engine_.site, current);
    }
}

} // namespace
} // namespace postrix
