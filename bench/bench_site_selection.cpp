// One application's site rows rebuilt over a large library, as selecting the application does (a row per
// site from its settings file, the stored choices merged, the file written back), against reading the same
// files' bytes once each: what the settings lookups, the merge and the write cost on top of the disk.
#include "SiteLibraryFixture.h"

#include "app/Session.h"
#include "sites/EngineBuilder.h"
#include "workspace/LineFile.h"
#include "workspace/SecretStore.h"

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

constexpr int kSites = bench::kLibrarySites;
constexpr std::string_view kApp = "Bench Tool";

class NoSecrets : public postrix::SecretStore {
public:
    std::optional<std::string> Read(std::string_view) override { return std::nullopt; }
    void Write(std::string_view, std::string_view) override {}
};

// A settings file of a real site's size: the row reads six keys of some fifty.
std::string SettingsText(int i) {
    std::string const host = "site" + std::to_string(i) + ".example.com";
    std::string text = "[SETTINGS]\r\nBYTE_FORMAT=1\r\nSITES_WEB_URL=http://" + host + "/\r\n";
    text += "USE_CAT1=" + std::to_string(i % 2) + "\r\nUSE_CAT2=" + std::to_string(i % 3 == 0) + "\r\n";
    text += "SITE_TYPE=" + std::to_string(i % 4 == 0 ? 1 : 2) +
            "\r\nSITE_SYSTEM=" + std::to_string(i % 3 + 1) + "\r\n";
    text += "USE_HTTP_POST=1\r\nHTTP_POST_TYPE=1\r\nHTTP_NEW_SCRIPT_URL=http://" + host +
            "/cgi-bin/submit.cgi\r\nHTTP_UPDATE_SCRIPT_URL=http://" + host + "/cgi-bin/update.cgi\r\n";
    for (std::size_t k = 0; k < postrix::kTranslations; ++k) {
        text += std::string(postrix::kTranslationKeys[k].key) + "=" +
                std::string(postrix::kTranslationKeys[k].untranslated) + "\r\n";
    }
    text +=
        "USE_FTP_UPLOAD=" + std::to_string(i % 5 == 0) + "\r\nUSE_ZIP_FILE=" + std::to_string(i % 10 == 0) +
        "\r\nUSE_8X3_FILENAME=0\r\nFTP_SERVER=ftp." + host +
        "\r\nLOGIN_NAME=anonymous\r\n"
        "REMOTE_PATH=/incoming/\r\nLOGIN_PASSWORD=%CONTEMAIL%\r\nADD_FILE_TO_ZIP=1\r\nINCLUDE_IN_ZIP=0\r\n"
        "ADDED_TEXT_BOTH=0\r\nFTP_FILENAME=\r\nUSE_EMAIL=" +
        std::to_string(i % 2) +
        "\r\nEMAIL_SEND_COPY=0\r\nEMAIL_ATTACH_GIF=1\r\nEMAIL_ATTACH_ICO=0\r\nEMAIL_ATTACH_SCREEN=1\r\n"
        "EMAIL_ATTACH_OTHER=0\r\nEMAIL_ATTACH_SCRIPT=0\r\nEMAIL_ATTACH_APPLICATION=0\r\nEMAIL_TONAME="
        "submit@" +
        host + "\r\nEMAIL_SUBJECT=New program: %APPNAME% %APPVERSION%\r\nEMAIL_TONAME_UPDATE=updates@" +
        host + "\r\nEMAIL_SUBJECT_UPDATE=Update: %APPNAME% %APPVERSION%\r\n";
    return text;
}

// A stored line per site but every tenth (new since the last save), and a few of sites since removed.
std::string SelectionText(const std::vector<std::string>& names) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i % 10 == 9) {
            continue;
        }
        lines.push_back(names[i] + "\xB1" + (i % 3 ? "Update" : "New") + "\xB1Utilities\xB1Games\xB1" +
                        (i % 2 ? "03/14/2001" : "Unknown") + "\xB1" + (i % 4 ? "Y" : "N"));
        if (i % 100 == 0) {
            lines.push_back("Removed Site " + std::to_string(i) + "\xB1New\xB1N/A\xB1N/A\xB1Unknown\xB1Y");
        }
    }
    return postrix::JoinLines(lines);
}

struct Library {
    std::vector<std::string> names;
    std::vector<fs::path> files; // what the rebuild reads: each settings file, then the selection file
};

Library WriteLibrary(const postrix::TGWide& gwide, const postrix::TEngBuild& paths) {
    Library library;
    for (int i = 0; i < kSites; ++i) {
        library.names.push_back(bench::LibrarySiteName(i));
        fs::path const file = *paths.SettingsFile(library.names.back());
        bench::WritePlain(file, SettingsText(i));
        library.files.push_back(file);
    }
    bench::SortSiteNames(library.names);
    bench::WritePlain(gwide.SitesDir() / "Sites.dat", postrix::JoinLines(library.names));
    fs::path const selection = gwide.DataDir() / (std::string(kApp) + "_SITES.dat");
    bench::WritePlain(selection, SelectionText(library.names));
    library.files.push_back(selection);
    return library;
}

// The rows came out as the files say, so the timings are of a real rebuild.
bool RebuildsAsWritten(const postrix::Session& session, const Library& library) {
    auto const& rows = session.rows;
    if (rows.size() != library.names.size()) {
        return false;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].Site != library.names[i]) {
            return false;
        }
    }
    // The first row's line was stored; the tenth was not.
    return rows[0].LastPost == "Unknown" && rows[0].Submit == "New" && rows[1].LastPost == "03/14/2001" &&
           rows[1].Submit == "Update" && rows[9].LastPost == "Unknown" && session.counts.total > 0 &&
           bench::ReadWhole(library.files.back()).size() > 30 * rows.size();
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }

    bench::Sandbox const sandbox;
    bench::SilentPrompts prompts;
    NoSecrets secrets;
    postrix::Session session(postrix::Session::Options{sandbox.path(), sandbox.path() / "user", std::nullopt},
                             prompts, secrets);
    session.gwide().CreateDirectories();
    Library const library = WriteLibrary(session.gwide(), session.engine);
    session.engine.LoadSiteLists();
    session.currentApp = kApp;
    session.app.platforms = "Windows 95";
    session.app.status = "Freeware";
    session.LoadSiteSelection();
    if (!RebuildsAsWritten(session, library)) {
        std::fprintf(stderr, "the generated library and choices do not rebuild as expected\n");
        return 1;
    }

    constexpr int kPasses = 7;
    bench::Register(
        "SiteSelection", [&] { session.LoadSiteSelection(); }, benchmark::kMillisecond)
        ->Repetitions(kPasses)
        ->ReportAggregatesOnly(true);
    bench::RegisterPlainRead(library.files, kPasses);

    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    reporter.PrintRatio("site selection / plain read", "SiteSelection", "PlainRead");
    std::cout.flush();
    return 0;
}
