// A long run's cost per site: whole runs (SubmissionRun with the real channels and libcurl, one site at a
// time, as postrix-cli submit drives it) of 250 and of 1000 form-post sites in a workspace of their own on
// disk, its run journal, rows file and report pages included, against a server on 127.0.0.1 that answers at
// once; and plain libcurl sending the very same 1000 posts (same URLs, same bodies, as the server received
// them from the run) to the same server in the same run. Prints both run times, the libcurl time, the ratio
// of the 1000-site run to libcurl (goal: at most 3) and of the 1000-site run to the 250-site one (goal: at
// most 4.2; linear is 4), and, to show what is the transport's, the program's own HTTP client alone sending
// the same posts. The CPU time of each path (its own thread's) is printed beside its time: what it did not
// spend on the CPU it waited, mostly on the disk. All of it twice, each with its own heading: first against a
// server in this process, whose instant answers leave the run's own work in plain sight, then against
// Python's http.server in a process of its own, the server the end-to-end tests post to, whose slower
// answers are nearer what the goals were first set against.
//
//   bench_run_scaling                  the figures, as the median of a few rounds
//   bench_run_scaling --rounds R       R rounds
//   bench_run_scaling --only-run N     one run of N sites after a short warm-up, for a profiler (the server
//                                      in this process)
#include "SiteLibraryFixture.h"
#include "support/ChildServer.h"
#include "support/TempDir.h"

#include "core/net/CurlHttpClient.h"
#include "core/ports/Clock.h"
#include "core/reports/ReportWriter.h"
#include "core/scripts/ScriptKinds.h"
#include "core/sites/EngineBuilder.h"
#include "core/submit/RunChannelSet.h"
#include "core/submit/SubmissionRun.h"
#include "core/workspace/GlobalWide.h"
#include "core/workspace/LineFile.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFewSites = 250;
constexpr int kManySites = 1000;
constexpr int kWarmUpSites = 20;
constexpr double kGoalToCurl = 3.0;
constexpr double kGoalGrowth = 4.2;
constexpr int kDefaultRounds = 5;
// Further rounds start only while the rounds so far took less than this (the slow code's one round is long).
constexpr double kRoundsBudgetSeconds = 30;

// Form scripts of a real site's size, with the variables real ones use.
constexpr char kNewScript[] =
    "name=%APPNAME%&version=%APPVERSION%&company=%COMPNAME%&homepage=%COMPURL%&contact=%CONTNAME%"
    "&email=%CONTEMAIL%&platform=%APPPLAT%&license=%APPSTATUS%&size=%APPSIZE32%&download=%APP32DL1%"
    "&short=%APPSHORTDESC%&long=%APPLONGDESC%\r\n";
constexpr char kUpdateScript[] = "action=update&name=%APPNAME%&version=%APPVERSION%&email=%CONTEMAIL%"
                                 "&download=%APP32DL1%&size=%APPSIZE32%&changes=%APPNOTES%\r\n";

std::string LoopbackUrl(int port, std::string_view path) {
    return "http://127.0.0.1:" + std::to_string(port) + std::string(path);
}

// One request as the server read it: the path of its request line and its body.
struct Received {
    std::string path;
    std::string body;
    bool operator==(const Received&) const = default;
};

// A web server on 127.0.0.1 that answers every post at once and keeps what it read, for the check that each
// site got its own post.
class RecordingServer {
public:
    virtual ~RecordingServer() = default;
    // The address of `path` on this server.
    virtual std::string Url(std::string_view path) const = 0;
    // The requests read since the last call, in the order they arrived.
    virtual std::vector<Received> Take() = 0;
};

