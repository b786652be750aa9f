// The Catalogues tab and File > Export for Catalogues in a real main window over a temporary workspace: the
// tab's fields saved into the record, the local file's SHA-256 against sha256sum's, and the dialog's check,
// files, commit into a git clone and push to a loopback feed.
#include "GuiTestSupport.h"

#include "core/ports/Messages.h"
#include "core/publish/FeedPush.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/ProfileFile.h"
#include "gui/catalogue/AppInfoPage.h"
#include "gui/catalogue/TCatalogueExportFrm.h"
#include "support/ChildServer.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <cstdlib>
#include <fstream>

using namespace postrix;
using test::Child;

namespace {

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// What a program prints for args, or an empty text when it fails.
QString Run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList Files(const std::filesystem::path& folder) {
    QStringList files;
    if (std::filesystem::exists(folder)) {
        for (auto const& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().string().find("/.git/") == std::string::npos) {
                files << Q(std::filesystem::relative(entry.path(), folder).generic_string());
            }
        }
    }
    files.sort();
    return files;
}

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A workspace whose application "Zip Tool" of "Acme Software" meets every catalogue's rules; its installer
// is a real file of the workspace.
struct Fixture : test::MainWindowFixture<> {
    test::TempDir out;

    Fixture() {
        test::WriteToolWorkspace(root.path(), "");
        window = OpenWindow();
        // The first showing loads the application last used: the one made here comes after it.
        ShowWindow();
        Session& s = window->session();
        prompts.names = {std::string("Acme Software"), std::string("Zip Tool")};
        s.catalogue.NewCompany();
        s.NewApp();
        s.catalogue.editableCompany().pubpage = "https://acme.example/";
        s.catalogue.CompanyInfoChanged();
        std::ofstream(installer(), std::ios::binary) << "MZ installer bytes";
        AppRecord& a = s.catalogue.editableApp();
        a.char8name = "ZIPTOOL";
        a.version = "2.1.0";
        a.shortdesc = "Packs files into small archives";
        a.longdesc = {"Zip Tool packs files into archives.", "Fast and safe."};
        a.appurl = "https://acme.example/ziptool/";
        a.dl1_32 = "https://acme.example/dl/ziptool-2.1.0-setup.exe";
        a.localpath = installer().string();
        a.license = "MIT";
        a.licenseurl = "https://acme.example/license";
        a.installertype = "nullsoft";
        a.arch = "x64";
        a.tags = "zip, archive";
        s.AppInfoChanged();
        Page().ShowRecords();
    }

    std::filesystem::path installer() const { return root.path() / "files" / "ziptool-2.1.0-setup.exe"; }
    gui::AppInfoPage& Page() const { return *window->findChild<gui::AppInfoPage*>(); }
    template <typename T> T& get(const char* name) const { return Child<T>(*window, name); }

    void ShowCatalogueSheet() {
        get<QTabWidget>("PageControl1").setCurrentWidget(&get<QWidget>("AppInfoSheet"));
        get<QTabWidget>("AppInfoPages").setCurrentWidget(&get<QWidget>("CatalogueSheet"));
    }

    std::string AppValue(const char* key) const {
        return ProfileFile(root.path() / "data" / "Zip Tool.dat").ReadText("APPINFO", key, "<missing>");
    }
};

// The dialog over the fixture's window, its output folder chosen through the browse button.
struct Dialog {
    gui::TCatalogueExportFrm frm;

