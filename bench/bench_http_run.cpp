// A run's HTTP posts: N sites (50 and 200) of a generated library posted through the real HTTP channel and
// libcurl client to a server on 127.0.0.1 started here, against plain libcurl sending the very same requests
// (same URLs, same bodies) to the same server in the same run. Prints the time per site, the ratio to plain
// libcurl and how the time grows from 50 to 200 sites (linear: 4). The channel starts from the site as the
// run has loaded it; loading the sites from their files (the run's step before the channel, and the same
// whatever the channels) and the transport alone are timed apart, to show where the time goes.
#include "SiteLibraryFixture.h"

#include "core/net/LoopbackHttpServer.h"

#include "core/catalogue/AppRecord.h"
#include "core/catalogue/CompanyRecord.h"
#include "core/net/CurlHttpClient.h"
#include "core/scripts/ScriptKinds.h"
#include "core/sites/SiteDefinition.h"
#include "core/sites/SiteLibrary.h"
#include "core/submit/HttpChannel.h"
#include "core/workspace/GlobalWide.h"
#include "core/workspace/Settings.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using postrix::ScriptKind;

constexpr int kMostSites = 200;
constexpr std::array<int, 2> kSiteCounts = {50, kMostSites};
constexpr double kGoal = 1.2;

postrix::AppRecord SampleApp() {
    postrix::AppRecord a;
    a.char8name = "MYTOOL";
    a.version = "2.0";
    a.platforms = "Windows 95/98";
    a.status = "Shareware";
    a.bytesize32 = "1536000";
    a.dl1_32 = "http://dl.harborlight.example/mytool20.zip";
    a.shortdesc = "Batch renamer for photo folders";
    a.longdesc = {"Renames whole folders of photos, by date, by camera or by any pattern you give it.",
                  "Undo included."};
    a.NotesToReviewer = {"Thanks for looking."};
    return a;
}

postrix::CompanyRecord SampleCompany() {
    postrix::CompanyRecord c;
    c.conname = "Dana Reyes";
    c.conmail = "dana@harborlight.example";
    c.pubpage = "http://www.harborlight.example/";
    return c;
}

// Form scripts of a real site's size, with the variables real ones use.
constexpr std::string_view kNewScript =
    "name=%APPNAME%&version=%APPVERSION%&company=%COMPNAME%&homepage=%COMPURL%&contact=%CONTNAME%"
    "&email=%CONTEMAIL%&category=%SITECAT1%&platform=%APPPLAT%&license=%APPSTATUS%"
    "&size=%APPSIZE32%&download=%APP32DL1%&short=%APPSHORTDESC%&long=%APPLONGDESC%\r\n";
constexpr std::string_view kUpdateScript =
    "action=update&name=%APPNAME%&version=%APPVERSION%&email=%CONTEMAIL%&download=%APP32DL1%"
    "&size=%APPSIZE32%&changes=%APPNOTES%\r\n";

// The generated site's settings with its script URLs on the local server, one path per site.
std::string LocalSiteSettings(int i, const postrix::test::LoopbackHttpServer& server) {
    std::string text = bench::SiteSettingsText(i);
    std::string const host = "http://site" + std::to_string(i) + ".example.com/";
    std::string const local = server.Url("/site" + std::to_string(i) + "/");
    for (auto at = text.find(host); at != std::string::npos; at = text.find(host, at + local.size())) {
        text.replace(at, host.size(), local);
    }
    return text;
}

struct Site {
    std::string name;
    bool is_new = true;
    postrix::SiteDefinition definition; // as the run's lane holds it once the site is loaded
};

// Every site's settings, category lists and HTTP scripts; the sites in the library's order, half of them
// posted as new submissions and half as updates.
std::vector<Site> WriteLibrary(const postrix::SiteLibrary& library,
                               const postrix::test::LoopbackHttpServer& server) {
    std::vector<std::string> names;
    for (int i = 0; i < kMostSites; ++i) {
        names.push_back(bench::LibrarySiteName(i));
        bench::WritePlain(*library.SettingsFile(names.back()), LocalSiteSettings(i, server));
        for (int list = 1; list <= 2; ++list) {
            bench::WritePlain(*library.CategoryFile(names.back(), list),
                              "10\">Arcade Games\r\n11\">Games\r\n");
        }
        bench::WritePlain(*library.ScriptFile(names.back(), ScriptKind::HTTP_NEW), std::string(kNewScript));
        bench::WritePlain(*library.ScriptFile(names.back(), ScriptKind::HTTP_UPDATE),
                          std::string(kUpdateScript));
    }
    bench::SortSiteNames(names);
    std::vector<Site> sites;
    postrix::SiteDefinition loaded;
    for (std::size_t i = 0; i < names.size(); ++i) {
        loaded = library.LoadSite(names[i], loaded.translations);
        sites.push_back({names[i], i % 2 == 0, loaded});
    }
    return sites;
}

