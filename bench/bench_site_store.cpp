// A large site library listed and loaded whole through SiteLibrary, as a submission run loads every site,
// against reading the same files' bytes once each: what the store's file rules, the settings lookups and
// the line splitting cost on top of the file system.
#include "SiteLibraryFixture.h"

#include "core/sites/SiteLibrary.h"
#include "core/workspace/GlobalWide.h"
#include "core/workspace/LineFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using postrix::ScriptKind;

// Everything generated is computed from a site's index, 0 to kSites - 1: its name, host and
// settings values. That lets LoadsAsWritten work out what a site should hold without keeping a
// copy of what was written.
constexpr int kSites = bench::kLibrarySites;
// With the settings file and the two category files, these three scripts make the six files each
// site gets. FTP_NEW is left out, and LoadsAsWritten counts on that when it expects an empty
// script for it.
constexpr std::array<ScriptKind, 3> kSiteScripts = {ScriptKind::HTTP_NEW, ScriptKind::HTTP_UPDATE,
                                                    ScriptKind::EMAIL_NEW};

std::string Host(int i) {
    return "site" + std::to_string(i) + ".example.com";
}

// Every key of a settings file in stored order, with the values a site that takes form posts and mail has.
std::string SettingsText(int i) {
    std::string const host = Host(i);
    // The remainders vary the choices from site to site while keeping them in range: site 4 gets
    // BYTE_FORMAT 2, SITE_TYPE 1 and SITE_SYSTEM 2. LoadsAsWritten repeats the BYTE_FORMAT
    // formula, so the two must change together.
    std::vector<std::pair<std::string, std::string>> keys = {
        {"BYTE_FORMAT", std::to_string(i % 3 + 1)},
        {"SITES_WEB_URL", "http://" + host + "/"},
        {"USE_CAT1", "1"},
        {"USE_CAT2", "1"},
        {"SITE_TYPE", std::to_string(i % 2 + 1)},
        {"SITE_SYSTEM", std::to_string(i % 3 + 1)},
        {"USE_HTTP_POST", "1"},
        {"HTTP_POST_TYPE", "1"},
        {"HTTP_NEW_SCRIPT_URL", "http://" + host + "/cgi-bin/submit.cgi"},
        {"HTTP_UPDATE_SCRIPT_URL", "http://" + host + "/cgi-bin/update.cgi"},
    };
    // Odd sites store k + 1, so their last translation equals kTranslations. LoadsAsWritten
    // expects "18" there for site kSites - 1, which ties that check to an odd last index and to
    // the size of the table.
    for (std::size_t k = 0; k < postrix::kTranslations; ++k) {
        // Half the sites send form values, half the untranslated words.
        keys.emplace_back(postrix::kTranslationKeys[k].key,
                          i % 2 ? std::to_string(k + 1)
                                : std::string(postrix::kTranslationKeys[k].untranslated));
    }
    // These keys are kept apart from the first group because the translation keys come between the
    // two in stored order.
    std::vector<std::pair<std::string, std::string>> const rest = {
        {"USE_FTP_UPLOAD", "0"},
        {"USE_ZIP_FILE", "0"},
        {"USE_8X3_FILENAME", "0"},
        {"FTP_SERVER", ""},
        {"LOGIN_NAME", ""},
        {"REMOTE_PATH", ""},
        {"LOGIN_PASSWORD", ""},
        {"ADD_FILE_TO_ZIP", "1"},
        {"INCLUDE_IN_ZIP", "0"},
        {"ADDED_TEXT_BOTH", "0"},
        {"FTP_FILENAME", ""},
        {"USE_EMAIL", "1"},
        {"EMAIL_SEND_COPY", "0"},
        {"EMAIL_ATTACH_GIF", "1"},
        {"EMAIL_ATTACH_ICO", "0"},
        {"EMAIL_ATTACH_SCREEN", "1"},
        {"EMAIL_ATTACH_OTHER", "0"},
        {"EMAIL_ATTACH_SCRIPT", "0"},
        {"EMAIL_ATTACH_APPLICATION", "0"},
        {"EMAIL_TONAME", "submit@" + host},
        {"EMAIL_SUBJECT", "New program: %APPNAME% %APPVERSION%"},
        {"EMAIL_TONAME_UPDATE", "updates@" + host},
        {"EMAIL_SUBJECT_UPDATE", "Update: %APPNAME% %APPVERSION%"},
    };
    keys.insert(keys.end(), rest.begin(), rest.end());
    // A key with an empty value still gets its line, such as "FTP_SERVER=", so every site's file
    // has the same set of keys.
    std::string text = "[SETTINGS]\r\n";
    for (auto const& [key, value] : keys) {
        text += key + "=" + value + "\r\n";
    }
    return text;
}

// Gives the lines for category list 1 or 2. WriteLibrary writes them and LoadsAsWritten compares
// against them, so an edit here changes both sides at once.
std::vector<std::string> CategoryLines(int which) {
    static constexpr std::array<const char*, 10> kLabels = {"Audio and Multimedia",
                                                            "Business and Finance",
                                                            "Desktop Enhancements",
                                                            "Development Tools",
                                                            "Education",
                                                            "Games",
                                                            "Graphics and Design",
                                                            "Internet",
                                                            "Security and Privacy",
                                                            "Utilities"};
    std::vector<std::string> lines;
    // For list 1, k = 0 gives 10">Audio and Multimedia and k = 9 gives 19">Utilities; for any
    // other list the label stands alone.
    for (std::size_t k = 0; k < kLabels.size(); ++k) {
        // The first list carries form values, the second plain labels.
        lines.push_back(which == 1 ? std::to_string(10 + k) + "\">" + kLabels[k] : kLabels[k]);
    }
    return lines;
}

