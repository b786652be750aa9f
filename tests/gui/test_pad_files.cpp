// File > Import PAD File... and Export PAD File... in the real window: the summary, the question before an
// update, the App Info page filled afterwards, and the rule check before an export.
#include "GuiTestSupport.h"

#include "core/catalogue/RecordFiles.h"
#include "core/workspace/AtomicFile.h"
#include "gui/app/TMainFrm.h"
#include "gui/catalogue/PadFileCommands.h"
#include "gui/catalogue/TPadCheckFrm.h"
#include "gui/catalogue/TPadImportFrm.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace postrix;

namespace {

namespace fs = std::filesystem;

// A PAD file as authors publish them: a raw "&", an OS list to map, a description longer than the field.
std::string SamplePad(const std::string& program = "Acme Zipper") {
    // The text is cut in two so that the program name can be spliced in as it stands; a name with
    // markup characters would have to be escaped by the caller. The category's ampersand is
    // escaped but the one in Char_Desc_45 is not, so the import has something to repair. That
    // description has 56 characters, more than the 45 its field takes.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<XML_DIZ_INFO>
  <MASTER_PAD_VERSION_INFO><MASTER_PAD_VERSION>3.11</MASTER_PAD_VERSION></MASTER_PAD_VERSION_INFO>
  <Company_Info>
    <Company_Name>Acme Tools</Company_Name>
    <Company_WebSite_URL>http://acme.example.com</Company_WebSite_URL>
    <Contact_Info><Contact_First_Name>Ann</Contact_First_Name><Contact_Last_Name>Lee</Contact_Last_Name>
      <Contact_Email>ann@acme.example.com</Contact_Email></Contact_Info>
  </Company_Info>
  <Program_Info>
    <Program_Name>)" +
           program + R"(</Program_Name>
    <Program_Version>2.1</Program_Version>
    <Program_Type>Shareware</Program_Type>
    <Program_Category_Class>Utilities::File &amp; Disk Management</Program_Category_Class>
    <Program_OS_Support>Win7 x64,Linux</Program_OS_Support>
  </Program_Info>
  <Program_Descriptions><English>
    <Char_Desc_45>Packs files & folders into archives, very quickly indeed</Char_Desc_45>
  </English></Program_Descriptions>
  <Web_Info><Application_URLs><Application_XML_File_URL>http://acme.example.com/pad.xml</Application_XML_File_URL>
  </Application_URLs></Web_Info>
  <Affiliates><Affiliates_FORM>Y</Affiliates_FORM></Affiliates>
</XML_DIZ_INFO>
)";
}

// Reads one column of the top-level rows in display order; child rows are not visited. The texts
// are copies, so they outlive the dialog that owns the table.
QStringList Column(const QTreeWidget& table, int column) {
    QStringList texts;
    for (int i = 0; i < table.topLevelItemCount(); ++i) {
        texts << table.topLevelItem(i)->text(column);
    }
    return texts;
}

void Keep(QWidget& dialog, const char* name) {
    test::SavePicture(dialog, QLatin1String(name));
}

// Call Open() before any of the lookups, because they search the window it creates. The paths and
// the version are plain members that a test may change between two commands. The chooser lambdas
// hold this, so the object must stay where it is while the window lives.
struct PadWindow : test::MainWindowFixture<> {
    test::TempDir files;
    QString import_path;
    QString export_path;
    QString export_version = QStringLiteral("3.11");

    gui::PadFileCommands& Commands() { return test::Child<gui::PadFileCommands>(*window, "PadFileCommands"); }
    void Open() {
        window = OpenWindow();
        ShowWindow();
        // These callbacks stand in for the file dialogs. They read the members when a command
        // asks, not when Open() runs, so a test can set export_path afterwards. The export chooser
        // hands the version back through its reference parameter and the path as its result.
        Commands().SetChoosers([this] { return import_path; },
                               [this](const QString&, QString& version) {
                                   version = export_version;
                                   return export_path;
                               });
    }
    // The name is fixed, so a second call replaces the first file, and the expected messages can
    // name acme.xml. It also points the import chooser at the file.
    void WritePad(const std::string& bytes) {
        fs::path const path = files.path() / "acme.xml";
        WriteFileAtomically(path, bytes);
        import_path = QString::fromStdString(path.string());
    }
    QAction& Action(const char* name) const {
        return test::Child<QAction>(*window, QString::fromLatin1(name));
    }
    QString Text(const char* name) const {
        return test::Child<QLineEdit>(*window, QString::fromLatin1(name)).text();
    }
    QString Pick(const char* name) const {
        return test::Child<QComboBox>(*window, QString::fromLatin1(name)).currentText();
    }
};

} // namespace

