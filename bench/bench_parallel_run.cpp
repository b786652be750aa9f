// Sites posted at once: a whole run (SubmissionRun with the real channels and libcurl) of 200 sites whose
// servers each answer 200 ms after a post has arrived, posting 8 sites at a time, against plain libcurl's
// multi interface sending the same 200 posts 8 at a time to the same servers in the same run. Prints both
// times, the goal (1.3 times 200 x 0.2 s / 8), the ratio to plain libcurl, the same run one site after
// another over 25 sites for scale, and the run's peak memory over 50 and over 200 sites (flat: about 1).
#include "SiteLibraryFixture.h"

#include "support/SlowHttpFarm.h"

#include "core/ports/Clock.h"
#include "core/reports/ReportWriter.h"
#include "core/scripts/ScriptKinds.h"
#include "core/sites/SiteLibrary.h"
#include "core/submit/RunChannelSet.h"
#include "core/submit/SubmissionRun.h"
#include "core/workspace/GlobalWide.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kSites = 200;
constexpr int kLanes = 8;
constexpr auto kDelay = 200ms;
// With the constants above the best possible time is 200 x 0.2 / 8 = 5 s, so this factor puts the
// goal at 6.5 s.
constexpr double kGoalFactor = 1.3;
constexpr char kScript[] = "name=%APPNAME%&version=%APPVERSION%&company=%COMPNAME%&short=%APPSHORTDESC%"
                           "&long=%APPLONGDESC%\r\n";

// Creates the parent directories first, because opening an output stream does not make them. The
// temporary stream closes at the end of its statement, so the whole text is handed to the file
// system before the caller goes on.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Resident memory as Linux reports it, in KiB. The result is 0 when the status file cannot be read
// or holds no VmRSS line.
long RssKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        // Drops the rest of this line, so that the next extraction starts at the following line's
        // key and not at a value.
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// The workspace's rows and site files for `count` sites, site i posting to the farm's port i.
std::vector<postrix::SiteSelection> WriteSites(const postrix::TGWide& gwide,
                                               const postrix::test::SlowHttpFarm& farm, int count) {
    postrix::SiteLibrary const library(gwide);
    std::vector<postrix::SiteSelection> rows;
    for (int i = 0; i < count; ++i) {
        std::string const name = "Site " + std::to_string(1000 + i);
        std::string const url = farm.Url(i, "/submit");
        Write(*library.SettingsFile(name), "[SETTINGS]\r\nUSE_HTTP_POST=1\r\nHTTP_NEW_SCRIPT_URL=" + url +
                                               "\r\nHTTP_UPDATE_SCRIPT_URL=" + url + "\r\n");
        Write(*library.ScriptFile(name, postrix::ScriptKind::HTTP_NEW), kScript);
        postrix::SiteSelection row;
        row.Site = name;
        row.Type = "All 16-32";
        row.Category1 = row.Category2 = "N/A";
        rows.push_back(row);
    }
    return rows;
}

// What one run yields, whichever client made it. RunPlain takes no memory samples and leaves the
// growth at 0.
struct Outcome {
    double seconds = 0;
    int succeeded = 0;
    long peak_growth_kib = 0; // the most the run added to the process's resident memory
};

Outcome RunPostrix(const postrix::TGWide& gwide, const std::vector<postrix::SiteSelection>& rows, int sites,
                   int lanes, const std::string& version) {
    postrix::RunInput input;
    input.app_name = "My Tool";
    input.company_name = "Harbor Light Software";
    input.app.version = version; // a version of its own: the journal passes nothing over
    input.app.platforms = "Windows 95/98";
    input.app.status = "Shareware";
    input.app.shortdesc = "Batch renamer for photo folders";
    input.app.longdesc = {"Renames whole folders of photos, by date, by camera or by any pattern.", "Undo."};
    input.rows.assign(rows.begin(), rows.begin() + sites);
    input.settings.ParallelSites = lanes;
    postrix::SystemClock const clock;
    bench::NoView view;
    postrix::RunFlags flags;
    postrix::ReportWriter report(gwide, clock);
    postrix::SubmissionRun run(gwide, clock, std::move(input), view, report, flags);
    postrix::RunTransports const transports = postrix::CurlTransports();

    long const before = RssKiB();
    std::atomic<bool> done{false};
    std::atomic<long> peak{before};
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak.load(), RssKiB());
            std::this_thread::sleep_for(20ms);
        }
    });
    auto const start = Clock::now();
    run.Run(
        [&](postrix::RunLane& lane) { return std::make_unique<postrix::RunChannelSet>(lane, transports); });
    Outcome outcome;
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    done = true;
    sampler.join();
    outcome.succeeded = report.SuccessCount();
    outcome.peak_growth_kib = peak - before;
    return outcome;
}