// What the channel reports, kept as a run's view keeps it.
struct Recorded {
    std::vector<std::string> log, page;
    std::string status;
    std::uint64_t bytes = 0;
};

// A run's HTTP step for the first n sites: the loaded site's channel posts it.
class ChannelRun {
public:
    ChannelRun(const postrix::ExpansionInputs& inputs, std::vector<Site> sites)
        : inputs_(inputs), sites_(std::move(sites)) {
        output_.log = [this](std::string_view line) { recorded_.log.emplace_back(line); };
        output_.page = [this](std::string_view line) { recorded_.page.emplace_back(line); };
        output_.status = [this](std::string_view text) { recorded_.status = text; };
        output_.bytes = [this](std::uint64_t n) { recorded_.bytes = n; };
    }

    // The number of posts that came back complete.
    int Post(int n) {
        int completed = 0;
        for (int i = 0; i < n; ++i) {
            completed += PostSite(static_cast<std::size_t>(i)) ? 1 : 0;
        }
        return completed;
    }

    bool PostSite(std::size_t i) {
        Site& site = sites_[i];
        recorded_ = {};
        // Moved in and out rather than copied: the run's lane holds the site it loaded, at no cost here.
        std::swap(inputs_.site, site.definition);
        postrix::HttpChannel channel(inputs_, client_, settings_, skip_, cancel_, output_);
        bool const completed = channel.PostHttp(site.is_new, reply_);
        std::swap(inputs_.site, site.definition);
        return completed;
    }

private:
    postrix::ExpansionInputs inputs_;
    std::vector<Site> sites_;
    postrix::CurlHttpClient client_;
    postrix::Settings settings_;
    std::atomic<bool> skip_{false};
    std::atomic<bool> cancel_{false};
    postrix::ChannelOutput output_;
    Recorded recorded_;
    std::vector<std::string> reply_;
};

// The same requests as plain libcurl sends them: one easy handle, the URL and body set, the same headers.
class PlainCurl {
public:
    PlainCurl() : easy_(curl_easy_init()) {
        for (const char* header :
             {"Connection: close", "Expect:", "Content-Type: application/x-www-form-urlencoded"}) {
            headers_ = curl_slist_append(headers_, header);
        }
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &PlainCurl::Keep);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &reply_);
    }
    ~PlainCurl() {
        curl_slist_free_all(headers_);
        curl_easy_cleanup(easy_);
    }
    PlainCurl(const PlainCurl&) = delete;
    PlainCurl& operator=(const PlainCurl&) = delete;

    bool Post(const std::string& url, const std::string& body) {
        reply_.clear();
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body.data());
        return curl_easy_perform(easy_) == CURLE_OK;
    }

private:
    static size_t Keep(char* data, size_t size, size_t count, void* user) {
        static_cast<std::string*>(user)->append(data, size * count);
        return size * count;
    }

    CURL* easy_;
    curl_slist* headers_ = nullptr;
    std::string reply_;
};

struct PlannedPost {
    std::string url, body;
};

// The request each site's channel sends, from the planner the channel uses.
std::vector<PlannedPost> PlanPosts(const postrix::SiteLibrary& library, postrix::ExpansionInputs inputs,
                                   const std::vector<Site>& sites) {
    std::vector<PlannedPost> posts;
    for (const Site& site : sites) {
        inputs.site = library.LoadSite(site.name, inputs.site.translations);
        auto const request = postrix::BuildHttpRequest(inputs, site.is_new ? postrix::Submission::New
                                                                           : postrix::Submission::Update);
        posts.push_back({request.url, request.form_data});
    }
    return posts;
}

// The body of a recorded request: everything after its head.
std::string BodyOf(const std::string& request) {
    auto const at = request.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : request.substr(at + 4);
}

// The median wall-clock and CPU time of each benchmark, for the figures printed after the run. The CPU time
// is the posting thread's own (the server runs on another thread): steadier than the wall clock on a busy
// machine, it shows what the program adds on its side.
struct Times {
    double wall = 0;
    double cpu = 0;
};