// A web server in this process that answers every request at once with "200 OK" and a short page, then
// closes the connection (the program asks for that on every post). One connection at a time on a thread of
// its own: the sites are posted one after another, so the client never waits for it.
class InstantHttpServer : public RecordingServer {
public:
    InstantHttpServer() {
        listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listen_fd_ < 0 || ::pipe(wake_) != 0 ||
            ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listen_fd_, 128) != 0 ||
            ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot start the loopback HTTP server");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Loop(); });
    }
    ~InstantHttpServer() override {
        char const byte = 0;
        [[maybe_unused]] auto const written = ::write(wake_[1], &byte, 1);
        thread_.join();
        ::close(listen_fd_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }
    InstantHttpServer(const InstantHttpServer&) = delete;
    InstantHttpServer& operator=(const InstantHttpServer&) = delete;

    std::string Url(std::string_view path) const override { return LoopbackUrl(port_, path); }

    std::vector<Received> Take() override {
        std::lock_guard const lock(mutex_);
        return std::exchange(received_, {});
    }

private:
    static constexpr int kReadLimitMs = 5000;
    static constexpr char kReply[] = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 62\r\n"
                                     "Connection: close\r\n\r\n"
                                     "<html><body>Thank you, your program was received.</body></html>";

    void Loop() {
        for (;;) {
            std::array<pollfd, 2> polled{{{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}}};
            if (::poll(polled.data(), polled.size(), -1) < 0 || (polled[1].revents & POLLIN) != 0) {
                return;
            }
            int const connection = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                Serve(connection);
                ::close(connection);
            }
        }
    }

    void Serve(int connection) {
        int const on = 1;
        ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::string bytes;
        std::size_t whole = 0;
        while (whole == 0 || bytes.size() < whole) {
            pollfd entry{connection, POLLIN, 0};
            if (::poll(&entry, 1, kReadLimitMs) <= 0) {
                return;
            }
            char chunk[16384];
            ssize_t const got = ::recv(connection, chunk, sizeof chunk, 0);
            if (got <= 0) {
                return;
            }
            bytes.append(chunk, static_cast<std::size_t>(got));
            if (whole == 0) {
                whole = WholeSize(bytes);
            }
        }
        auto const path_start = bytes.find(' ') + 1;
        Received request{bytes.substr(path_start, bytes.find(' ', path_start) - path_start),
                         bytes.substr(bytes.find("\r\n\r\n") + 4)};
        {
            std::lock_guard const lock(mutex_);
            received_.push_back(std::move(request));
        }
        ::send(connection, kReply, sizeof kReply - 1, MSG_NOSIGNAL);
    }

    // The size of the whole request once its head is in (the head and the body its Content-Length
    // announces); 0 before.
    static std::size_t WholeSize(const std::string& bytes) {
        auto const head_end = bytes.find("\r\n\r\n");
        if (head_end == std::string::npos) {
            return 0;
        }
        std::string head = bytes.substr(0, head_end);
        std::transform(head.begin(), head.end(), head.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::size_t length = 0;
        if (auto const at = head.find("\r\ncontent-length:"); at != std::string::npos) {
            length = std::strtoul(head.c_str() + at + 17, nullptr, 10);
        }
        return head_end + 4 + length;
    }

    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::mutex mutex_;
    std::vector<Received> received_;
    std::thread thread_;
};

// libcurl's write callback: what arrived, added to the std::string behind `answer`.
size_t Keep(char* data, size_t size, size_t count, void* answer) {
    static_cast<std::string*>(answer)->append(data, size * count);
    return size * count;
}

// The kind of server the end-to-end tests post to: Debian's Python running http.server's ThreadingHTTPServer
// in a process of its own, answering every post at once with "200 OK" and a short page. It keeps each post
// as a line "PATH HEX-OF-BODY" and hands the lines over, clearing them, to a GET of kRecordPath (which no
// site's path is). The process ends with this object, or with the benchmark if that is killed.
class PythonHttpServer : public RecordingServer {
public:
    PythonHttpServer()
        : port_(postrix::test::FreeLoopbackPort()),
          server_("Python's http.server",
                  {"/usr/bin/python3", "-c", kScript, std::to_string(port_), std::string(kRecordPath)}, port_,
                  folder_.path() / "http.server.out") {}

    std::string Url(std::string_view path) const override { return LoopbackUrl(port_, path); }

