// Start-up as the user waits for it, over a workspace whose site library is empty and over one of 20,000
// sites: the splash shown, the main window made, the workspace loaded, the splash's minimum time, and the
// main window shown with its first showing's work, until it is on screen. The empty library is the
// baseline; the ratio says what a large library adds to the wait. Runs offscreen unless told otherwise.
#include "SiteLibraryFixture.h"

#include "core/ports/Shell.h"
#include "core/workspace/FileSecretStore.h"
#include "gui/app/TMainFrm.h"
#include "gui/app/TSplashForm.h"

#include <QApplication>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kLargeLibrary = 20000;
constexpr const char* kShownApp = "Bench Tool";

// Nothing here opens a page.
class NoShell : public postrix::Shell {
public:
    bool OpenUrl(std::string_view) override { return true; }
};

// Two applications, the second the one last shown, and a library of `sites` sites with its stored choices.
void WriteWorkspace(const fs::path& root, int sites) {
    fs::create_directories(root);
    postrix::TGWide const gwide(root);
    gwide.CreateDirectories();
    bench::WritePlain(gwide.AppListFile(), std::string("First Tool\r\n") + kShownApp + "\r\n");
    bench::WritePlain(root / "settings.dat",
                      std::string("[SETTINGS]\r\nLastAppLoaded=") + kShownApp + "\r\n");
    if (sites > 0) {
        bench::WriteGeneratedLibrary(gwide, sites, kShownApp);
    }
}

// One start of the program over a workspace, as its main() runs it (no single-instance check or keyring:
// their cost does not depend on the library); the main window's state is checked once it is shown.
class StartUp {
public:
    StartUp(fs::path root, fs::path config) : root_(std::move(root)), config_(std::move(config)) {}

    // Seconds from the splash's creation until the main window is on screen; `rows` is what it shows.
    double Run(std::size_t& rows) {
        auto const start = std::chrono::steady_clock::now();
        auto splash = std::make_unique<postrix::gui::TSplashForm>();
        splash->show();
        postrix::Session::Options options;
        options.root_dir = root_;
        options.user_config_dir = config_;
        auto window =
            std::make_unique<postrix::gui::TMainFrm>(std::move(options), prompts_, secrets_, shell_);
        if (!window->LoadWorkspace()) {
            throw std::runtime_error("the workspace did not load");
        }
        splash->waitForTimer();
        window->show();
        while (window->windowHandle() == nullptr || !window->windowHandle()->isExposed()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        splash.reset();
        QCoreApplication::processEvents(); // the first paint
        std::chrono::duration<double> const waited = std::chrono::steady_clock::now() - start;
        rows = window->session().catalogue.appName() == kShownApp ? window->session().selection.rows().size()
                                                                  : 0;
        return waited.count();
    }

private:
    fs::path root_;
    fs::path config_;
    postrix::SilentPrompts prompts_;
    postrix::FileSecretStore secrets_{config_ / "secrets.dat"};
    NoShell shell_;
};

void RegisterStartUp(const char* name, StartUp& start_up, std::size_t expected_rows) {
    benchmark::RegisterBenchmark(name,
                                 [&start_up, expected_rows](benchmark::State& state) {
                                     for (auto _ : state) {
                                         std::size_t rows = 0;
                                         state.SetIterationTime(start_up.Run(rows));
                                         if (rows != expected_rows) {
                                             state.SkipWithError("the window shows the wrong rows");
                                         }
                                     }
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }

    bench::Sandbox const sandbox;
    WriteWorkspace(sandbox.path() / "empty", 0);
    WriteWorkspace(sandbox.path() / "large", kLargeLibrary);
    StartUp empty(sandbox.path() / "empty", sandbox.path() / "config-empty");
    StartUp large(sandbox.path() / "large", sandbox.path() / "config-large");
    // A first start of each does the one-time work of a new workspace, and shows the rows are all there.
    std::size_t rows = 0;
    empty.Run(rows);
    if (rows != 0 || (large.Run(rows), rows != static_cast<std::size_t>(kLargeLibrary))) {
        std::fprintf(stderr, "the workspaces do not start as expected\n");
        return 1;
    }

    RegisterStartUp("StartUpEmptyLibrary", empty, 0);
    RegisterStartUp("StartUp20000Sites", large, kLargeLibrary);

    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    reporter.PrintTime("start-up, empty library", "StartUpEmptyLibrary");
    reporter.PrintTime("start-up, 20,000 sites", "StartUp20000Sites");
    reporter.PrintRatio("start-up 20,000 sites / empty library", "StartUp20000Sites", "StartUpEmptyLibrary");
    std::cout.flush();
    return 0;
}