class HttpRunReporter : public bench::RatioReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                double const unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
                times_[run.run_name.function_name] = {run.GetAdjustedRealTime() / unit,
                                                      run.GetAdjustedCPUTime() / unit};
            }
        }
        RatioReporter::ReportRuns(runs);
    }

    std::optional<Times> Get(const std::string& name) const {
        auto const it = times_.find(name);
        return it == times_.end() ? std::nullopt : std::optional<Times>(it->second);
    }

private:
    std::map<std::string, Times> times_;
};

std::string ChannelName(int n) {
    return "HttpChannelRun/" + std::to_string(n);
}
std::string PlainName(int n) {
    return "PlainCurl/" + std::to_string(n);
}

// The two paths site by site in turn, each post timed, for `rounds` rounds (the path going first changes
// every round, and each round does every site count): on a shared machine both paths and both counts see
// the same load, and the same number of closed connections still waiting in the kernel, which separate
// benchmarks cannot promise. The median over the rounds of each path's total, for each site count.
struct Paired {
    double channel = 0;
    double plain = 0;
};

std::array<Paired, kSiteCounts.size()> PairedRuns(ChannelRun& channel_run, PlainCurl& plain,
                                                  const std::vector<PlannedPost>& posts, int rounds) {
    using Clock = std::chrono::steady_clock;
    std::array<std::vector<double>, kSiteCounts.size()> channel_totals, plain_totals;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < kSiteCounts.size(); ++k) {
            Clock::duration channel_time{}, plain_time{};
            for (std::size_t i = 0; i < static_cast<std::size_t>(kSiteCounts[k]); ++i) {
                auto const channel_post = [&] {
                    auto const start = Clock::now();
                    benchmark::DoNotOptimize(channel_run.PostSite(i));
                    channel_time += Clock::now() - start;
                };
                auto const plain_post = [&] {
                    auto const start = Clock::now();
                    benchmark::DoNotOptimize(plain.Post(posts[i].url, posts[i].body));
                    plain_time += Clock::now() - start;
                };
                if (round % 2 == 0) {
                    channel_post();
                    plain_post();
                } else {
                    plain_post();
                    channel_post();
                }
            }
            channel_totals[k].push_back(std::chrono::duration<double>(channel_time).count());
            plain_totals[k].push_back(std::chrono::duration<double>(plain_time).count());
        }
    }
    auto const median = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    std::array<Paired, kSiteCounts.size()> paired;
    for (std::size_t k = 0; k < kSiteCounts.size(); ++k) {
        paired[k] = {median(channel_totals[k]), median(plain_totals[k])};
    }
    return paired;
}

void PrintPaired(const std::array<Paired, kSiteCounts.size()>& paired) {
    std::cout << std::fixed << "Paired, site by site (the goal's figures):\n";
    for (std::size_t k = 0; k < kSiteCounts.size(); ++k) {
        int const n = kSiteCounts[k];
        double const ratio = paired[k].channel / paired[k].plain;
        std::cout << std::setprecision(1) << "  " << n << " sites: " << paired[k].channel / n * 1e6
                  << " us per site through the channel, " << paired[k].plain / n * 1e6
                  << " us with plain libcurl; ratio " << std::setprecision(2) << ratio << "x (goal within "
                  << kGoal << "x: " << (ratio <= kGoal ? "met" : "MISSED") << ")\n";
    }
    std::cout << "  " << kSiteCounts[1] << " / " << kSiteCounts[0] << " sites: channel "
              << paired[1].channel / paired[0].channel << ", plain libcurl "
              << paired[1].plain / paired[0].plain << " (linear: " << double(kSiteCounts[1]) / kSiteCounts[0]
              << ")\n";
}

