// The Simtel password form over a real workspace: its two heights, the radio-like check boxes and their
// messages, the checks before the request goes, the request to a loopback SMTP server, "Accept Password", and
// closing without a password; and a run that shows the form before it counts the sites.
#include "GuiTestSupport.h"

#include "core/FileBytes.h"
#include "core/app/Session.h"
#include "core/net/CurlMailClient.h"
#include "core/net/LoopbackHttpServer.h"
#include "core/net/LoopbackSmtpServer.h"
#include "core/workspace/ProfileFile.h"
#include "gui/app/TMainFrm.h"
#include "gui/partners/Tsimtellpassfrm.h"
#include "gui/submit/RunController.h"
#include "gui/submit/TSubmissionVerifyFrm.h"
#include "support/EditRows.h"
#include "support/FixedClock.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <map>

using namespace postrix;
using namespace postrix::test;

namespace {

// ScriptedPrompts logs each box as one string with its kind in front, so the expected text starts
// with "message:" and is compared whole, the double blanks between sentences included.
constexpr const char* kFieldsEmpty =
    "message:You must enter valid information in all fields.  If any of your "
    "information is not valid, Simtel will reject your request.";
// Expected only when the fields are complete but the author box is clear; with a field empty, the
// form is expected to show kFieldsEmpty alone.
constexpr const char* kNotAuthor =
    "message:You did not check the Author checkbox.  If you are not the author "
    "or the author's authorized agent, you cannot upload to Simtel.";

// A workspace whose application "Tool" is marked to post to "Simtel", "Simtel 16bit" and "Other".
void WriteWorkspace(const std::filesystem::path& root, const std::string& smtp) {
    // The folders come first, since the files below go straight into them. create_directories
    // accepts a folder that is already there, so a partly filled root is no problem.
    for (auto const* dir : {"data", "companies", "sites", "files"}) {
        std::filesystem::create_directories(root / dir);
    }
    // The entry in the list and the name of Tool.dat belong together, and LoadApp("Tool") in the
    // fixture uses the same name; rename all three or none.
    WriteBytes(root / "data" / "Applications.dat", "Tool\r\n");
    WriteBytes(root / "data" / "Tool.dat", "[APPINFO]\r\nPLATFORM=Windows 95\r\nSTATUS=Shareware\r\n");
    WriteBytes(root / "sites" / "Sites.dat", "Simtel\r\nSimtel 16bit\r\nOther\r\n");
    for (auto const* site : {"Simtel", "Simtel 16bit", "Other"}) {
        // FTP upload is switched on and no LOGIN_PASSWORD is written, so a password found in these
        // files later was put there by the form.
        WriteBytes(root / "sites" / (std::string(site) + ".ini"), "[SETTINGS]\r\nUSE_FTP_UPLOAD=1\r\n");
    }
    WriteBytes(root / "settings.dat",
               "[SETTINGS]\r\nSMTP=" + smtp + "\r\nEMAIL=ann@example.com\r\nNAME=Ann\r\n");
}

struct FormFixture {
    explicit FormFixture(const std::string& smtp = "127.0.0.1:1") {
        WriteWorkspace(root.path(), smtp);
        session = std::make_unique<Session>(Session::Options{root.path(), config.path(), std::nullopt},
                                            prompts, secrets);
        if (!session->LoadWorkspace()) {
            throw std::runtime_error("workspace did not load");
        }
        session->FirstShow();
        session->LoadApp("Tool");
        test::EditRows(session->selection, [](auto& rows) {
            for (auto& row : rows) {
                row.Post = PostMark::Marked;
            }
        });
        form = std::make_unique<gui::Tsimtellpassfrm>(*session, prompts,
                                                      [] { return std::make_unique<CurlMailClient>(); });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    template <typename T> T& find(const char* name) { return Child<T>(*form, QString::fromLatin1(name)); }
    // Clicks a check box where the user would: on its box.
    void Tick(const char* name) {
        auto& box = find<QCheckBox>(name);
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(8, box.height() / 2));
    }
    QStringList Ticked(std::initializer_list<const char*> group) {
        QStringList ticked;
        for (auto const* name : group) {
            if (find<QCheckBox>(name).isChecked()) {
                ticked << QString::fromLatin1(name);
            }
        }
        return ticked;
    }
    std::map<std::string, std::string> Posts() const {
        std::map<std::string, std::string> posts;
        for (auto const& row : session->selection.rows()) {
            posts[row.Site] = CellText(row, SiteColumn::Post);
        }
        return posts;
    }
    void FillRequest() {
        find<QLineEdit>("Edit5").setText(QStringLiteral("Tool"));
        find<QPlainTextEdit>("Memo1").setPlainText(QStringLiteral("Finds files."));
        find<QCheckBox>("authorcheck").setChecked(true);
    }

