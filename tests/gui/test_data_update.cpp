// The data-file update: its window against a real loopback server, the File menu's two commands and the
// restart they end with.
#include "GuiTestSupport.h"

#include "core/net/CurlHttpClient.h"
#include "core/net/LoopbackHttpServer.h"
#include "core/partners/SimtelPassword.h"
#include "core/ports/Messages.h"
#include "core/sites/DataUpdate.h"
#include "core/workspace/AtomicFile.h"
#include "core/workspace/ProfileFile.h"
#include "gui/app/TMainFrm.h"
#include "gui/sites/Tgeteng.h"
#include "gui/submit/RunWidgets.h"
#include "support/FixedClock.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"
#include "support/ZipFixture.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <chrono>

using namespace postrix;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

QStringList Lines(const QListWidget& list) {
    QStringList lines;
    for (int i = 0; i < list.count(); ++i) {
        lines << list.item(i)->text();
    }
    return lines;
}

// The publisher's archive: a new site list, the Simtel site's settings without a password, a category list.
std::string LibraryArchive(const fs::path& scratch) {
    return test::ZipBytes(scratch, {{"Sites.dat", "Acme\r\nSimtel\r\n"},
                                    {"engines/Acme.ini", "[SETTINGS]\r\nURL=http://acme.example/\r\n"},
                                    {"engines/Simtel.ini", "[SETTINGS]\r\nLOGIN_PASSWORD=\r\n"},
                                    {"engines/Acme Cat1.cat", "Games\r\n"},
                                    {"../escape.ini", "no"}});
}

void PointUpdatesAt(const fs::path& root, const test::LoopbackHttpServer& server) {
    ProfileFile(root / "settings.dat").WriteText("ENDPOINTS", "UpdateServer", "http://" + server.HostPort());
}

QAction& Action(const gui::TMainFrm& window, const char* name) {
    return test::Child<QAction>(window, QString::fromLatin1(name));
}

} // namespace

class TestDataUpdate : public QObject {
    Q_OBJECT

private slots:
    void theWindowShowsItsControlsAndAFailedDownloadKeepsItOpen() {
        test::TempDir root;
        TGWide const gwide(root.path());
        gwide.CreateDirectories();
        Settings settings;
        test::ScriptedPrompts prompts;
        test::RefusingPort refusing;
        gui::Tgeteng window(gwide, settings,
                            "http://" + std::string("127.0.0.1:") + std::to_string(refusing.Port()) +
                                "/postrix/engines/pxsites.zip",
                            prompts);
        test::ShowAndWait(window);
        QCOMPARE(window.windowTitle(), QStringLiteral("Update Data Files"));
        auto& status = test::Child<QLabel>(window, "Label4");
        auto& start = test::Child<QPushButton>(window, "Button1");
        auto& percent = test::Child<gui::LedCounter>(window, "percent");
        auto& bar = test::Child<QProgressBar>(window, "bar");
        QCOMPARE(status.text(), QStringLiteral("Status:"));
        QCOMPARE(postrix::test::Shown(start.text()), QStringLiteral("Start Update"));
        QCOMPARE(bar.maximum(), 100);
        QCOMPARE(percent.Value(), 0);
        QVERIFY(!test::Child<QListWidget>(window, "lTrack").isVisible());
        test::ExpectNothingClipped(window);
        test::SavePicture(window, QStringLiteral("update-window"));

        QTest::mouseClick(&start, Qt::LeftButton);
        QVERIFY(!start.isEnabled());
        QTRY_VERIFY(start.isEnabled());

        QCOMPARE(status.text(), QStringLiteral("Connecting to Quillmark Server"));
        QCOMPARE(prompts.log.size(), std::size_t{1});
        QVERIFY(QString::fromStdString(prompts.log[0]).startsWith("message:"));
        QVERIFY(window.isVisible());
        QVERIFY(!window.Completed());

        // A long status (an extractor's error names the archive's path) stays whole.
        status.setText(QStringLiteral("Error Msg from DLL: Unable to open ") +
                       QString::fromStdString((gwide.UpdatesDir() / "pxsites.zip").string()) +
                       QStringLiteral(": Not a zip archive"));
        QTest::qWait(50);
        test::ExpectNothingClipped(window);
        test::SavePicture(window, QStringLiteral("update-window-error"));
    }