    Dialog(Fixture& f, const std::filesystem::path& folder)
        : frm(f.window->session(), f.secrets, f.window.get()) {
        frm.SetFolderChooser([folder](const QString&) { return Q(folder.string()); });
        frm.show();
        click("OutputBrowseBtn");
    }
    template <typename T> T& get(const char* name) { return Child<T>(frm, name); }
    void click(const char* name) { get<QAbstractButton>(name).click(); }
    void Choose(bool winget, bool chocolatey, bool scoop) {
        get<QCheckBox>("WingetBox").setChecked(winget);
        get<QCheckBox>("ChocolateyBox").setChecked(chocolatey);
        get<QCheckBox>("ScoopBox").setChecked(scoop);
    }
    // Clicks the button and waits for the work it starts.
    void Press(const char* name) {
        click(name);
        QTRY_VERIFY_WITH_TIMEOUT(!frm.Working(), 20000);
    }
    QStringList Findings() {
        QStringList rows;
        auto& table = get<QTreeWidget>("FindingsList");
        for (int i = 0; i < table.topLevelItemCount(); ++i) {
            auto const* item = table.topLevelItem(i);
            rows << item->text(0) + " | " + item->text(1) + " " + item->text(2);
        }
        return rows;
    }
    QString Status() { return get<QLabel>("StatusLbl").text(); }
    QString Result() { return get<QPlainTextEdit>("ResultText").toPlainText(); }
};

} // namespace

class TestCatalogueExport : public QObject {
    Q_OBJECT

private slots:
    void theTabsFieldsAreSavedIntoTheRecord() {
        Fixture f;
        f.ShowCatalogueSheet();
        struct Case {
            const char* control;
            const char* key;
            QString value;
        };
        std::vector<Case> const cases{
            {"license", "LICENSE", "GPL-3.0-only"},
            {"licenseurl", "LICENSEURL", "https://acme.example/gpl"},
            {"packageid", "PACKAGEID", "Acme.ZipTool"},
            {"installertype", "INSTALLERTYPE", "msi"},
            {"arch", "ARCH", "arm64"},
            {"silentargs", "SILENTARGS", "/quiet /norestart"},
            {"tags", "TAGS", "zip, packer"},
            {"releasenotesurl", "RELEASENOTESURL", "https://acme.example/changes"},
        };
        for (auto const& c : cases) {
            if (auto* pick = f.window->findChild<QComboBox*>(c.control)) {
                QCOMPARE(test::Items(*pick).size(), c.key == std::string("ARCH") ? 4 : 9);
                test::PickFromList(*pick, c.value);
            } else {
                auto& edit = f.get<QLineEdit>(c.control);
                QVERIFY2(test::LabelOf(*f.window, edit) != nullptr, c.control);
                edit.selectAll();
                test::TypeText(edit, c.value);
            }
        }
        test::SavePicture(*f.window, "catalogues-tab");
        f.get<QPushButton>("SaveAppBtn5").click();
        for (auto const& c : cases) {
            QCOMPARE(Q(f.AppValue(c.key)), c.value);
        }
        // Written after the keys older programs know, so they keep reading their own.
        std::string const text = ReadText(f.root.path() / "data" / "Zip Tool.dat");
        QVERIFY(text.find("PADURL=") < text.find("LICENSE="));
    }

