// Start-up: one copy per user and workspace, the splash, the workspace, the main window.
#include "core/ports/Messages.h"
#include "core/workspace/UserConfig.h"
#include "core/workspace/WorkspaceLocation.h"
#include "gui/app/DesktopShell.h"
#include "gui/app/QtPrompts.h"
#include "gui/app/SingleInstance.h"
#include "gui/app/TMainFrm.h"
#include "gui/app/TSplashForm.h"

#include "KeychainSecretStore.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// A variable that is set but empty counts as missing. QT_QPA_PLATFORM is accepted as well, so a
// run on a Qt platform that needs no display server, such as offscreen, gets past this check.
bool HasDisplay() {
    for (char const* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (char const* value = std::getenv(name); value && *value) {
            return true;
        }
    }
    return false;
}

// Our own options; anything else (Qt's options, files a desktop launcher passes) is left to Qt.
struct StartOptions {
    bool version = false;
    bool help = false;
    std::optional<std::filesystem::path> workspace;
    // When not empty, main prints it and leaves with 2 before it looks at the other fields.
    std::string error;
};

// When --workspace is given twice the later folder wins: "--workspace a --workspace b" ends with
// b. An error, once set, stays set even if a good folder follows.
StartOptions ParseStartOptions(int argc, char* argv[]) {
    StartOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string_view const arg = argv[i];
        if (arg == "--version") {
            options.version = true;
        } else if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--workspace" || arg.starts_with("--workspace=")) {
            std::string_view value;
            if (arg == "--workspace") {
                // The folder is consumed here with ++i, so the loop does not read it as an option:
                // in "--workspace --help" the folder is called "--help". As the last argument,
                // --workspace leaves the value empty and ends in the error below.
                value = i + 1 < argc ? std::string_view(argv[++i]) : std::string_view();
            } else {
                // Cuts the 12 characters of the prefix: "--workspace=/tmp/a" leaves "/tmp/a", and
                // a bare "--workspace=" leaves nothing, which is refused below.
                value = arg.substr(std::string_view("--workspace=").size());
            }
            if (value.empty()) {
                options.error = "--workspace needs a folder";
            } else {
                // A relative folder is resolved against the current directory now, so the stored
                // path does not depend on it later.
                options.workspace = std::filesystem::absolute(std::filesystem::path(value));
            }
        }
    }
    return options;
}

// The program file's folder, known before Qt starts (--version must work without a display).
std::filesystem::path ProgramFolder(char const* argv0) {
    std::error_code ec;
    // The kernel's link names the running program even when it was found through PATH, where
    // argv[0] may be a bare name. argv[0] serves only when the link cannot be read.
    auto const exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::absolute(argv0, ec).parent_path() : exe.parent_path();
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace postrix;
    StartOptions const start = ParseStartOptions(argc, argv);
    if (!start.error.empty()) {
        std::fprintf(stderr, "postrix: %s\nTry 'postrix --help'.\n", start.error.c_str());
        return 2;
    }
    if (start.help) {
        std::fputs("Usage: postrix [--workspace DIR] [--version]\n\n"
                   "  --workspace DIR  The workspace folder (made when missing). Without it: the program's\n"
                   "                   folder for a portable copy, else $XDG_DATA_HOME/Postrix.\n"
                   "  --version        Show the version and the workspace in use, and exit.\n",
                   stdout);
        return 0;
    }
    WorkspaceLocation const location =
        LocateWorkspace({ProgramFolder(argv[0]), start.workspace, UserDataHome(),
                         std::filesystem::path(POSTRIX_SOURCE_DATA_DIR)});
    if (start.version) {
        std::printf("%.*s\n%s\n", static_cast<int>(msg::kMainCaption.size()), msg::kMainCaption.data(),
                    DescribeWorkspace(location).c_str());
        return 0;
    }
    if (!HasDisplay()) {
        std::fputs("Postrix needs a desktop to show its window, and none was found (DISPLAY is not set).\n"
                   "Start it from a desktop session, or inside a virtual display:\n"
                   "    xvfb-run -a -s '-screen 0 1280x800x24' postrix\n"
                   "The headless front end, postrix-cli, works without one.\n",
                   stderr);
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(msg::kProgramTitle.data(), msg::kProgramTitle.size()));
    QApplication::setApplicationVersion(QString::fromUtf8(kProductVersion.data(), kProductVersion.size()));
    // The desktop entry's name: Wayland compositors match the window to the menu entry and its icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("postrix"));

    gui::SingleInstance instance(gui::SingleInstance::NameFor(location.root));
    if (instance.WakeRunningCopy()) {
        return 0;
    }

    KeychainSecretStore secrets(DefaultSecretFile());
    gui::DesktopShell shell;
    gui::QtPrompts prompts(nullptr);

    auto splash = std::make_unique<gui::TSplashForm>();
    splash->show();

    std::unique_ptr<gui::TMainFrm> main_window;
    bool started = false;
    try {
        if (!PrepareWorkspace(location)) {
            throw std::runtime_error("the workspace folder cannot be made");
        }
        Session::Options options;
        options.root_dir = location.root;
        options.user_config_dir = PostrixUserConfigDir(UserConfigHome());
        options.shipped_data = location.shipped_data;
        options.workspace_mode = location.mode;
        main_window = std::make_unique<gui::TMainFrm>(std::move(options), prompts, secrets, shell);
        prompts.setParent(main_window.get());
        started = main_window->LoadWorkspace();
    } catch (const std::exception&) {
        started = false;
    }

    splash->waitForTimer();
    if (!started) {
        splash.reset();
        QMessageBox::critical(nullptr, QStringLiteral("Postrix"),
                              QString::fromUtf8(msg::kInitFailed.data(), msg::kInitFailed.size()));
        return 1;
    }

    QObject::connect(&instance, &gui::SingleInstance::wakeRequested, main_window.get(),
                     &gui::TMainFrm::WakeUp);
    main_window->show();
    splash.reset();
    return QApplication::exec();
}