    void closingDuringADownloadCancelsIt() {
        test::TempDir root;
        TGWide const gwide(root.path());
        gwide.CreateDirectories();
        test::ScriptedPrompts prompts;
        test::LoopbackHttpServer slow({200, "late", 10000ms});
        gui::Tgeteng window(gwide, Settings{}, slow.Url("/postrix/engines/pxsites.zip"), prompts);
        test::ShowAndWait(window);
        QTest::mouseClick(&test::Child<QPushButton>(window, "Button1"), Qt::LeftButton);
        QTRY_COMPARE(slow.Requests().size(), std::size_t{1});
        auto const started = std::chrono::steady_clock::now();

        window.close();

        QVERIFY(std::chrono::steady_clock::now() - started < 2s);
        QVERIFY(!window.isVisible());
        QVERIFY(!window.Completed());
        QVERIFY(!window.Running());
        QCoreApplication::processEvents();
        QVERIFY(prompts.log.empty());
        QVERIFY(!fs::exists(gwide.UpdatesDir() / "pxsites.zip"));
    }

    void updateDataFilesEndsWithARestart() {
        test::MainWindowFixture<> f;
        test::TempDir scratch;
        test::LoopbackHttpServer server({200, LibraryArchive(scratch.path()), 0ms});
        f.window = f.OpenWindow(true);
        f.ShowWindow();
        PointUpdatesAt(f.root.path(), server);
        Session& session = f.window->session();
        session.SimtelPassword = "upload-pw";
        session.AppInfoChanged(); // no question may come
        session.catalogue.CompanyInfoChanged();
        session.siteBuilder.MarkChanged();

        auto& update = Action(*f.window, "Mnu_UpdateDataFiles");
        auto& undo = Action(*f.window, "Mnu_UndoDataUpdate");
        QList<QAction*> const file_actions = test::Child<QMenu>(*f.window, "FileMenu").actions();
        QCOMPARE(file_actions.indexOf(&undo), file_actions.indexOf(&update) + 1);
        QCOMPARE(update.text(), QStringLiteral("&Update Data Files"));
        QCOMPARE(undo.text(), QStringLiteral("Undo Last Data Update"));
        QVERIFY(update.isEnabled());
        QVERIFY(!undo.isEnabled());

        QStringList trace;
        test::WhenModalShown<gui::Tgeteng>([&trace](gui::Tgeteng& dialog) {
            QTest::mouseClick(&test::Child<QPushButton>(dialog, "Button1"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(dialog.Completed(), 10000);
            trace = Lines(test::Child<QListWidget>(dialog, "lTrack"));
        });
        update.trigger();

        QCOMPARE(f.prompts.log, (std::vector<std::string>{"message:Data File Update Complete", "beep",
                                                          "message:You must now restart Postrix!"}));
        QVERIFY(session.RestartPending);
        QVERIFY(!f.window->isVisible());
        QVERIFY(trace.first().startsWith("Connected: 127.0.0.1 port "));
        QVERIFY(trace.contains(QStringLiteral("Disconnected: OK")));
        QCOMPARE(trace.last(), QStringLiteral("Skipped \"../escape.ini\": its name leads out of the folder"));
        TGWide const& gwide = session.gwide();
        QCOMPARE(*ReadFileBytes(gwide.SitesDir() / "Sites.dat"), std::string("Acme\r\nSimtel\r\n"));
        QVERIFY(fs::exists(gwide.CatDir() / "Acme Cat1.cat"));
        QVERIFY(!fs::exists(f.root.path() / "escape.ini"));
        // The password in use is stored into the Simtel site file the update has just replaced.
        QCOMPARE(LoadSimtelPassword(gwide), std::string("upload-pw"));
        QVERIFY(LastDataBackup(gwide).has_value());
    }

    void anArchiveThatUpdatesNothingAsksNoRestart() {
        test::MainWindowFixture<> f;
        // The end record of an archive with no members.
        test::LoopbackHttpServer server({200, std::string("PK\x05\x06", 4) + std::string(18, '\0'), 0ms});
        f.window = f.OpenWindow(true);
        f.ShowWindow();
        PointUpdatesAt(f.root.path(), server);
        TGWide const& gwide = f.window->session().gwide();
        std::string const old_list = *ReadFileBytes(gwide.SitesDir() / "Sites.dat");

        QString status;
        bool open_after = false;
        test::WhenModalShown<gui::Tgeteng>([&](gui::Tgeteng& dialog) {
            auto& start = test::Child<QPushButton>(dialog, "Button1");
            QTest::mouseClick(&start, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(start.isEnabled() && !dialog.Running(), 10000);
            QTest::qWait(50);
            status = test::Child<QLabel>(dialog, "Label4").text();
            open_after = dialog.isVisible() && !dialog.Completed();
            dialog.reject();
        });
        Action(*f.window, "Mnu_UpdateDataFiles").trigger();

        QString const failure = QString::fromUtf8(msg::kUpdateNoDataFiles.data(),
                                                  static_cast<qsizetype>(msg::kUpdateNoDataFiles.size()));
        QCOMPARE(status, failure);
        QVERIFY(open_after);
        QCOMPARE(f.prompts.log, (std::vector<std::string>{"message:" + failure.toStdString()}));
        QVERIFY(!f.window->session().RestartPending);
        QVERIFY(f.window->isVisible());
        QCOMPARE(*ReadFileBytes(gwide.SitesDir() / "Sites.dat"), old_list);
        QVERIFY(!LastDataBackup(gwide));
    }

    void undoLastDataUpdatePutsTheOldLibraryBack() {
        test::MainWindowFixture<> f;
        f.window = f.OpenWindow(true);
        TGWide const& gwide = f.window->session().gwide();
        std::string const old_list = *ReadFileBytes(gwide.SitesDir() / "Sites.dat");
        {
            // An update made earlier, from an archive on disk.
            struct Silent : DataUpdateView {
                void Status(std::string_view) override {}
                void BarRange(std::uint64_t) override {}
                void BarPosition(std::uint64_t) override {}
                void Percent(int) override {}
                void Trace(std::string_view, bool) override {}
                void Message(std::string_view) override {}
            } view;
            CurlHttpClient http;
            test::FixedClock clock;
            DataUpdate earlier(gwide, Settings{}, http, clock, view);
            test::WriteZip(earlier.ArchiveFile(), {{"Sites.dat", "Only\r\n"}, {"New.ini", "[SETTINGS]\r\n"}});
            QVERIFY(earlier.Unpack());
        }
        f.ShowWindow();
        QMenu& file_menu = test::Child<QMenu>(*f.window, "FileMenu");
        QMetaObject::invokeMethod(&file_menu, "aboutToShow");
        auto& undo = Action(*f.window, "Mnu_UndoDataUpdate");
        QVERIFY(undo.isEnabled());

        f.prompts.answers = {Answer::No};
        undo.trigger();
        QVERIFY(f.window->isVisible());
        QCOMPARE(*ReadFileBytes(gwide.SitesDir() / "Sites.dat"), std::string("Only\r\n"));

        f.prompts.answers = {Answer::Yes};
        undo.trigger();

        std::string const question = "ask:" + msg::UndoUpdateQuestion("2026-03-05 090702");
        QCOMPARE(f.prompts.log, (std::vector<std::string>{question, question, "beep",
                                                          "message:You must now restart Postrix!"}));
        QVERIFY(!f.window->isVisible());
        QCOMPARE(*ReadFileBytes(gwide.SitesDir() / "Sites.dat"), old_list);
        QVERIFY(!fs::exists(gwide.SitesDir() / "New.ini"));
        QVERIFY(!LastDataBackup(gwide));
    }
};

QTEST_MAIN(TestDataUpdate)
#include "test_data_update.moc"