    void theTabShowsTheFilesSha256SizeAndDate() {
        Fixture f;
        // Larger than one read, and not a multiple of it.
        std::string bytes;
        for (long long i = 0; bytes.size() < 3'000'017; ++i) {
            bytes += std::to_string(i * 7919) + '\n';
        }
        bytes.resize(3'000'017);
        std::filesystem::path const big = f.root.path() / "files" / "big.exe";
        std::ofstream(big, std::ios::binary) << bytes;
        QString const expected = Run("sha256sum", {Q(big.string())}).section(' ', 0, 0);
        QCOMPARE(expected.size(), 64);

        auto& localpath = f.get<QLineEdit>("localpath");
        auto& sha = f.get<QLineEdit>("sha256");
        auto& facts = f.get<QLabel>("FileFactsLbl");
        localpath.setText(Q(big.string()));
        // Showing the tab reads the file named.
        f.ShowCatalogueSheet();
        QTRY_COMPARE(sha.text(), expected);
        QVERIFY2(facts.text().startsWith("3000017 bytes, modified 20"), qPrintable(facts.text()));
        QVERIFY(sha.isReadOnly());
        test::SavePicture(*f.window, "catalogues-tab-sha256");

        struct Case {
            QString path;
            QString sha; // shown after Compute
            QString facts;
        };
        std::string const missing = (f.root.path() / "files" / "gone.exe").string();
        std::vector<Case> const cases{
            {Q(missing), "", Q(msg::DigestUnreadable(missing))},
            {"", "", Q(msg::kDigestNoFile)},
            {Q(f.installer().string()), Run("sha256sum", {Q(f.installer().string())}).section(' ', 0, 0),
             "18 bytes, modified "},
        };
        for (auto const& c : cases) {
            localpath.setText(c.path);
            f.get<QPushButton>("ComputeBtn").click();
            QTRY_VERIFY(f.get<QPushButton>("ComputeBtn").isEnabled());
            QCOMPARE(sha.text(), c.sha);
            QVERIFY2(facts.text().startsWith(c.facts), qPrintable(facts.text()));
        }
        // The file is read off the window's thread: the click returns at once, and the window says so.
        localpath.setText(Q(big.string()));
        f.get<QPushButton>("ComputeBtn").click();
        QVERIFY(f.Page().DigestRunning());
        QCOMPARE(facts.text(), Q(msg::kDigestReading));
        QVERIFY(!f.get<QPushButton>("ComputeBtn").isEnabled());
        QTRY_COMPARE(sha.text(), expected);

        // Another application's file is another digest: what was shown goes.
        localpath.setText(Q(f.installer().string()));
        f.Page().ShowRecords();
        QCOMPARE(sha.text(), QString());
    }

    void aBrokenRuleIsShownAndNothingIsWrittenUntilExportAnyway() {
        Fixture f;
        f.window->session().catalogue.editableApp().license.clear();
        f.window->session().AppInfoChanged();
        Dialog d(f, f.out.path());
        d.Press("ExportBtn");
        // Each catalogue that requires the field says so; Chocolatey does not.
        QCOMPARE(d.Findings(), (QStringList{"winget | Catalogues > Licence is empty: winget requires one",
                                            "Scoop | Catalogues > Licence is empty: Scoop requires one"}));
        QVERIFY(d.get<QPushButton>("ExportAnywayBtn").isVisible());
        QCOMPARE(Files(f.out.path()), QStringList{});
        QCOMPARE(d.Result(), Q(msg::kCatalogueNothingWritten));
        test::SavePicture(d.frm, "catalogue-export-findings");

        // A changed option is a new check.
        d.get<QCheckBox>("ScoopBox").setChecked(false);
        QVERIFY(!d.get<QPushButton>("ExportAnywayBtn").isVisible());
        d.get<QCheckBox>("ScoopBox").setChecked(true);
        d.Press("ExportBtn");
        d.Press("ExportAnywayBtn");
        QVERIFY(Files(f.out.path()).contains("zip-tool.json"));
        QVERIFY(
            Files(f.out.path()).contains("manifests/a/AcmeSoftware/ZipTool/2.1.0/AcmeSoftware.ZipTool.yaml"));
        QVERIFY2(d.Result().contains("Wrote "), qPrintable(d.Result()));
        QCOMPARE(d.get<QPushButton>("CancelBtn").text(), QStringLiteral("Close"));
    }