// Both HTTP scripts are a single line, and any kind without a case of its own gets the mail text,
// which of kSiteScripts is EMAIL_NEW. The closing CR LF counts: LoadsAsWritten compares whole
// scripts, line ends included.
std::string ScriptText(ScriptKind kind) {
    switch (kind) {
    case ScriptKind::HTTP_NEW:
        return "name=%APPNAME%&version=%APPVERSION%&company=%COMPNAME%&homepage=%COMPURL%&contact=%CONTNAME%"
               "&email=%CONTEMAIL%&category=%SITECAT1%&audience=%SITECAT2%&platform=%APPPLAT%"
               "&license=%APPSTATUS%&price=%APPPRICE%&size=%APPSIZE32%&info_url=%APPURL%&download=%APP32DL1%"
               "&screenshot=%APPSCREEN%&short=%APPSHORTDESC%&long=%APPLONGDESC%&requirements=%APPREQ%\r\n";
    case ScriptKind::HTTP_UPDATE:
        return "action=update&name=%APPNAME%&version=%APPVERSION%&email=%CONTEMAIL%&download=%APP32DL1%"
               "&size=%APPSIZE32%&changes=%APPNOTES%\r\n";
    default: {
        std::string text = "Dear %SITENAME% editors,\r\n\r\nPlease consider %APPNAME% %APPVERSION%.\r\n\r\n";
        // Each entry is ended with CR LF, so the empty strings become the blank lines between the
        // blocks of the mail.
        for (const char* field :
             {"Category:     %SITECAT1%", "Platform:     %APPPLAT%", "Distribution: %APPSTATUS%",
              "Price:        %APPPRICE%", "File size:    %APPSIZE32%", "Requirements: %APPREQ%",
              "Download:     %APP32DL1%", "Information:  %APPURL%", "", "%APPSHORTDESC%", "", "%APPLONGDESC%",
              "", "Company:      %COMPNAME%", "Contact:      %CONTNAME% <%CONTEMAIL%>",
              "Web site:     %COMPURL%", "", "Thank you,", "%CONTNAME%"}) {
            text += std::string(field) + "\r\n";
        }
        return text;
    }
    }
}

// The names are in sorted order while the files follow the site index, so positions in the two
// vectors do not correspond.
struct Library {
    std::vector<std::string> names;
    std::vector<fs::path> files; // every file of the library once: the list, then each site's six
};

Library WriteLibrary(const postrix::TGWide& gwide, const postrix::SiteLibrary& paths) {
    Library library;
    for (int i = 0; i < kSites; ++i) {
        library.names.push_back(bench::LibrarySiteName(i));
    }
    bench::SortSiteNames(library.names);
    fs::path const list = gwide.SitesDir() / "Sites.dat";
    bench::WritePlain(list, postrix::JoinLines(library.names));
    library.files.push_back(list);

    for (int i = 0; i < kSites; ++i) {
        std::string const name = bench::LibrarySiteName(i);
        std::vector<std::pair<fs::path, std::string>> site_files = {
            {*paths.SettingsFile(name), SettingsText(i)},
            {*paths.CategoryFile(name, 1), postrix::JoinLines(CategoryLines(1))},
            {*paths.CategoryFile(name, 2), postrix::JoinLines(CategoryLines(2))},
        };
        for (auto const kind : kSiteScripts) {
            site_files.emplace_back(*paths.ScriptFile(name, kind), ScriptText(kind));
        }
        for (auto const& [path, bytes] : site_files) {
            bench::WritePlain(path, bytes);
            library.files.push_back(path);
        }
    }
    return library;
}

// The generated files read back as what they were written to be, so the timings are of a real load.
bool LoadsAsWritten(postrix::SiteLibrary& store, const Library& library) {
    store.LoadSiteLists();
    if (store.SiteList() != library.names) {
        return false;
    }
    std::string const name = bench::LibrarySiteName(kSites - 1);
    postrix::SiteDefinition const s = store.LoadSite(name);
    return s.BYTE_FORMAT == (kSites - 1) % 3 + 1 && s.EMAIL_TONAME == "submit@" + Host(kSites - 1) &&
           s.EMAIL_SUBJECT_UPDATE == "Update: %APPNAME% %APPVERSION%" && s.Categories1 == CategoryLines(1) &&
           s.Categories2 == CategoryLines(2) &&
           s.script(ScriptKind::HTTP_NEW) == ScriptText(ScriptKind::HTTP_NEW) &&
           s.script(ScriptKind::EMAIL_NEW) == ScriptText(ScriptKind::EMAIL_NEW) &&
           s.script(ScriptKind::FTP_NEW).empty() && s.translations.back() == "18";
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
    postrix::SiteLibrary store(gwide);
    Library const library = WriteLibrary(gwide, store);
    if (!LoadsAsWritten(store, library)) {
        std::fprintf(stderr, "the generated site library does not load as expected\n");
        return 1;
    }

    // One pass takes a good part of a second, so a pass is one iteration; the median of several passes
    // keeps a busy machine's stray slow pass out of the ratio.
    constexpr int kPasses = 7;
    bench::Register(
        "SiteStore",
        [&] {
            store.LoadSiteLists();
            postrix::SiteDefinition site;
            for (auto const& name : store.SiteList()) {
                site = store.LoadSite(name, site.translations);
                benchmark::DoNotOptimize(site);
            }
        },
        benchmark::kMillisecond)
        ->Repetitions(kPasses)
        ->ReportAggregatesOnly(true);
    bench::RegisterPlainRead(library.files, kPasses);

    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    reporter.PrintRatio("site store / plain read", "SiteStore", "PlainRead");
    reporter.PrintRatio("site store / raw read", "SiteStore", "RawRead");
    std::cout.flush();
    return 0;
}