// Plain libcurl: the same posts, `lanes` at a time on one multi handle, each answer read whole.
Outcome RunPlain(const postrix::test::SlowHttpFarm& farm, int sites, int lanes, const std::string& body) {
    CURLM* multi = curl_multi_init();
    std::vector<CURL*> easies;
    // Sized once and never grown, because each handle holds a pointer to its own element and a
    // reallocation would leave those pointers dangling.
    std::vector<std::string> answers(static_cast<std::size_t>(sites));
    // The plus sign turns the lambda into a plain function pointer, which the variadic
    // curl_easy_setopt needs. Returning the full byte count tells libcurl that the data was taken;
    // a different count would abort the transfer.
    auto const collect = +[](char* data, std::size_t size, std::size_t n, void* out) {
        static_cast<std::string*>(out)->append(data, size * n);
        return size * n;
    };
    std::vector<std::string> urls;
    for (int i = 0; i < sites; ++i) {
        urls.push_back(farm.Url(i, "/submit"));
    }
    int next = 0, running = 0;
    // Starts the post for site `next` and moves on. libcurl copies the URL but not the post
    // fields, so body has to stay alive until the last transfer ends.
    auto add = [&] {
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, urls[static_cast<std::size_t>(next)].c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answers[static_cast<std::size_t>(next)]);
        curl_multi_add_handle(multi, easy);
        easies.push_back(easy);
        ++next;
    };
    Outcome outcome;
    auto const start = Clock::now();
    while (next < sites && next < lanes) {
        add();
    }
    do {
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE) {
                // The status and result are read before the handle is removed, because the message
                // does not survive the removal.
                long status = 0;
                curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
                outcome.succeeded += message->data.result == CURLE_OK && status == 200 ? 1 : 0;
                curl_multi_remove_handle(multi, message->easy_handle);
                if (next < sites) {
                    add();
                    // curl_multi_perform counted before this post was added. With one lane and two
                    // sites, the first finish leaves running at 0 and add() brings next to 2;
                    // without this step the loop would end with the second post unsent.
                    ++running;
                }
            }
        }
        if (running > 0) {
            // Sleeps until a socket has something to do, for 100 ms at most, instead of spinning.
            curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        }
    } while (running > 0 || next < sites);
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Each handle left the multi handle when its transfer finished, so the easy handles can be
    // freed first and the multi handle last.
    for (CURL* easy : easies) {
        curl_easy_cleanup(easy);
    }
    curl_multi_cleanup(multi);
    return outcome;
}

} // namespace

int main() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::string pattern = (fs::temp_directory_path() / "postrix-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return 1;
    }
    fs::path const root = pattern;
    postrix::TGWide const gwide(root);
    gwide.CreateDirectories();
    postrix::test::SlowHttpFarm const farm(kSites, kDelay);
    auto const rows = WriteSites(gwide, farm, kSites);

    double const ideal = kSites * std::chrono::duration<double>(kDelay).count() / kLanes;
    // A short warm-up run, then the measured ones.
    RunPostrix(gwide, rows, 16, kLanes, "warm-up");
    Outcome const small = RunPostrix(gwide, rows, 50, kLanes, "v50");
    Outcome const postrix_run = RunPostrix(gwide, rows, kSites, kLanes, "v200");
    Outcome const plain =
        RunPlain(farm, kSites, kLanes, "name=My+Tool&version=v200&company=Harbor+Light+Software");
    Outcome const one_at_a_time = RunPostrix(gwide, rows, 25, 1, "v25");

    std::printf("%d sites answering after %lld ms, %d at a time\n", kSites,
                static_cast<long long>(kDelay.count()), kLanes);
    std::printf("  Postrix run          %6.2f s  (%d posted)\n", postrix_run.seconds, postrix_run.succeeded);
    std::printf("  plain libcurl multi  %6.2f s  (%d posted)\n", plain.seconds, plain.succeeded);
    std::printf("  ideal 200 x 0.2 / 8  %6.2f s; goal %.1f x ideal = %.2f s\n", ideal, kGoalFactor,
                ideal * kGoalFactor);
    std::printf("  ratio to ideal       %6.2f  (goal <= %.2f: %s)\n", postrix_run.seconds / ideal,
                kGoalFactor, postrix_run.seconds <= ideal * kGoalFactor ? "met" : "MISSED");
    std::printf("  ratio to plain       %6.2f\n", postrix_run.seconds / plain.seconds);
    std::printf("  one site at a time   %6.2f s for 25 sites (%.0f ms a site; 8 at a time: %.0f ms a site)\n",
                one_at_a_time.seconds, one_at_a_time.seconds * 1000 / 25,
                postrix_run.seconds * 1000 / kSites);
    std::printf("memory: peak growth %ld KiB over 50 sites, %ld KiB over 200 sites (ratio %.2f)\n",
                small.peak_growth_kib, postrix_run.peak_growth_kib,
                small.peak_growth_kib > 0
                    ? static_cast<double>(postrix_run.peak_growth_kib) / small.peak_growth_kib
                    : 0.0);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    curl_global_cleanup();
    return postrix_run.succeeded == kSites && plain.succeeded == kSites ? 0 : 1;
}