    void goodRecordsWriteEachCataloguesFiles() {
        Fixture f;
        Dialog d(f, f.out.path());
        d.Press("ExportBtn");
        QCOMPARE(d.Findings(), QStringList{});
        QVERIFY(!d.get<QPushButton>("ExportAnywayBtn").isVisible());
        QString const sha = Run("sha256sum", {Q(f.installer().string())}).section(' ', 0, 0);
        QString const winget = "manifests/a/AcmeSoftware/ZipTool/2.1.0/AcmeSoftware.ZipTool";
        QCOMPARE(Files(f.out.path()),
                 (QStringList{winget + ".installer.yaml", winget + ".locale.en-US.yaml", winget + ".yaml",
                              "zip-tool.2.1.0.nupkg", "zip-tool.json", "zip-tool/tools/chocolateyInstall.ps1",
                              "zip-tool/zip-tool.nuspec"}));
        test::SavePicture(d.frm, "catalogue-export-written");

        QString const installer = Q(ReadText(f.out.path() / (winget + ".installer.yaml").toStdString()));
        QVERIFY(installer.startsWith("# yaml-language-server: $schema="));
        QVERIFY2(installer.contains(QRegularExpression("InstallerSha256: \"?" + sha.toUpper() + "\"?\n",
                                                       QRegularExpression::CaseInsensitiveOption)),
                 qPrintable(installer));

        QXmlStreamReader nuspec(Q(ReadText(f.out.path() / "zip-tool" / "zip-tool.nuspec")));
        QString id;
        QString version;
        while (!nuspec.atEnd()) {
            if (nuspec.readNext() == QXmlStreamReader::StartElement) {
                if (nuspec.name() == QLatin1String("id")) {
                    id = nuspec.readElementText();
                } else if (nuspec.name() == QLatin1String("version")) {
                    version = nuspec.readElementText();
                }
            }
        }
        QVERIFY2(!nuspec.hasError(), qPrintable(nuspec.errorString()));
        QCOMPARE(id, QStringLiteral("zip-tool"));
        QCOMPARE(version, QStringLiteral("2.1.0"));
        QVERIFY(Q(ReadText(f.out.path() / "zip-tool" / "tools" / "chocolateyInstall.ps1")).contains(sha));

        QJsonParseError error{};
        QJsonObject const scoop =
            QJsonDocument::fromJson(QByteArray::fromStdString(ReadText(f.out.path() / "zip-tool.json")),
                                    &error)
                .object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(scoop["version"].toString(), QStringLiteral("2.1.0"));
        QCOMPARE(scoop["architecture"]["64bit"]["hash"].toString(), sha);
        QCOMPARE(scoop["license"]["identifier"].toString(), QStringLiteral("MIT"));
        QVERIFY(d.Result().contains("SHA-256: " + sha + " (18 bytes)"));
    }

    // A write that fails shows its reason; the next export, into a folder that can be written, starts clean.
    void aFailureShowsItsReasonAndTheNextExportStartsClean() {
        Fixture f;
        std::filesystem::path const blocked = f.out.path() / "taken";
        std::ofstream(blocked) << "a file where the folder would be";
        Dialog d(f, blocked);
        d.Choose(false, false, true);
        d.Press("ExportBtn");
        QVERIFY2(d.Status().startsWith("Unable to write"), qPrintable(d.Status()));
        QVERIFY(d.Status().contains(Q(blocked.string())));
        QVERIFY(d.Result().endsWith(d.Status()));
        QVERIFY(d.get<QPushButton>("ExportBtn").isEnabled());

        d.get<QLineEdit>("OutputEdit").setText(Q((f.out.path() / "free").string()));
        d.Press("ExportBtn");
        QCOMPARE(d.Status(), QString());
        QCOMPARE(Files(f.out.path() / "free"), QStringList{"zip-tool.json"});
    }