    TempDir root;
    TempDir config;
    ScriptedPrompts prompts;
    // The initializer reads config, so config must stay declared above this member.
    FileSecretStore secrets{config.path() / "secrets.dat"};
    std::unique_ptr<Session> session;
    std::unique_ptr<gui::Tsimtellpassfrm> form;
};

using Log = std::vector<std::string>;
using Posts = std::map<std::string, std::string>;
const Posts kAllMarked{{"Simtel", "Y"}, {"Simtel 16bit", "Y"}, {"Other", "Y"}};
// The state expected after a sent request as well as after closing with no password: both Simtel
// sites lose their mark and "Other" keeps it.
const Posts kSimtelUnmarked{{"Simtel", "N"}, {"Simtel 16bit", "N"}, {"Other", "Y"}};

SiteDefinition Site(std::string name) {
    SiteDefinition site;
    site.name = std::move(name);
    // Type 2 is shown by the Site Builder as freeware and shareware, which suits the Shareware
    // application of the run test.
    site.SITE_TYPE = 2;
    site.SITE_SYSTEM = 3;
    return site;
}

} // namespace

class TestSimtelForm : public QObject {
    Q_OBJECT

private slots:
    void showsItsSettingsAndSwitchesHeights() {
        FormFixture f;
        QCOMPARE(f.form->windowTitle(), QStringLiteral("Simtel Password - PLEASE READ!"));
        QCOMPARE(f.find<QLineEdit>("Edit3").text(), QStringLiteral("127.0.0.1:1"));
        QCOMPARE(f.find<QLineEdit>("Edit2").text(), QStringLiteral("ann@example.com"));
        QCOMPARE(f.find<QLineEdit>("Edit1").text(), QStringLiteral("Ann"));
        QCOMPARE(f.find<QLineEdit>("Edit4").echoMode(), QLineEdit::Password);
        QVERIFY(f.find<QLabel>("Label2").text().endsWith(QStringLiteral("note the FTP Password. ")));

        // The form is 415 pixels high with the password part hidden and 531 with okbox ticked; the
        // 116 extra pixels make room for Edit4 and Button2. Clipping is checked at both heights.
        QCOMPARE(f.form->height(), 415);
        QVERIFY(!f.find<QLineEdit>("Edit4").isVisible());
        ExpectNothingClipped(*f.form);
        f.Tick("okbox");
        QCOMPARE(f.form->height(), 531);
        QVERIFY(f.find<QLineEdit>("Edit4").isVisible());
        QVERIFY(f.find<QPushButton>("Button2").isVisible());
        ExpectNothingClipped(*f.form);
        // A second click unticks okbox, so it is a plain check box, unlike the groups in the next
        // test.
        f.Tick("okbox");
        QCOMPARE(f.form->height(), 415);
        QVERIFY(!f.find<QPushButton>("Button2").isVisible());
    }

