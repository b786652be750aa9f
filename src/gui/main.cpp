// Start-up: one copy per user, the splash, the workspace, the main window.
#include "app/DesktopShell.h"
#include "app/MainFrm.h"
#include "app/Messages.h"
#include "app/QtPrompts.h"
#include "app/SingleInstance.h"
#include "app/Splash.h"
#include "workspace/ShippedData.h"
#include "workspace/UserConfig.h"

#include "KeychainSecretStore.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

bool HasDisplay() {
    for (char const* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (char const* value = std::getenv(name); value && *value) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace postrix;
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

    gui::SingleInstance instance;
    if (instance.WakeRunningCopy()) {
        return 0;
    }

    std::filesystem::path const program_dir = QCoreApplication::applicationDirPath().toStdString();
    KeychainSecretStore secrets(DefaultSecretFile());
    gui::DesktopShell shell;
    gui::QtPrompts prompts(nullptr);

    auto splash = std::make_unique<gui::TSplashForm>();
    splash->show();

    std::unique_ptr<gui::TMainFrm> main_window;
    bool started = false;
    try {
        Session::Options options;
        options.root_dir = program_dir;
        options.user_config_dir = PostrixUserConfigDir(UserConfigHome());
        options.shipped_data = FindShippedData(program_dir, POSTRIX_SOURCE_DATA_DIR);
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