class TestPadFiles : public QObject {
    Q_OBJECT

private slots:
    void importFillsTheAppInfoPageAndExportChecksTheRules() {
        PadWindow f;
        f.Open();
        QList<QAction*> const file_actions = test::Child<QMenu>(*f.window, "FileMenu").actions();
        QAction& import = f.Action("Mnu_ImportPad");
        QAction& export_ = f.Action("Mnu_ExportPad");
        QCOMPARE(import.text(), QStringLiteral("&Import PAD File..."));
        QCOMPARE(export_.text(), QStringLiteral("&Export PAD File..."));
        // A missing export action would give -1 on the left, while the right side is at least 0,
        // so this also fails when the entry is absent.
        QCOMPARE(file_actions.indexOf(&export_), file_actions.indexOf(&import) + 1);

        f.WritePad(SamplePad());
        QStringList fields, notes, repairs;
        QString heading;
        // The handler is registered before the trigger because the trigger returns only after the
        // modal dialog has closed. It mostly copies texts out, since a failed QCOMPARE inside the
        // lambda would leave only the lambda and not the test.
        test::WhenModalShown<gui::TPadImportFrm>([&](gui::TPadImportFrm& dialog) {
            auto const& table = test::Child<QTreeWidget>(dialog, "SummaryList");
            fields = Column(table, 1);
            notes = Column(table, 3);
            heading = test::Child<QLabel>(dialog, "HeadingLbl").text();
            auto const& list = test::Child<QListWidget>(dialog, "RepairsList");
            for (int i = 0; i < list.count(); ++i) {
                repairs << list.item(i)->text();
            }
            test::ExpectNothingClipped(dialog);
            Keep(dialog, "pad-import-summary");
            // The dialog has to be closed from in here, or import.trigger() would not return.
            QTest::mouseClick(&test::Child<QPushButton>(dialog, "CloseBtn"), Qt::LeftButton);
        });
        import.trigger();

        QCOMPARE(heading,
                 QStringLiteral("The application \"Acme Zipper\" and the company \"Acme Tools\" were "
                                "imported from acme.xml. PAD version 3.11."));
        QVERIFY(fields.contains(QStringLiteral("Short Description")));
        QVERIFY(fields.contains(QStringLiteral("URL Location of PAD File")));
        // The same mapping shows up on the page below, where the platforms box reads "Windows NT".
        QVERIFY(notes.contains(QStringLiteral("Mapped from \"Win7 x64,Linux\"")));
        QVERIFY(notes.contains(QStringLiteral("No place for it in Postrix")));
        QVERIFY(notes.contains(QStringLiteral("Section not part of the PAD format: not imported")));
        QVERIFY(std::any_of(notes.begin(), notes.end(),
                            [](const QString& n) { return n.startsWith("Too long"); }));
        // The bare ampersand in the description is enough to make this list non-empty.
        QVERIFY(!repairs.isEmpty());

        // The App Info page shows the new application and its company.
        QCOMPARE(f.Pick("AppName"), QStringLiteral("Acme Zipper"));
        QCOMPARE(f.Pick("compname"), QStringLiteral("Acme Tools"));
        QCOMPARE(f.Text("version"), QStringLiteral("2.1"));
        QCOMPARE(f.Text("PadUrlEdit"), QStringLiteral("http://acme.example.com/pad.xml"));
        // First and last name are separate elements in the file, and the page shows them joined by
        // a space.
        QCOMPARE(f.Text("conname"), QStringLiteral("Ann Lee"));
        QCOMPARE(f.Pick("platforms"), QStringLiteral("Windows NT"));
        QCOMPARE(test::Child<QTabWidget>(*f.window, "PageControl1").currentWidget()->objectName(),
                 QStringLiteral("AppInfoSheet"));
        // Importing into an empty workspace asks nothing through the prompts; the summary is the
        // only dialog.
        QVERIFY(f.prompts.log.empty());

        // Export: the record lacks what PAD requires, so the check lists it; Cancel writes nothing.
        f.export_path = QString::fromStdString((f.files.path() / "out.xml").string());
        // Differs from the 3.11 of the imported file, so the 4.0 read back below can only come
        // from the chooser.
        f.export_version = QStringLiteral("4.0");
        QStringList violations;
        test::WhenModalShown<gui::TPadCheckFrm>([&](gui::TPadCheckFrm& dialog) {
            violations = Column(test::Child<QTreeWidget>(dialog, "ViolationsList"), 0);
            Keep(dialog, "pad-export-check");
            QTest::mouseClick(&test::Child<QPushButton>(dialog, "CancelBtn"), Qt::LeftButton);
        });
        export_.trigger();
        QVERIFY(violations.contains(QStringLiteral("Program_Descriptions/English/Char_Desc_45")));
        QVERIFY(!fs::exists(f.files.path() / "out.xml"));

        // The same export again, this time accepted despite the violations. The file was just
        // shown not to exist, so what is read next was written by this run.
        test::WhenModalShown<gui::TPadCheckFrm>([&](gui::TPadCheckFrm& dialog) {
            QTest::mouseClick(&test::Child<QPushButton>(dialog, "ExportAnywayBtn"), Qt::LeftButton);
        });
        export_.trigger();
        auto const written = ReadFileBytes(f.files.path() / "out.xml");
        // Checked before the dereference below. The bytes are then parsed again instead of
        // compared, so the test does not depend on layout.
        QVERIFY(written);
        PadReadResult const read = ReadPad(*written);
        QVERIFY(read.document);
        QCOMPARE(std::string(read.document->version), std::string("4.0"));
        QCOMPARE(std::string(read.document->value("Program_Info/Program_Name")), std::string("Acme Zipper"));
        QCOMPARE(f.prompts.log.back(),
                 "message:The PAD file was written to " + (f.files.path() / "out.xml").string() + ".");
    }