    void checkBoxesActAsRadioButtons() {
        FormFixture f;
        // Each group starts with one box ticked; win95 and share agree with PLATFORM and STATUS in
        // Tool.dat.
        QCOMPARE(f.Ticked({"SimUpYes", "SimUpNo"}), QStringList{"SimUpNo"});
        QCOMPARE(f.Ticked({"win95", "win31", "msdos", "winnt"}), QStringList{"win95"});
        QCOMPARE(f.Ticked({"share", "free", "demo", "pd"}), QStringList{"share"});

        f.Tick("SimUpYes");
        QCOMPARE(f.Ticked({"SimUpYes", "SimUpNo"}), QStringList{"SimUpYes"});
        // A click on the label counts as a click on SimUpNo: it ticks that box and clears
        // SimUpYes.
        QTest::mouseClick(&f.find<QLabel>("SimUpLbl"), Qt::LeftButton);
        QCOMPARE(f.Ticked({"SimUpYes", "SimUpNo"}), QStringList{"SimUpNo"});
        f.Tick("SimUpNo"); // a ticked box stays ticked
        QCOMPARE(f.Ticked({"SimUpYes", "SimUpNo"}), QStringList{"SimUpNo"});
        f.Tick("pd");
        f.Tick("demo");
        QCOMPARE(f.Ticked({"share", "free", "demo", "pd"}), QStringList{"demo"});
        f.Tick("win31");
        QCOMPARE(f.Ticked({"win95", "win31", "msdos", "winnt"}), QStringList{"win31"});
        QCOMPARE(f.prompts.log, Log{});

        struct Case {
            const char* box;
            std::string message;
        };
        const Case cases[] = {
            {"msdos", "message:Postrix does not support submission of MS-DOS software.  You will need to "
                      "manually submit MS-DOS software to Simtel."},
            {"winnt",
             "message:IMPORTANT NOTE:  Simtel does not have a Windows NT archive.  Do not attempt to "
             "upload Windows NT specific software to Simtel."},
        };
        for (auto const& c : cases) {
            // Starting from win31 shows where the form goes after a refused choice: to win95, not
            // back to the box that was ticked before.
            f.Tick("win31");
            f.prompts.log.clear();
            f.Tick(c.box);
            QCOMPARE(f.prompts.log, Log{c.message});
            QCOMPARE(f.Ticked({"win95", "win31", "msdos", "winnt"}), QStringList{"win95"});
        }
    }

    void aDotOrBracketInTheNameIsQuestioned() {
        FormFixture f;
        auto& name = f.find<QLineEdit>("Edit1");
        name.setFocus();
        // Puts the cursor behind "Ann" with nothing selected, so the keys add to the name instead
        // of replacing it.
        name.end(false);
        std::string const warning =
            "message:This field should contain your FULL NAME.  You have entered an invalid character.";
        QTest::keyClicks(&name, QStringLiteral(" B"));
        QCOMPARE(f.prompts.log, Log{});
        QTest::keyClicks(&name, QStringLiteral("."));
        QCOMPARE(f.prompts.log, Log{warning});
        // Eight keys but one new message, for the bracket: the check looks at the character typed,
        // not at the whole text, which already holds a dot.
        QTest::keyClicks(&name, QStringLiteral(" Smith ("));
        QCOMPARE(f.prompts.log, (Log{warning, warning}));
        QCOMPARE(name.text(), QStringLiteral("Ann B. Smith (")); // the characters are still taken
        QTest::keyClick(&name, Qt::Key_Backspace);
        QCOMPARE(f.prompts.log.size(), std::size_t{2});
    }

    void emptyFieldsAndTheAuthorBoxStopTheRequest() {
        // A server that really listens makes the empty command list at the end mean that nothing
        // was sent, not that a connection failed.
        LoopbackSmtpServer server;
        FormFixture f(server.HostPort());
        f.find<QPushButton>("Button1").click();
        QCOMPARE(f.prompts.log, Log{kFieldsEmpty});
        f.FillRequest();
        f.find<QLineEdit>("Edit2").clear();
        f.prompts.log.clear();
        f.find<QPushButton>("Button1").click();
        QCOMPARE(f.prompts.log, Log{kFieldsEmpty});
        f.find<QLineEdit>("Edit2").setText(QStringLiteral("ann@example.com"));
        // With Edit2 filled again the author box is the one thing missing, so the other message is
        // due.
        f.find<QCheckBox>("authorcheck").setChecked(false);
        f.prompts.log.clear();
        f.find<QPushButton>("Button1").click();
        QCOMPARE(f.prompts.log, Log{kNotAuthor});
        QVERIFY(server.Commands().empty());
        QVERIFY(f.form->isVisible());
        QCOMPARE(f.Posts(), kAllMarked);
    }