    std::vector<Received> Take() override {
        std::string const record = Get(Url(kRecordPath));
        std::vector<Received> received;
        for (std::size_t at = 0; at < record.size();) {
            std::size_t const space = record.find(' ', at);
            std::size_t const end = record.find('\n', at);
            if (space == std::string::npos || end == std::string::npos || space > end) {
                throw std::runtime_error("Python's http.server kept a line of no post");
            }
            received.push_back(
                {record.substr(at, space - at), FromHex(record.substr(space + 1, end - space - 1))});
            at = end + 1;
        }
        return received;
    }

private:
    static constexpr char kRecordPath[] = "/_record";
    // Serves until killed.
    static constexpr char kScript[] = R"(
import http.server, sys, threading
lock = threading.Lock()
record = []

class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        with lock:
            record.append(self.path + " " + body.hex() + "\n")
        self.answer(b"<html><body>Thank you, your program was received.</body></html>")

    def do_GET(self):
        if self.path != sys.argv[2]:
            self.send_error(404)
            return
        with lock:
            lines = "".join(record)
            record.clear()
        self.answer(lines.encode())

    def answer(self, page):
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        self.wfile.write(page)

    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler)
server.daemon_threads = True
server.serve_forever()
)";

    static std::string Get(const std::string& url) {
        CURL* const easy = curl_easy_init();
        std::string page;
        long status = 0;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Keep);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &page);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, 30L);
        bool const ok = curl_easy_perform(easy) == CURLE_OK &&
                        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
        curl_easy_cleanup(easy);
        if (!ok) {
            throw std::runtime_error("cannot read what Python's http.server received");
        }
        return page;
    }

    static std::string FromHex(std::string_view hex) {
        std::string bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            unsigned value = 0;
            std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
            bytes.push_back(static_cast<char>(value));
        }
        return bytes;
    }

    postrix::test::TempDir folder_;
    int port_;
    postrix::test::ChildServer server_;
};

// `text` with the value of each "KEY=" line named in `values` replaced.
std::string WithKeys(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
    for (auto const& [key, value] : values) {
        std::string const start = "\r\n" + key + "=";
        auto const at = text.find(start);
        if (at == std::string::npos) {
            text += key + "=" + value + "\r\n";
            continue;
        }
        auto const from = at + start.size();
        text.replace(from, text.find("\r\n", from) - from, value);
    }
    return text;
}

// A workspace of its own for one run: a library of `count` sites, each with its settings of a real site's
// size and its two form scripts, posting only by HTTP to its own paths on the server; and the rows of an
// application marked to post to every site, half as new submissions and half as updates.
struct Workspace {
    std::unique_ptr<bench::Sandbox> sandbox = std::make_unique<bench::Sandbox>();
    postrix::TGWide gwide{sandbox->path()};
    std::vector<postrix::SiteSelection> rows;
};

std::unique_ptr<Workspace> MakeWorkspace(const RecordingServer& server, int count) {
    auto workspace = std::make_unique<Workspace>();
    workspace->gwide.CreateDirectories();
    postrix::SilentPrompts prompts;
    postrix::TEngBuild const engine(workspace->gwide, prompts);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string const name = bench::LibrarySiteName(i);
        std::string const site_path = "/site" + std::to_string(i);
        bench::WritePlain(*engine.SettingsFile(name),
                          WithKeys(bench::SiteSettingsText(i),
                                   {{"SITE_TYPE", "2"},
                                    {"SITE_SYSTEM", "3"},
                                    {"USE_FTP_UPLOAD", "0"},
                                    {"USE_EMAIL", "0"},
                                    {"USE_CAT1", "0"},
                                    {"USE_CAT2", "0"},
                                    {"HTTP_POST_TYPE", "1"},
                                    {"HTTP_NEW_SCRIPT_URL", server.Url(site_path + "/new")},
                                    {"HTTP_UPDATE_SCRIPT_URL", server.Url(site_path + "/update")}}));
        bench::WritePlain(*engine.ScriptFile(name, postrix::ScriptKind::HTTP_NEW), kNewScript);
        bench::WritePlain(*engine.ScriptFile(name, postrix::ScriptKind::HTTP_UPDATE), kUpdateScript);
        names.push_back(name);
    }
    bench::SortSiteNames(names);
    bench::WritePlain(workspace->gwide.SitesDir() / "Sites.dat", postrix::JoinLines(names));
    for (std::size_t i = 0; i < names.size(); ++i) {
        postrix::SiteSelection row;
        row.Site = names[i];
        row.Type = "All 16-32";
        row.Submit = i % 2 == 0 ? postrix::Submission::New : postrix::Submission::Update;
        row.Category1 = row.Category2 = std::string(postrix::kNotUsed);
        row.H = "Y";
        row.F = row.Z = row.E = "N";
        workspace->rows.push_back(row);
    }
    return workspace;
}

