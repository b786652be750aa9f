// One running copy per user: a second copy wakes the first and ends, showing nothing.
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

// A portable copy of the program in its own folder, so its workspace lands there.
// The program copied into the folder with the marker that makes a copy portable, so its workspace is the
// folder itself.
QString PortableCopy(const std::filesystem::path& folder) {
    auto const target = folder / "postrix";
    std::filesystem::copy_file(POSTRIX_EXE, target);
    std::ofstream(folder / "portable").flush();
    return QString::fromStdString(target.string());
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

        postrix::gui::SingleInstance first;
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

    void twoRealProgramsLeaveOneRunning() {
        postrix::test::TempDir tmp;
        postrix::test::TempDir home;
        postrix::test::TempDir first_dir;
        postrix::test::TempDir second_dir;
        auto const env = ProgramEnvironment(tmp.path(), home.path());

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(PortableCopy(first_dir.path()), {});
        QVERIFY(first.waitForStarted(10000));
        // Ready once its workspace exists and it listens.
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(first_dir.path() / "data"), 20000);

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(PortableCopy(second_dir.path()), {});
        QVERIFY(second.waitForStarted(10000));
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!std::filesystem::exists(second_dir.path() / "data"));
        QCOMPARE(first.state(), QProcess::Running);

        // A copy that dies leaves its lock and socket behind; the next copy must still start.
        first.kill();
        QVERIFY(first.waitForFinished(5000));
        postrix::test::TempDir third_dir;
        QProcess third;
        third.setProcessEnvironment(env);
        third.start(PortableCopy(third_dir.path()), {});
        QVERIFY(third.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(third_dir.path() / "data"), 20000);
        QCOMPARE(third.state(), QProcess::Running);
        third.kill();
        third.waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
