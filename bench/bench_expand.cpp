// Template expansion and the Engine Checker. A 1 MB script expanded against a plain copy of the same bytes,
// with a variable every 100 bytes and at the density of the shipped scripts (one every 24 bytes): what the
// scanning and the value lookups cost per byte. The
// checker's pass over a library of 2,000 sites with five scripts each against reading the same files'
// bytes: what loading and expanding every script costs on top of the file system.
#include "SiteLibraryFixture.h"

#include "core/scripts/Expansion.h"
#include "core/scripts/ScriptCheck.h"
#include "core/sites/SiteLibrary.h"
#include "core/workspace/GlobalWide.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using postrix::ExpansionMode;
using postrix::ScriptKind;

constexpr std::size_t kScriptBytes = 1 << 20;
constexpr std::size_t kSparse = 100; // bytes per variable in the sparse script
constexpr std::size_t kDense = 24;   // the shipped scripts' density: a variable every 24 bytes or so
constexpr int kSites = bench::kLibrarySites;
constexpr int kFailingEvery = 50; // one site in fifty has a script with a misspelt variable

// The variables real scripts use most, plain copies and translated, sized and category values alike.
constexpr std::array<std::string_view, 12> kVariablesUsed = {
    "%APPNAME%",  "%APPVERSION%", "%COMPNAME%",  "%CONTEMAIL%", "%APPSIZE32%",    "%APPPLAT%",
    "%SITECAT1%", "%APP32DL1%",   "%APPSTATUS%", "%SITENAME%",  "%APPSHORTDESC%", "%APPURL%"};

// Form-data text in chunks of `chunk` bytes, each ending in one variable.
std::string LargeScript(std::size_t chunk) {
    static constexpr std::string_view kFiller = "field=value&another_field=some+longer+value&more=data&x=1&y="
                                                "2&z=3&padding=abcdefghijklmnopqrstuvwxyz";
    std::string text;
    text.reserve(kScriptBytes);
    for (std::size_t i = 0; text.size() + chunk <= kScriptBytes; ++i) {
        std::string_view const variable = kVariablesUsed[i % kVariablesUsed.size()];
        text.append(kFiller.substr(0, chunk - variable.size() - 1));
        text += '=';
        text.append(variable);
    }
    text.append(kScriptBytes - text.size(), 'z');
    return text;
}

postrix::AppRecord SampleApp() {
    postrix::AppRecord a;
    a.char8name = "MYTOOL";
    a.version = "2.0";
    a.platforms = "Windows 95/98";
    a.status = "Shareware";
    a.bytesize32 = "1536000";
    a.dl1_32 = "http://dl.harborlight.example/mytool20.zip";
    a.appurl = "http://www.harborlight.example/mytool/";
    a.shortdesc = "Batch renamer for photo folders";
    a.longdesc = {"Renames whole folders of photos.", "Undo included."};
    return a;
}

postrix::CompanyRecord SampleCompany() {
    postrix::CompanyRecord c;
    c.conname = "Dana Reyes";
    c.conmail = "dana@harborlight.example";
    c.pubpage = "http://www.harborlight.example/";
    return c;
}

std::string SiteName(int i) {
    static constexpr std::array<const char*, 5> kFirst = {"Archive", "bit", "Download", "File", "Shareware"};
    return std::string(kFirst[static_cast<std::size_t>(i) % kFirst.size()]) + " Site " + std::to_string(i);
}

std::string ScriptText(ScriptKind kind, bool failing) {
    switch (kind) {
    case ScriptKind::HTTP_NEW:
        return "name=%APPNAME%&version=%APPVERSION%&company=%COMPNAME%&homepage=%COMPURL%&contact=%CONTNAME%"
               "&email=%CONTEMAIL%&category=%SITECAT1%&platform=%APPPLAT%&license=%APPSTATUS%"
               "&size=%APPSIZE32%&download=%APP32DL1%&short=%APPSHORTDESC%&long=%APPLONGDESC%\r\n";
    case ScriptKind::HTTP_UPDATE:
        return "action=update&name=%APPNAME%&version=%APPVERSION%&email=%CONTEMAIL%&download=%APP32DL1%"
               "&size=%APPSIZE32%&changes=%APPNOTES%\r\n";
    case ScriptKind::FTP_NEW:
        return "%FBBSDESC%\r\n\r\nUploaded by %CONTNAME% <%CONTEMAIL%> on %CURDATE_YEAR%-%CURDATE_MONTH%-"
               "%CURDATE_DAY%\r\n";
    default: {
        std::string text = "Dear %SITENAME% editors,\r\n\r\nPlease consider %APPNAME% %APPVERSION%.\r\n\r\n";
        for (const char* field :
             {"Category:     %SITECAT1%", "Platform:     %APPPLAT%", "Distribution: %APPSTATUS%",
              "Price:        %APPPRICE%", "File size:    %APPSIZE32%", "Requirements: %APPREQ%",
              "Download:     %APP32DL1%", "Information:  %APPURL%", "", "%APPSHORTDESC%", "", "%APPLONGDESC%",
              "", "Company:      %COMPNAME%", "Contact:      %CONTNAME% <%CONTEMAIL%>",
              "Web site:     %COMPURL%", "", "Thank you,", failing ? "%ContName%" : "%CONTNAME%"}) {
            text += std::string(field) + "\r\n";
        }
        return text;
    }
    }
}

