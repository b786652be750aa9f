// One running copy per user and workspace: a second copy on the same workspace wakes the first and ends,
// showing nothing; a copy on another workspace runs beside it.
#include "gui/app/SingleInstance.h"
#include "support/TempDir.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace {

// Every copy here meets in a private temporary folder, apart from the real user's running copy.
QProcessEnvironment ProgramEnvironment(const std::filesystem::path& tmp, const std::filesystem::path& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), QString::fromStdString(tmp.string()));
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home.string()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((home / ".config").string()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return env;
}

// Points this process's temporary folder somewhere else for one test.
class TmpDirOverride {
public:
    explicit TmpDirOverride(const std::filesystem::path& dir)
        : old_(qgetenv("TMPDIR")), had_(qEnvironmentVariableIsSet("TMPDIR")) {
        qputenv("TMPDIR", QByteArray::fromStdString(dir.string()));
    }
    ~TmpDirOverride() {
        if (had_) {
            qputenv("TMPDIR", old_);
        } else {
            qunsetenv("TMPDIR");
        }
    }

private:
    QByteArray old_;
    bool had_;
};

// The program copied into the folder with the marker that makes a copy portable, so its workspace is the
// folder itself.
QString PortableCopy(const std::filesystem::path& folder) {
    auto const target = folder / "postrix";
    std::filesystem::copy_file(POSTRIX_EXE, target);
    std::ofstream(folder / "portable").flush();
    return QString::fromStdString(target.string());
}

// The real program as a child process, ended with the test whatever happened.
class Program {
public:
    Program(const QProcessEnvironment& env, const QString& exe, const QStringList& args) {
        process_.setProcessEnvironment(env);
        process_.start(exe, args);
    }
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    QProcess& operator*() { return process_; }
    QProcess* operator->() { return &process_; }

private:
    QProcess process_;
};

QStringList OnWorkspace(const std::filesystem::path& folder) {
    return {QStringLiteral("--workspace"), QString::fromStdString(folder.string())};
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void secondProgramWakesTheListeningCopyAndEnds() {
        postrix::test::TempDir tmp;
        postrix::test::TempDir home;
        postrix::test::TempDir program_dir;
        TmpDirOverride const meet_there(tmp.path());

        // Named after the portable copy's folder, which is its workspace, spelled another way.
        postrix::gui::SingleInstance first(
            postrix::gui::SingleInstance::NameFor(program_dir.path() / "data" / ".." / ""));
        QVERIFY(!first.WakeRunningCopy()); // nobody else: this copy listens
        QSignalSpy woken(&first, &postrix::gui::SingleInstance::wakeRequested);

        QProcess second;
        second.setProcessEnvironment(ProgramEnvironment(tmp.path(), home.path()));
        second.start(PortableCopy(program_dir.path()), {});
        QVERIFY(second.waitForStarted(10000));
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(woken.count(), 1, 5000);
        // It ended before touching its workspace.
        QVERIFY(!std::filesystem::exists(program_dir.path() / "data"));
    }

    void aCopyOnTheSameWorkspaceEndsAndOneOnAnotherRuns() {
        postrix::test::TempDir tmp;
        postrix::test::TempDir home;
        postrix::test::TempDir folders;
        auto const env = ProgramEnvironment(tmp.path(), home.path());
        auto const first_ws = folders.path() / "first";
        auto const second_ws = folders.path() / "second";
        auto const exe = QStringLiteral(POSTRIX_EXE);

        Program first(env, exe, OnWorkspace(first_ws));
        QVERIFY(first->waitForStarted(10000));
        // Ready once its workspace exists: it makes it only after it took the name and listens.
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(first_ws / "data"), 20000);

        Program second(env, exe, OnWorkspace(second_ws));
        QVERIFY(second->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(second_ws / "data"), 20000);
        QCOMPARE(second->state(), QProcess::Running);
        QCOMPARE(first->state(), QProcess::Running);

        // The first workspace however it is spelled: each later copy ends at once, the first two run on.
        std::filesystem::create_directory_symlink(first_ws, folders.path() / "link");
        for (auto const& spelling :
             {first_ws, std::filesystem::path(first_ws.string() + "/"), folders.path() / "link",
              first_ws / "data" / "..", folders.path() / "second" / ".." / "first"}) {
            Program again(env, exe, OnWorkspace(spelling));
            QVERIFY(again->waitForStarted(10000));
            QTRY_COMPARE_WITH_TIMEOUT(again->state(), QProcess::NotRunning, 20000);
            QVERIFY2(again->exitStatus() == QProcess::NormalExit && again->exitCode() == 0, spelling.c_str());
        }
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(second->state(), QProcess::Running);

        // A portable copy's workspace is its own folder: another name again.
        postrix::test::TempDir portable_dir;
        Program portable(env, PortableCopy(portable_dir.path()), {});
        QVERIFY(portable->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(portable_dir.path() / "data"), 20000);
        QCOMPARE(portable->state(), QProcess::Running);

        // A copy that dies leaves its lock and socket behind; the next copy on its workspace must still
        // start.
        first->kill();
        QVERIFY(first->waitForFinished(5000));
        std::filesystem::remove_all(first_ws / "data");
        Program third(env, exe, OnWorkspace(first_ws));
        QVERIFY(third->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(first_ws / "data"), 20000);
        QCOMPARE(third->state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