postrix::RunInput SampleInput(std::vector<postrix::SiteSelection> rows) {
    postrix::RunInput input;
    input.app_name = "My Tool";
    input.app.char8name = "MYTOOL";
    input.app.version = "2.0";
    input.app.platforms = "Windows 95/98";
    input.app.status = "Shareware";
    input.app.bytesize32 = "1536000";
    input.app.dl1_32 = "http://dl.harborlight.example/mytool20.zip";
    input.app.shortdesc = "Batch renamer for photo folders";
    input.app.longdesc = {
        "Renames whole folders of photos, by date, by camera or by any pattern you give it.",
        "Undo included."};
    input.app.NotesToReviewer = {"Thanks for looking."};
    input.company_name = "Harbor Light Software";
    input.company.conname = "Dana Reyes";
    input.company.conmail = "dana@harborlight.example";
    input.company.pubpage = "http://www.harborlight.example/";
    input.rows = std::move(rows);
    input.settings.ParallelSites = 1;
    return input;
}

double ThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Timed {
    double wall = 0;
    double cpu = 0; // of the thread that ran it: the rest of the wall time it waited (disk, network)
    int posted = 0;
};

// The whole run, from its start to its report, in a workspace made for it beforehand.
Timed RunPostrix(const RecordingServer& server, int sites) {
    // Kept until the program ends: removing a finished run's thousands of files just before the next run
    // leaves the file system slow to make new files for a while, which no user's run meets.
    static std::vector<std::unique_ptr<Workspace>> finished;
    finished.push_back(MakeWorkspace(server, sites));
    Workspace const* const workspace = finished.back().get();
    // The library was on disk long before the user's run: the run's first flush must not write it out (nor
    // the removal of the last run's workspace).
    ::sync();
    postrix::SilentPrompts prompts;
    postrix::SystemClock const clock;
    bench::NoView view;
    postrix::RunFlags flags;
    auto const start = Clock::now();
    double const cpu_start = ThreadCpuSeconds();
    postrix::ReportWriter report(workspace->gwide, clock);
    postrix::SubmissionRun run(workspace->gwide, prompts, clock, SampleInput(workspace->rows), view, report,
                               flags);
    postrix::RunTransports const transports = postrix::CurlTransports();
    run.Run(
        [&](postrix::RunLane& lane) { return std::make_unique<postrix::RunChannelSet>(lane, transports); });
    Timed timed;
    timed.wall = std::chrono::duration<double>(Clock::now() - start).count();
    timed.cpu = ThreadCpuSeconds() - cpu_start;
    timed.posted = report.SuccessCount();
    return timed;
}

// Plain libcurl sends the same posts one after another as the program sends them: a fresh easy handle per
// post (the program makes a fresh client for every post), the program's headers, and a connection that
// closes after its one request (the program's posts ask for that, so reusing one would be a speed-up the
// program may not have). The answer is read whole.
Timed RunCurl(const RecordingServer& server, const std::vector<Received>& posts) {
    curl_slist* headers = nullptr;
    for (const char* header :
         {"Connection: close", "Expect:", "Content-Type: application/x-www-form-urlencoded"}) {
        headers = curl_slist_append(headers, header);
    }
    std::vector<std::string> urls;
    for (const Received& post : posts) {
        urls.push_back(server.Url(post.path));
    }
    Timed timed;
    auto const start = Clock::now();
    double const cpu_start = ThreadCpuSeconds();
    for (std::size_t i = 0; i < posts.size(); ++i) {
        CURL* easy = curl_easy_init();
        std::string answer;
        curl_easy_setopt(easy, CURLOPT_URL, urls[i].c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(posts[i].body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, posts[i].body.data());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Keep);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
        long status = 0;
        if (curl_easy_perform(easy) == CURLE_OK &&
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200) {
            ++timed.posted;
        }
        curl_easy_cleanup(easy);
    }
    timed.wall = std::chrono::duration<double>(Clock::now() - start).count();
    timed.cpu = ThreadCpuSeconds() - cpu_start;
    curl_slist_free_all(headers);
    return timed;
}