void PrintFigures(const HttpRunReporter& reporter) {
    std::cout << std::fixed;
    auto const per_site = [](double seconds, int n) { return seconds / n * 1e6; };
    for (int n : kSiteCounts) {
        auto const channel = reporter.Get(ChannelName(n));
        auto const plain = reporter.Get(PlainName(n));
        if (!channel || !plain) {
            continue;
        }
        double const ratio = channel->wall / plain->wall;
        std::cout << std::setprecision(1) << n << " sites: " << per_site(channel->wall, n)
                  << " us per site through the channel, " << per_site(plain->wall, n)
                  << " us with plain libcurl; ratio " << std::setprecision(2) << ratio << "x (goal within "
                  << kGoal << "x: " << (ratio <= kGoal ? "met" : "MISSED") << "); CPU time ratio "
                  << channel->cpu / plain->cpu << "x\n";
    }
    for (const char* part : {"SiteLoad/200", "CurlHttpClient/200"}) {
        if (auto const times = reporter.Get(part)) {
            std::cout << std::setprecision(1) << part << ": " << per_site(times->wall, kMostSites)
                      << " us per site\n";
        }
    }
    for (auto const& name : {ChannelName, PlainName}) {
        auto const few = reporter.Get(name(kSiteCounts[0]));
        auto const many = reporter.Get(name(kSiteCounts[1]));
        if (few && many) {
            std::cout << std::setprecision(2) << name(kSiteCounts[1]) << " / " << name(kSiteCounts[0]) << ": "
                      << many->wall / few->wall << " (linear: " << double(kSiteCounts[1]) / kSiteCounts[0]
                      << ")\n";
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // The machine is shared: repetitions of the paths take turns, so a busy spell does not fall on one alone.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }

    bench::Sandbox const sandbox;
    postrix::TGWide const gwide(sandbox.path());
    gwide.CreateDirectories();
    postrix::SiteLibrary const library(gwide);
    postrix::ExpansionInputs inputs{.app = SampleApp(),
                                    .app_name = "My Tool",
                                    .company = SampleCompany(),
                                    .company_name = "Harbor Light Software"};
    inputs.row = postrix::RowCategories{"Games", "Arcade Games"};

    postrix::test::LoopbackHttpServer const server;
    std::vector<Site> const sites = WriteLibrary(library, server);
    std::vector<PlannedPost> const posts = PlanPosts(library, inputs, sites);

    // Both paths are run once first and must have sent the same requests, each a complete post.
    ChannelRun channel_run(inputs, sites);
    PlainCurl plain;
    if (channel_run.Post(kMostSites) != kMostSites) {
        std::fprintf(stderr, "the channel did not complete every post\n");
        return 1;
    }
    for (const PlannedPost& post : posts) {
        if (!plain.Post(post.url, post.body)) {
            std::fprintf(stderr, "plain libcurl could not post to %s\n", post.url.c_str());
            return 1;
        }
    }
    auto const requests = server.Requests();
    if (requests.size() != 2 * posts.size()) {
        std::fprintf(stderr, "the server did not get one request a post\n");
        return 1;
    }
    auto const request_line = [](const std::string& request) {
        return request.substr(0, request.find("\r\n"));
    };
    for (std::size_t i = 0; i < posts.size(); ++i) {
        std::string const& sent = requests[i];
        std::string const& plain_sent = requests[i + posts.size()];
        if (request_line(sent) != request_line(plain_sent) || BodyOf(sent) != posts[i].body ||
            BodyOf(plain_sent) != posts[i].body ||
            posts[i].body.find("name=My%20Tool&") == std::string::npos) {
            std::fprintf(stderr, "the two paths did not send the same requests\n");
            return 1;
        }
    }

    constexpr int kRepetitions = 9;
    for (int n : kSiteCounts) {
        bench::Register(
            ChannelName(n).c_str(), [&channel_run, n] { benchmark::DoNotOptimize(channel_run.Post(n)); },
            benchmark::kMillisecond)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
        bench::Register(
            PlainName(n).c_str(),
            [&plain, &posts, n] {
                for (int i = 0; i < n; ++i) {
                    auto const& post = posts[static_cast<std::size_t>(i)];
                    benchmark::DoNotOptimize(plain.Post(post.url, post.body));
                }
            },
            benchmark::kMillisecond)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
    }

    // Where the channel's time goes beyond plain libcurl's: loading and planning each site, and the
    // transport.
    bench::Register(
        "SiteLoad/200",
        [&library, &sites] {
            postrix::SiteDefinition loaded;
            for (const Site& site : sites) {
                loaded = library.LoadSite(site.name, loaded.translations);
                benchmark::DoNotOptimize(loaded);
            }
        },
        benchmark::kMillisecond)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
    postrix::CurlHttpClient client;
    bench::Register(
        "CurlHttpClient/200",
        [&client, &posts] {
            for (const PlannedPost& post : posts) {
                postrix::HttpClientRequest request;
                request.url = post.url;
                request.body = post.body;
                benchmark::DoNotOptimize(client.Send(request).ok);
            }
        },
        benchmark::kMillisecond)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);

    HttpRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintFigures(reporter);

    constexpr int kRounds = 15;
    PrintPaired(PairedRuns(channel_run, plain, posts, kRounds));
    std::cout.flush();
    return 0;
}