    void theRequestGoesAndTheFormCloses() {
        LoopbackSmtpServer server;
        FormFixture f(server.HostPort());
        f.FillRequest();
        // Twenty times "word " is 100 characters, 99 after trimming: too long for one line of 72
        // columns, short enough for two.
        QString description;
        for (int i = 0; i < 20; ++i) {
            description += QStringLiteral("word ");
        }
        f.find<QPlainTextEdit>("Memo1").setPlainText(description.trimmed());
        // Differs from the stored "Ann", so finding it in settings.dat later proves that sending
        // saved the field.
        f.find<QLineEdit>("Edit1").setText(QStringLiteral("Ann Author"));
        f.find<QPushButton>("Button1").click();

        QCOMPARE(f.prompts.log, Log{"message:Message sent successfully to server"});
        QCOMPARE(f.form->result(), int(QDialog::Accepted));
        QVERIFY(!f.form->isVisible());
        auto const mails = server.Mails();
        QCOMPARE(mails.size(), std::size_t{1});
        QVERIFY(mails[0].data.find("Subject: Simtel Upload Request - Tool\r\n") != std::string::npos);
        QVERIFY(mails[0].data.find("X-Mailer: Postrix 2.24\r\n") != std::string::npos);
        QVERIFY(mails[0].data.find("\r\nAnn Author\r\nann@example.com\r\nHomePage: \r\n") !=
                std::string::npos);
        // The memo shows the description as it went: wrapped at 72 columns.
        QStringList const lines = f.find<QPlainTextEdit>("Memo1").toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].size() <= 72);
        QCOMPARE(f.Posts(), kSimtelUnmarked);
        QCOMPARE(ProfileFile(f.root / "settings.dat").ReadText("SETTINGS", "NAME", ""),
                 std::string("Ann Author"));
        QCOMPARE(ProfileFile(f.root / "settings.dat").ReadText("SETTINGS", "SMTP", ""), server.HostPort());
    }

    void aMailServerErrorKeepsTheFormOpen() {
        FormFixture f; // nothing listens on port 1
        f.FillRequest();
        f.find<QPushButton>("Button1").click();
        QCOMPARE(f.prompts.log.size(), std::size_t{1});
        // The wording of the failure is left open; it must be a single message and not the one for
        // success.
        QVERIFY(f.prompts.log[0].starts_with("message:"));
        QVERIFY(f.prompts.log[0] != "message:Message sent successfully to server");
        QVERIFY(f.form->isVisible());
        // A form left disabled could not be used to try again.
        QVERIFY(f.form->isEnabled());
        QCOMPARE(f.Posts(), kAllMarked);
    }

    void acceptPasswordWritesBothSiteFiles() {
        FormFixture f;
        f.Tick("okbox");
        TypeText(f.find<QLineEdit>("Edit4"), QStringLiteral("up-load"));
        f.find<QPushButton>("Button2").click();
        QCOMPARE(f.form->result(), int(QDialog::Accepted));
        // The accepted password goes to the session and to both site files, and the rows keep
        // their marks because there is now something to log in with.
        QCOMPARE(f.session->SimtelPassword, std::string("up-load"));
        for (auto const* site : {"Simtel.ini", "Simtel 16bit.ini"}) {
            QCOMPARE(ProfileFile(f.root / "sites" / site).ReadText("SETTINGS", "LOGIN_PASSWORD", ""),
                     std::string("up-load"));
        }
        QCOMPARE(f.Posts(), kAllMarked);
    }

    void closingWithoutAPasswordUnmarksTheSimtelRows() {
        struct Case {
            const char* how;
            std::function<void(FormFixture&)> close;
            Posts posts;
        };
        const Case cases[] = {
            {"Escape", [](FormFixture& f) { QTest::keyClick(f.form.get(), Qt::Key_Escape); },
             kSimtelUnmarked},
            {"window close", [](FormFixture& f) { f.form->close(); }, kSimtelUnmarked},
            {"Accept Password with none",
             [](FormFixture& f) {
                 f.Tick("okbox");
                 f.find<QPushButton>("Button2").click();
             },
             kSimtelUnmarked},
            {"window close with a password typed",
             [](FormFixture& f) {
                 // A password that is typed but not accepted is enough to keep the marks, yet it
                 // is not stored: SimtelPassword stays empty here too.
                 f.Tick("okbox");
                 f.find<QLineEdit>("Edit4").setText(QStringLiteral("typed"));
                 f.form->close();
             },
             kAllMarked},
        };
        for (auto const& c : cases) {
            FormFixture f;
            c.close(f);
            QVERIFY2(!f.form->isVisible(), c.how);
            QVERIFY2(f.Posts() == c.posts, c.how);
            QVERIFY2(f.session->SimtelPassword.empty(), c.how);
        }
    }

    void aRunShowsTheFormBeforeItCounts() {
        LoopbackHttpServer http;
        MainWindowFixture<> f;
        SiteDefinition simtel = Site("Simtel");
        simtel.USE_FTP_UPLOAD = true;
        simtel.FTP_SERVER = "127.0.0.1:1";
        SiteDefinition other = Site("Other");
        other.USE_HTTP_POST = true;
        other.HTTP_NEW_SCRIPT_URL = http.Url("/other");
        other.script(ScriptKind::HTTP_NEW) = "name=%APPNAME%";
        WriteWorkspace(f.root.path(), "127.0.0.1:1");
        WriteBytes(f.root / "files" / "tool.zip", "PK");
        WriteBytes(
            f.root / "data" / "Tool.dat",
            "[COMPANY]\r\nCONAME=Acme\r\n[APPINFO]\r\nVERSION=1.5\r\n8CHAR=tool\r\nPLATFORM=Windows 95\r\n"
            "DSTATUS=Full\r\nSTATUS=Shareware\r\nPATH=" +
                (f.root / "files" / "tool.zip").string() + "\r\n");
        WriteBytes(f.root / "companies" / "companies.dat", "Acme\r\n");
        WriteBytes(f.root / "companies" / "Acme.dat", "[COMPANY]\r\nCONAME=Acme\r\n");
        WriteSiteLibrary(f.root.path(), {"Simtel", "Other"}, {}, {simtel, other});
        f.window = f.OpenWindow();
        FixedClock clock;
        f.window->runController().SetClock(clock);
        f.ShowWindow();
        Session& session = f.window->session();
        QCOMPARE(session.selection.counts().total, 2);

        Posts seen;
        WhenModalShown<gui::Tsimtellpassfrm>([&](gui::Tsimtellpassfrm& form) {
            for (auto const& row : session.selection.rows()) {
                seen[row.Site] = CellText(row, SiteColumn::Post);
            }
            QTest::keyClick(&form, Qt::Key_Escape);
        });
        int counted = -1;
        f.window->runController().SetVerification([&](const PostCounts& counts) {
            counted = counts.total;
            return false; // the counts are all this test needs
        });
        auto& tabs = Child<QTabWidget>(*f.window, "PageControl1");
        ClickTab(tabs, tabs.indexOf(&Child<QWidget>(*f.window, "SubmitSheet")));
        Child<QPushButton>(*f.window, "submitBtn").click();
        QVERIFY(seen == (Posts{{"Simtel", "Y"}, {"Other", "Y"}}));
        QCOMPARE(counted, 1);
        QVERIFY(f.window->session().selection.rows().size() == 2);
        for (auto const& row : session.selection.rows()) {
            QCOMPARE(CellText(row, SiteColumn::Post), std::string(row.Site == "Simtel" ? "N" : "Y"));
        }
    }
};

// The class is declared in this .cpp file, so its moc output has to be included below it.
QTEST_MAIN(TestSimtelForm)
#include "test_simtel_form.moc"