    void anUpdateIsAskedForAndCancelChangesNothing() {
        PadWindow f;
        f.Open();
        f.WritePad(SamplePad());
        test::WhenModalShown<gui::TPadImportFrm>([](gui::TPadImportFrm& dialog) {
            QTest::mouseClick(&test::Child<QPushButton>(dialog, "CloseBtn"), Qt::LeftButton);
        });
        f.Action("Mnu_ImportPad").trigger();
        Session& session = f.window->session();
        session.catalogue.editableApp().version = "9.9";
        session.SaveApp();

        // An unsaved edit is offered for saving first; then the update asks, and Cancel keeps the record.
        auto& version = test::Child<QLineEdit>(*f.window, "version");
        version.clear();
        test::TypeText(version, QStringLiteral("9.10"));
        f.prompts.answers = {Answer::No, Answer::No};
        QString heading;
        test::WhenModalShown<gui::TPadImportFrm>([&](gui::TPadImportFrm& dialog) {
            heading = test::Child<QLabel>(dialog, "HeadingLbl").text();
            QVERIFY(dialog.findChild<QPushButton*>("CloseBtn") == nullptr);
            Keep(dialog, "pad-import-update");
            QTest::mouseClick(&test::Child<QPushButton>(dialog, "CancelBtn"), Qt::LeftButton);
        });
        f.Action("Mnu_ImportPad").trigger();
        QVERIFY(heading.startsWith(QStringLiteral(
            "Postrix already has the application \"Acme Zipper\" and the company \"Acme Tools\".")));
        QCOMPARE(f.prompts.log.front(), std::string("ask:Would you like to save Acme Zipper?"));
        QCOMPARE(ReadAppRecord(session.gwide(), "Acme Zipper").version, std::string("9.9"));

        test::WhenModalShown<gui::TPadImportFrm>([](gui::TPadImportFrm& dialog) {
            QTest::mouseClick(&test::Child<QPushButton>(dialog, "OkBtn"), Qt::LeftButton);
        });
        f.Action("Mnu_ImportPad").trigger();
        QCOMPARE(ReadAppRecord(session.gwide(), "Acme Zipper").version, std::string("2.1"));
        QCOMPARE(f.Text("version"), QStringLiteral("2.1"));
        QCOMPARE(session.catalogue.appList(), std::vector<std::string>{"Acme Zipper"});
    }

    void aFileThatIsNotPadChangesNothingAndAMissingNameIsAskedFor() {
        PadWindow f;
        f.Open();
        f.WritePad("<html><body>404</body></html>");
        f.Action("Mnu_ImportPad").trigger();
        QCOMPARE(f.prompts.log.size(), std::size_t{1});
        QVERIFY(f.prompts.log.front().starts_with("error:Import PAD File|acme.xml: not a PAD file"));
        QVERIFY(f.window->session().catalogue.appList().empty());

        f.prompts.log.clear();
        f.WritePad(SamplePad("Bad/Name"));
        f.prompts.names = {std::string("Zipper")};
        test::WhenModalShown<gui::TPadImportFrm>([](gui::TPadImportFrm& dialog) {
            QTest::mouseClick(&test::Child<QPushButton>(dialog, "CloseBtn"), Qt::LeftButton);
        });
        f.Action("Mnu_ImportPad").trigger();
        QCOMPARE(f.prompts.log.size(), std::size_t{2});
        QVERIFY(f.prompts.log[0].starts_with("error:Import PAD File|\"Bad/Name\" cannot be the name"));
        QCOMPARE(f.prompts.log[1], std::string("name:Application Name for the PAD File"));
        QCOMPARE(f.Pick("AppName"), QStringLiteral("Zipper"));
    }
};

// The moc output is included after this line because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(TestPadFiles)
#include "test_pad_files.moc"
