// The save questions of Save/Submit and of the close in the real window: they come for an edit the files do
// not hold, and never for what a load, a switch, a deletion or a PAD import left in the records.
#include "GuiTestSupport.h"

#include "core/workspace/AtomicFile.h"
#include "core/workspace/ProfileFile.h"
#include "gui/app/TMainFrm.h"
#include "gui/catalogue/PadFileCommands.h"
#include "gui/catalogue/TPadImportFrm.h"

#include "core/FileBytes.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace postrix;
using Lines = std::vector<std::string>;

namespace {

constexpr auto kNoSites = "error:|You do not have any sites set to post!|";

// A PAD file for a new application of a new company.
constexpr auto kPad = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML_DIZ_INFO>
  <MASTER_PAD_VERSION_INFO><MASTER_PAD_VERSION>3.11</MASTER_PAD_VERSION></MASTER_PAD_VERSION_INFO>
  <Company_Info><Company_Name>Acme Tools</Company_Name></Company_Info>
  <Program_Info><Program_Name>Acme Zipper</Program_Name><Program_Version>2.1</Program_Version>
    <Program_Type>Shareware</Program_Type></Program_Info>
</XML_DIZ_INFO>
)";

// The applications "Tool" and "Zip Tool" of "Acme" (a second company "Beta" listed too), both ready for a
// run, and no sites: a Save/Submit asks what it asks and then stops at the empty site list.
struct Fixture : test::MainWindowFixture<> {
    test::TempDir files;

    Fixture() {
        test::WriteToolWorkspace(root.path(), "");
        auto const data = root.path() / "data";
        // Today's platform name: an old one shown in its current form would be an edit of its own.
        ProfileFile(data / "Tool.dat").WriteText("APPINFO", "PLATFORM", "Windows 95/98");
        std::filesystem::copy_file(data / "Tool.dat", data / "Zip Tool.dat");
        test::WriteBytes(data / "Applications.dat", "Tool\r\nZip Tool\r\n");
        test::WriteBytes(root.path() / "companies" / "companies.dat", "Acme\r\nBeta\r\n");
        window = OpenWindow();
        ShowWindow();
    }
    template <typename T> T& get(const char* name) const { return test::Child<T>(*window, name); }
    void click(const char* button) const { QTest::mouseClick(&get<QPushButton>(button), Qt::LeftButton); }

    void ImportPad() {
        auto const pad = files.path() / "acme.xml";
        WriteFileAtomically(pad, kPad);
        get<gui::PadFileCommands>("PadFileCommands")
            .SetChoosers([pad] { return QString::fromStdString(pad.string()); },
                         [](const QString&, QString&) { return QString(); });
        test::WhenModalShown<gui::TPadImportFrm>([](gui::TPadImportFrm& dialog) {
            QTest::mouseClick(&test::Child<QPushButton>(dialog, "CloseBtn"), Qt::LeftButton);
        });
        get<QAction>("Mnu_ImportPad").trigger();
    }
};

} // namespace

class TestSaveQuestions : public QObject {
    Q_OBJECT

private slots:
    void onlyEditsTheFilesDoNotHoldAreOfferedForSaving() {
        struct Case {
            const char* what;
            std::function<void(Fixture&)> act;
            Lines asked; // by Save/Submit and by the close alike, each answered No
            bool run;    // Save/Submit gets as far as its questions (the application is ready for a run)
        };
        std::string const tool = "ask:Would you like to save Tool?";
        std::string const company = "ask:Would you like to save Changed Company Info?";
        for (auto const& c : std::vector<Case>{
                 {"nothing done", [](Fixture&) {}, {}, true},
                 {"another application picked",
                  [](Fixture& f) {
                      test::PickFromList(f.get<QComboBox>("AppName"), QStringLiteral("Zip Tool"));
                  },
                  {},
                  true},
                 {"the application deleted",
                  [](Fixture& f) {
                      f.prompts.answers = {Answer::Yes};
                      f.click("DelAppBtn1");
                      f.prompts.log.clear();
                  },
                  {},
                  true},
                 {"a PAD file imported", [](Fixture& f) { f.ImportPad(); }, {}, false},
                 {"an application field typed",
                  [](Fixture& f) { test::TypeText(f.get<QLineEdit>("version"), QStringLiteral("2")); },
                  {tool},
                  true},
                 {"a company field typed",
                  [](Fixture& f) { test::TypeText(f.get<QLineEdit>("conname"), QStringLiteral("Ann")); },
                  {company},
                  true},
                 {"another company picked for the application",
                  [](Fixture& f) {
                      test::PickFromList(f.get<QComboBox>("compname"), QStringLiteral("Beta"));
                  },
                  {tool},
                  true},
                 {"an edit saved",
                  [](Fixture& f) {
                      test::TypeText(f.get<QLineEdit>("version"), QStringLiteral("2"));
                      f.click("SaveAppBtn1");
                  },
                  {},
                  true},
             }) {
            Fixture f;
            c.act(f);
            QVERIFY2(f.prompts.log.empty(), c.what);

            if (c.run) {
                f.prompts.answers.assign(c.asked.size(), Answer::No);
                f.click("submitBtn");
                Lines expected = c.asked;
                expected.emplace_back(kNoSites);
                QCOMPARE(f.prompts.log, expected);
                f.prompts.log.clear();
            }
            f.prompts.answers.assign(c.asked.size(), Answer::No);
            QVERIFY2(f.window->close(), c.what);
            QCOMPARE(f.prompts.log, c.asked);
        }
    }

    // An import shows the file's company: unsaved edits of the one shown are offered first, and Cancel
    // imports nothing.
    void anImportOffersUnsavedCompanyEditsFirst() {
        for (Answer const answer : {Answer::Cancel, Answer::No, Answer::Yes}) {
            Fixture f;
            ProfileFile const acme(f.root.path() / "companies" / "Acme.dat");
            std::string const stored = acme.ReadText("COMPANY", "CONTACT", "?");
            test::TypeText(f.get<QLineEdit>("conname"), QStringLiteral("Ann"));
            f.prompts.answers = {answer};
            f.ImportPad();
            QCOMPARE(f.prompts.log, Lines{"ask:Would you like to save Changed Company Info?"});
            QCOMPARE(acme.ReadText("COMPANY", "CONTACT", "?"), answer == Answer::Yes ? "Ann" : stored);
            QCOMPARE(f.get<QComboBox>("AppName").currentText(),
                     answer == Answer::Cancel ? QStringLiteral("Tool") : QStringLiteral("Acme Zipper"));
        }
    }
};

QTEST_MAIN(TestSaveQuestions)
#include "test_save_questions.moc"