    void manifestsAreCommittedInAGitClone() {
        Fixture f;
        Dialog d(f, f.out.path());
        d.Choose(true, false, true);
        d.get<QCheckBox>("CommitBox").setChecked(true);
        // Not a clone: said before anything is written.
        d.click("ExportBtn");
        QCOMPARE(d.Status(), Q(msg::NotAGitClone(f.out.path().string())));
        QCOMPARE(Files(f.out.path()), QStringList{});

        QString const clone = Q(f.out.path().string());
        for (QStringList const& args : {QStringList{"init", "-q"},
                                        {"config", "user.email", "me@example.com"},
                                        {"config", "user.name", "Me"}}) {
            QCOMPARE(QProcess::execute("git", QStringList{"-C", clone} + args), 0);
        }
        d.Press("ExportBtn");
        QVERIFY2(!d.Status().isEmpty() || d.Result().contains("Committed in"), qPrintable(d.Result()));
        QCOMPARE(Run("git", {"-C", clone, "log", "--format=%s"}),
                 QStringLiteral("zip-tool: Update to version 2.1.0\n"
                                "New version: AcmeSoftware.ZipTool version 2.1.0\n"));
        QCOMPARE(
            Run("git", {"-C", clone, "ls-files"}),
            QStringLiteral("bucket/zip-tool.json\n"
                           "manifests/a/AcmeSoftware/ZipTool/2.1.0/AcmeSoftware.ZipTool.installer.yaml\n"
                           "manifests/a/AcmeSoftware/ZipTool/2.1.0/AcmeSoftware.ZipTool.locale.en-US.yaml\n"
                           "manifests/a/AcmeSoftware/ZipTool/2.1.0/AcmeSoftware.ZipTool.yaml\n"));
    }

    void thePackageIsPushedWithTheStoredKeyNeverShown() {
        Fixture f;
        ::unsetenv("POSTRIX_CHOCOLATEY_API_KEY");
        int const port = test::FreeLoopbackPort();
        std::filesystem::path const record = f.out.path() / "request.txt";
        // A feed that keeps what it was sent and takes the package.
        std::string const feed_script =
            "import http.server,sys\n"
            "class H(http.server.BaseHTTPRequestHandler):\n"
            "  def do_PUT(self):\n"
            "    body=self.rfile.read(int(self.headers['Content-Length']))\n"
            "    open(sys.argv[2],'w').write(self.path+'|'+str(self.headers['X-NuGet-ApiKey'])+'|'+"
            "str(b'zip-tool.2.1.0.nupkg' in body))\n"
            "    self.send_response(201);self.send_header('Content-Length','0');self.end_headers()\n"
            "http.server.HTTPServer(('127.0.0.1',int(sys.argv[1])),H).serve_forever()\n";
        test::ChildServer const feed(
            "feed", {"/usr/bin/python3", "-c", feed_script, std::to_string(port), record.string()}, port,
            f.out.path() / "feed.log");
        std::filesystem::path const folder = f.out.path() / "out";
        Dialog d(f, folder);
        d.Choose(false, true, false);
        d.get<QCheckBox>("PushBox").setChecked(true);
        d.get<QLineEdit>("PushUrlEdit").setText(Q("http://" + feed.Address() + "/"));
        auto& key_state = d.get<QLabel>("ApiKeyLbl");
        QCOMPARE(key_state.text(), Q(msg::kNoFeedApiKey));
        d.click("ExportBtn");
        QCOMPARE(d.Status(), Q(msg::kNoFeedApiKey));
        QCOMPARE(Files(folder), QStringList{});

        std::string const key = "k3y-never-shown";
        f.secrets.Write(kChocolateyApiKeySecret, key);
        d.get<QCheckBox>("PushBox").setChecked(false);
        d.get<QCheckBox>("PushBox").setChecked(true);
        QCOMPARE(key_state.text(), Q(msg::kFeedApiKeyFound));
        d.Press("ExportBtn");
        QTRY_VERIFY(std::filesystem::exists(record));
        QCOMPARE(Q(ReadText(record)), Q("/api/v2/package/|" + key + "|True"));
        QVERIFY2(d.Status().isEmpty(), qPrintable(d.Status()));
        QVERIFY(d.Result().contains("Wrote "));
        for (auto* text : d.frm.findChildren<QWidget*>()) {
            for (QString const& shown : {text->property("text").toString(),
                                         text->property("plainText").toString(), text->toolTip()}) {
                QVERIFY2(!shown.contains(Q(key)), qPrintable(text->objectName()));
            }
        }
    }
};

QTEST_MAIN(TestCatalogueExport)
#include "test_catalogue_export.moc"