// The program's own HTTP client alone, a fresh one per post as the run makes it, sending the same posts: the
// part of the run's time that is the transport's and no bookkeeping's.
Timed RunClient(const RecordingServer& server, const std::vector<Received>& posts) {
    Timed timed;
    auto const start = Clock::now();
    double const cpu_start = ThreadCpuSeconds();
    for (const Received& post : posts) {
        postrix::HttpClientRequest request;
        request.url = server.Url(post.path);
        request.body = post.body;
        timed.posted += postrix::CurlHttpClient().Send(request).ok ? 1 : 0;
    }
    timed.wall = std::chrono::duration<double>(Clock::now() - start).count();
    timed.cpu = ThreadCpuSeconds() - cpu_start;
    return timed;
}

double Median(std::vector<Timed> runs, double Timed::*field) {
    std::vector<double> values;
    for (const Timed& run : runs) {
        values.push_back(run.*field);
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The run's posts: every site answered, and one post to each site's own path, filled with the application.
bool CheckRun(const Timed& run, const std::vector<Received>& received, int sites) {
    std::set<std::string> paths;
    bool filled = true;
    for (const Received& post : received) {
        paths.insert(post.path);
        filled = filled && post.body.find("name=My%20Tool&") != std::string::npos;
    }
    if (run.posted != sites || received.size() != static_cast<std::size_t>(sites) ||
        paths.size() != received.size() || !filled) {
        std::fprintf(stderr, "the run of %d sites posted %d; the server read %zu requests to %zu paths%s\n",
                     sites, run.posted, received.size(), paths.size(),
                     filled ? "" : ", not all of them filled in");
        return false;
    }
    return true;
}

std::optional<int> NumberAfter(std::vector<std::string_view> const& args, std::string_view name) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        int value = 0;
        auto const text = args[i + 1];
        if (args[i] == name &&
            std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc() && value > 0) {
            return value;
        }
    }
    return std::nullopt;
}

int OnlyRun(RecordingServer& server, int sites) {
    RunPostrix(server, kWarmUpSites);
    server.Take();
    Timed const run = RunPostrix(server, sites);
    if (!CheckRun(run, server.Take(), sites)) {
        return 1;
    }
    std::printf("run of %d sites: %.3f s (CPU %.3f s), %.2f ms a site\n", sites, run.wall, run.cpu,
                run.wall * 1e3 / sites);
    return 0;
}

