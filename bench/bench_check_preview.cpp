// The pre-flight check of an application and the preview of one site, run as the user runs them (the
// postrix-cli commands, as processes), over generated libraries of 2,000 and of 20,000 sites in the same
// run, every site with problems. Ten times the sites should cost the check about ten times as long and
// the preview of one site about as long; reading each file of the large library once is the plain baseline
// the large check is set against.
#include "SiteLibraryFixture.h"

#include "core/catalogue/AppRecord.h"
#include "core/catalogue/RecordFiles.h"

#include <cstdio>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kSmallLibrary = 2000;
constexpr int kLargeLibrary = 20000;
constexpr const char* kApp = "Bench Tool";
// A site of both libraries, in the middle of the smaller one's list.
int const kPreviewedSite = 1000;

// Each site's HTTP scripts: four of the variables are the contact's, which the workspace leaves empty.
constexpr const char* kScript =
    "name=%APPNAME%&ver=%APPVERSION%&fax=%CONTFAX%&tel=%CONTPHONE%&city=%CONTCITY%"
    "&zip=%CONTZIP%\r\n";

// A workspace with one application and a library of `sites` sites, each with HTTP scripts that give the
// check several problems, and every row marked to post: all but the 16-bit sites take the freeware
// application. The files a plain read of the library reads are put in `files`.
void WriteWorkspace(const fs::path& root, int sites, std::vector<fs::path>& files) {
    fs::create_directories(root);
    postrix::TGWide const gwide(root);
    gwide.CreateDirectories();
    gwide.SaveAppList({kApp});
    postrix::AppRecord app;
    app.filename = "tool10.zip";
    app.char8name = "TOOL10";
    app.version = "1.0";
    app.platforms = "Windows 95/98";
    app.status = "Freeware";
    app.diststatus = "Author";
    postrix::WriteAppRecord(gwide, kApp, app);
    bench::GeneratedLibrary library = bench::WriteGeneratedLibrary(gwide, sites, kApp);
    postrix::SiteLibrary const paths(gwide);
    for (auto const& name : library.names) {
        for (auto const kind : {postrix::ScriptKind::HTTP_NEW, postrix::ScriptKind::HTTP_UPDATE}) {
            fs::path const script = *paths.ScriptFile(name, kind);
            bench::WritePlain(script, kScript);
            library.files.push_back(script);
        }
    }
    std::string choices;
    for (auto const& name : library.names) {
        choices += name + "\xB1New\xB1Games\xB1Games\xB1Unknown\xB1Y\r\n";
    }
    bench::WritePlain(gwide.DataDir() / (std::string(kApp) + "_SITES.dat"), choices);
    files = std::move(library.files);
}

// Runs postrix-cli with `args`, its output into `out`; the exit status, or -1 when it did not end normally.
int RunCli(const std::vector<std::string>& args, const fs::path& out) {
    std::vector<std::string> argv_text{POSTRIX_CLI};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argv_text) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int const spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

struct Command {
    std::vector<std::string> args;
    int exit_status;
    std::function<bool(const std::string&)> answered; // whether its output is the one expected
};

// Every site checked fails, and they are most of the library (the 16-bit sites do not take the application).
Command Check(const fs::path& root, int sites) {
    return {{"--workspace", root.string(), "check", "--app", kApp}, 1, [sites](const std::string& out) {
                auto const summary = out.find(" problems; ");
                int failing = 0;
                int checked = 0;
                return summary != std::string::npos &&
                       std::sscanf(out.c_str() + summary, " problems; %d of %d sites failing.", &failing,
                                   &checked) == 2 &&
                       failing == checked && checked > sites / 2;
            }};
}

Command Preview(const fs::path& root) {
    return {{"--workspace", root.string(), "preview", "--app", kApp, "--site",
             bench::LibrarySiteName(kPreviewedSite)},
            0,
            [](const std::string& out) {
                return out.find("name=Bench%20Tool&ver=1.0&fax=&tel=&city=&zip=") != std::string::npos;
            }};
}

void RegisterCommand(const char* name, const Command& command, const fs::path& out) {
    bench::Register(
        name,
        [&command, &out] {
            if (RunCli(command.args, out) != command.exit_status) {
                throw std::runtime_error("postrix-cli failed");
            }
        },
        benchmark::kMillisecond)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }

    bench::Sandbox const sandbox;
    fs::path const small = sandbox.path() / "small";
    fs::path const large = sandbox.path() / "large";
    std::vector<fs::path> small_files;
    std::vector<fs::path> large_files;
    WriteWorkspace(small, kSmallLibrary, small_files);
    WriteWorkspace(large, kLargeLibrary, large_files);
    fs::path const out = sandbox.path() / "out.txt";

    std::vector<Command> const commands = {Check(small, kSmallLibrary), Check(large, kLargeLibrary),
                                           Preview(small), Preview(large)};
    // Each command once, its output as expected, so the timings are of real work.
    for (auto const& command : commands) {
        if (RunCli(command.args, out) != command.exit_status || !command.answered(bench::ReadWhole(out))) {
            std::fprintf(stderr, "postrix-cli %s did not answer as expected:\n%s\n", command.args[2].c_str(),
                         bench::ReadWhole(out).substr(0, 2000).c_str());
            return 1;
        }
    }
    RegisterCommand("Check2000Sites", commands[0], out);
    RegisterCommand("Check20000Sites", commands[1], out);
    RegisterCommand("Preview2000Sites", commands[2], out);
    RegisterCommand("Preview20000Sites", commands[3], out);
    bench::RegisterPlainRead(large_files, 3);

    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    reporter.PrintTime("check, 2,000 sites", "Check2000Sites");
    reporter.PrintTime("check, 20,000 sites", "Check20000Sites");
    reporter.PrintRatio("check 20,000 sites / 2,000 sites", "Check20000Sites", "Check2000Sites");
    reporter.PrintRatio("check 20,000 sites / raw read of its library", "Check20000Sites", "RawRead");
    reporter.PrintTime("preview of one site, 2,000 sites", "Preview2000Sites");
    reporter.PrintTime("preview of one site, 20,000 sites", "Preview20000Sites");
    reporter.PrintRatio("preview 20,000 sites / 2,000 sites", "Preview20000Sites", "Preview2000Sites");
    std::cout.flush();
    return 0;
}
