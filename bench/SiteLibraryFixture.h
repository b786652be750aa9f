// What the benchmarks over a generated site library share: its size, its site names and files, a run view
// that keeps nothing, and the plain reads of the library's files that a measured path is set against.
#pragma once

#include "BenchSupport.h"

#include "core/ports/Prompts.h"
#include "core/ports/SilentPrompts.h"
#include "core/sites/SiteLibrary.h"
#include "core/submit/RunView.h"
#include "core/workspace/GlobalWide.h"
#include "core/workspace/LineFile.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// How many sites a generated library holds.
constexpr int kLibrarySites = 2000;

// A run's view that keeps nothing: what a window would show costs the same per site however long the run is.
class NoView : public postrix::RunView {
public:
    void SetCurrentSite(std::string_view) override {}
    void SetStatus(postrix::RunChannel, std::string_view) override {}
    void SetLamp(postrix::RunChannel, bool, bool) override {}
    void SetCounters(int, int) override {}
    void AddLogLine(std::string_view) override {}
    void ClearFtpList() override {}
    void AddFtpLine(std::string_view) override {}
    void SetHttpBytes(std::uint64_t) override {}
    void SetMailProgress(int) override {}
    void RowsChanged(const std::vector<postrix::SiteSelection>&) override {}
};

// Names of mixed case and length, so that sorting them does the work it does on a real library.
inline std::string LibrarySiteName(int i) {
    static constexpr std::array<const char*, 7> kFirst = {"Archive", "bit", "Download", "eSoft",
                                                          "File",    "net", "Shareware"};
    static constexpr std::array<const char*, 5> kSecond = {"Express", "Depot", "Planet", "Harbor", "Review"};
    return std::string(kFirst[static_cast<std::size_t>(i) % kFirst.size()]) + " " +
           kSecond[static_cast<std::size_t>(i / 7) % kSecond.size()] + " " + std::to_string(i);
}

// The library's names in its list order.
inline void SortSiteNames(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return postrix::SiteNameLess(a, b); });
}

// A settings file of a real site's size: a row reads eight keys of some fifty.
inline std::string SiteSettingsText(int i) {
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

// An application's stored choices: a line per site but every tenth (new since the last save), and a few of
// sites since removed.
inline std::string StoredChoicesText(const std::vector<std::string>& names) {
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

// A generated library in a workspace: the names in list order, and the files a rebuild of an application's
// rows reads (each settings file, then the application's stored choices).
struct GeneratedLibrary {
    std::vector<std::string> names;
    std::vector<fs::path> files;
};

// Writes `sites` settings files and "Sites.dat" into the workspace's folders (which must exist), and the
// stored choices of the application app_name.
inline GeneratedLibrary WriteGeneratedLibrary(const postrix::TGWide& gwide, int sites,
                                              std::string_view app_name) {
    postrix::SiteLibrary const paths(gwide);
    GeneratedLibrary library;
    for (int i = 0; i < sites; ++i) {
        library.names.push_back(LibrarySiteName(i));
        fs::path const file = *paths.SettingsFile(library.names.back());
        WritePlain(file, SiteSettingsText(i));
        library.files.push_back(file);
    }
    SortSiteNames(library.names);
    WritePlain(gwide.SitesDir() / "Sites.dat", postrix::JoinLines(library.names));
    fs::path const choices = gwide.DataDir() / (std::string(app_name) + "_SITES.dat");
    WritePlain(choices, StoredChoicesText(library.names));
    library.files.push_back(choices);
    return library;
}

// The baselines: every file once, read whole through a stream ("PlainRead") and with one read
// ("RawRead"), a pass per iteration repeated passes times.
inline void RegisterPlainRead(const std::vector<fs::path>& files, int passes) {
    Register(
        "PlainRead",
        [&files] {
            for (auto const& file : files) {
                benchmark::DoNotOptimize(ReadWhole(file));
            }
        },
        benchmark::kMillisecond)
        ->Repetitions(passes)
        ->ReportAggregatesOnly(true);
    Register(
        "RawRead",
        [&files] {
            for (auto const& file : files) {
                benchmark::DoNotOptimize(ReadRaw(file));
            }
        },
        benchmark::kMillisecond)
        ->Repetitions(passes)
        ->ReportAggregatesOnly(true);
}

} // namespace bench