// Every site's category lists and five script files; the paths in the order the checker visits them. The
// checker expands %SITECAT1% from each site's own list.
std::vector<fs::path> WriteLibrary(postrix::SiteLibrary& library) {
    std::vector<fs::path> files;
    std::vector<std::string> names;
    for (int i = 0; i < kSites; ++i) {
        names.push_back(SiteName(i));
    }
    bench::SortSiteNames(names);
    postrix::SaveLineList(library.gwide().SitesDir() / "Sites.dat", names);
    library.LoadSiteLists();
    for (std::size_t s = 0; s < library.SiteList().size(); ++s) {
        for (int list = 1; list <= 2; ++list) {
            fs::path const path = *library.CategoryFile(library.SiteList()[s], list);
            bench::WritePlain(path, "10\">Arcade Games\r\n11\">Games\r\n");
            files.push_back(path);
        }
        for (std::size_t k = 0; k < postrix::kScriptKinds; ++k) {
            auto const kind = static_cast<ScriptKind>(k);
            fs::path const path = *library.ScriptFile(library.SiteList()[s], kind);
            bool const failing = kind == ScriptKind::EMAIL_UPDATE && s % kFailingEvery == 0;
            bench::WritePlain(path, ScriptText(kind, failing));
            files.push_back(path);
        }
    }
    return files;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }

    bench::Sandbox const sandbox;
    postrix::TGWide const gwide(sandbox.path());
    gwide.CreateDirectories();
    postrix::SiteLibrary library(gwide);

    postrix::ExpansionInputs inputs{.app = SampleApp(),
                                    .app_name = "My Tool",
                                    .company = SampleCompany(),
                                    .company_name = "Harbor Light Software"};
    inputs.site.name = "Arcade Archive";
    inputs.site.BYTE_FORMAT = 2;
    inputs.site.USE_CAT1 = true;
    inputs.site.Categories1 = {"10\">Arcade Games", "11\">Games"};
    inputs.row = postrix::RowCategories{"Games", ""};

    // Both measured paths are checked once first, so the timings are of work that does what it should.
    std::string const script = LargeScript(kSparse);
    std::string const dense = LargeScript(kDense);
    for (std::string const* text : {&script, &dense}) {
        postrix::Expanded const expanded = postrix::ExpandText(inputs, *text, ExpansionMode::Run);
        if (!expanded.ok || expanded.text.size() <= text->size() / 2 ||
            expanded.text.find('%') != std::string::npos) {
            std::fprintf(stderr, "the large script does not expand as expected\n");
            return 1;
        }
    }
    std::vector<fs::path> const files = WriteLibrary(library);
    auto const problems = postrix::CheckAllScripts(library, inputs);
    if (problems.size() != (kSites + kFailingEvery - 1) / kFailingEvery ||
        problems.front().error_text != "ContName") {
        std::fprintf(stderr, "the checker does not find the misspelt variables it should\n");
        return 1;
    }

    bench::Register(
        "ExpandText",
        [&] { benchmark::DoNotOptimize(postrix::ExpandText(inputs, script, ExpansionMode::Run)); })
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
    bench::Register("ExpandTextDense",
                    [&] { benchmark::DoNotOptimize(postrix::ExpandText(inputs, dense, ExpansionMode::Run)); })
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
    // Both scripts are 1 MB: one copy is the baseline of both.
    bench::Register("PlainCopy",
                    [&] {
                        std::string copy(script);
                        benchmark::DoNotOptimize(copy);
                    })
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);

    // One pass takes a good part of a second: a pass is one iteration, the median of several the figure.
    constexpr int kPasses = 5;
    bench::Register(
        "CheckAllScripts", [&] { benchmark::DoNotOptimize(postrix::CheckAllScripts(library, inputs)); },
        benchmark::kMillisecond)
        ->Repetitions(kPasses)
        ->ReportAggregatesOnly(true);
    bench::RegisterPlainRead(files, kPasses);

    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    reporter.PrintRatio("ExpandText, a variable per 100 bytes / plain copy", "ExpandText", "PlainCopy");
    reporter.PrintRatio("ExpandText, a variable per 24 bytes / plain copy", "ExpandTextDense", "PlainCopy");
    reporter.PrintTime("CheckAllScripts over " + std::to_string(kSites * postrix::kScriptKinds) + " scripts",
                       "CheckAllScripts");
    reporter.PrintRatio("CheckAllScripts / plain read", "CheckAllScripts", "PlainRead");
    reporter.PrintRatio("CheckAllScripts / raw read", "CheckAllScripts", "RawRead");
    std::cout.flush();
    return 0;
}