// What one crash-safe replace of a small file (write, fsync, rename) costs on this disk now, the median of a
// few: a run's waits on the disk follow it, and on a shared machine it changes from minute to minute.
double CrashSafeWriteMs() {
    bench::Sandbox const sandbox;
    ::sync(); // what this benchmark left to write out is not the disk's cost
    std::string const bytes(16384, 'x');
    std::vector<double> times;
    for (int i = 0; i < 15; ++i) {
        auto const start = Clock::now();
        bench::WriteCrashSafe(sandbox.path() / "probe.dat", bytes);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void PrintTimes(const char* label, const std::vector<Timed>& runs, int sites) {
    double const wall = Median(runs, &Timed::wall);
    std::printf("  %-26s %8.3f s  %7.2f ms a site  (CPU %.3f s)\n", label, wall, wall * 1e3 / sites,
                Median(runs, &Timed::cpu));
}

// Every path on `server`, the median of `rounds` rounds (fewer when they take long and the count was not
// given), printed under a heading that names the server as `description` does. False when a path did not
// post what it should have.
bool Measure(RecordingServer& server, const char* description, int rounds, bool fixed_rounds) {
    // The first connections, page faults and libcurl's set-up are paid here, not by the first measured path.
    {
        Timed const warm_up = RunPostrix(server, kWarmUpSites);
        auto const posts = server.Take();
        if (!CheckRun(warm_up, posts, kWarmUpSites) || RunCurl(server, posts).posted != kWarmUpSites ||
            RunClient(server, posts).posted != kWarmUpSites) {
            return false;
        }
        server.Take();
    }

    // Each round runs every path, the plain ones first in every other round: a busy spell on the shared
    // machine then falls on neither side alone. The plain paths send the posts of the last 1000-site run.
    std::vector<Timed> few, many, curl, client;
    std::vector<Received> run_posts;
    auto const run_many = [&] {
        many.push_back(RunPostrix(server, kManySites));
        run_posts = server.Take();
        return CheckRun(many.back(), run_posts, kManySites);
    };
    auto const run_plain = [&] {
        curl.push_back(RunCurl(server, run_posts));
        bool const curl_sent = server.Take() == run_posts && curl.back().posted == kManySites;
        client.push_back(RunClient(server, run_posts));
        if (!curl_sent || server.Take() != run_posts || client.back().posted != kManySites) {
            std::fprintf(stderr, "plain libcurl or the HTTP client did not send the run's %d posts\n",
                         kManySites);
            return false;
        }
        return true;
    };
    double const disk_before = CrashSafeWriteMs();
    auto const started = Clock::now();
    for (int round = 0; round < rounds; ++round) {
        if (round > 0 && !fixed_rounds &&
            std::chrono::duration<double>(Clock::now() - started).count() > kRoundsBudgetSeconds) {
            break;
        }
        few.push_back(RunPostrix(server, kFewSites));
        if (!CheckRun(few.back(), server.Take(), kFewSites)) {
            return false;
        }
        bool const plain_first = round % 2 == 1;
        if (!(plain_first ? run_plain() && run_many() : run_many() && run_plain())) {
            return false;
        }
    }

    double const to_curl = Median(many, &Timed::wall) / Median(curl, &Timed::wall);
    double const growth = Median(many, &Timed::wall) / Median(few, &Timed::wall);
    std::printf("Whole runs, one site at a time, to %s (median of %zu round%s):\n", description, many.size(),
                many.size() == 1 ? "" : "s");
    std::printf("  one write+fsync+rename of a small file on this disk: %.2f ms before, %.2f ms after\n",
                disk_before, CrashSafeWriteMs());
    PrintTimes("run, 250 sites", few, kFewSites);
    PrintTimes("run, 1000 sites", many, kManySites);
    PrintTimes("plain libcurl, 1000 posts", curl, kManySites);
    PrintTimes("HTTP client, 1000 posts", client, kManySites);
    std::printf("run(1000) / libcurl(1000): %.2fx (goal at most %.1fx: %s)\n", to_curl, kGoalToCurl,
                to_curl <= kGoalToCurl ? "met" : "MISSED");
    std::printf("run(1000) / run(250):      %.2fx (goal at most %.1fx: %s; linear 4.0); CPU time %.2fx\n",
                growth, kGoalGrowth, growth <= kGoalGrowth ? "met" : "MISSED",
                Median(many, &Timed::cpu) / Median(few, &Timed::cpu));
    std::fflush(stdout);
    return true;
}

int Main(const std::vector<std::string_view>& args) {
    if (auto const sites = NumberAfter(args, "--only-run")) {
        InstantHttpServer server;
        return OnlyRun(server, *sites);
    }
    std::optional<int> const fixed_rounds = NumberAfter(args, "--rounds");
    int const rounds = fixed_rounds.value_or(kDefaultRounds);
    {
        InstantHttpServer server;
        if (!Measure(server, "a server on 127.0.0.1 that answers at once", rounds,
                     fixed_rounds.has_value())) {
            return 1;
        }
    }
    std::printf("\n");
    PythonHttpServer server;
    return Measure(server,
                   "Python's http.server (ThreadingHTTPServer, a process of its own, as the end-to-end tests "
                   "run it) on 127.0.0.1 that answers at once",
                   rounds, fixed_rounds.has_value())
               ? 0
               : 1;
}

} // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    int status = 1;
    try {
        status = Main(std::vector<std::string_view>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    curl_global_cleanup();
    return status;
}
