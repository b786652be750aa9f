// The contribution dialog and the BHS account dialogs in the real main window, against loopback SMTP and
// HTTP servers named in the workspace's endpoint settings.
#include "GuiTestSupport.h"

#include "core/app/Session.h"
#include "core/workspace/ProfileFile.h"
#include "gui/app/QtPrompts.h"
#include "gui/app/TMainFrm.h"
#include "gui/partners/TBHSFrm.h"
#include "gui/partners/TBHSNewAccountFrm.h"
#include "gui/sites/TContributeFrm.h"

#include "core/net/LoopbackHttpServer.h"
#include "core/net/LoopbackSmtpServer.h"
#include "core/net/MailParts.h"
#include "support/LoopbackPort.h"
#include "support/TempDir.h"
#include "support/TlsServer.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace postrix;
using test::Child;
using test::WhenModalShown;
using Lines = std::vector<std::string>;

namespace {

struct Fixture : test::MainWindowFixture<> {
    Fixture() {
        window = OpenWindow();
        ShowWindow();
    }

    Session& session() const { return window->session(); }
    template <typename T> T& get(const char* name) const { return Child<T>(*window, name); }
    void click(const char* button) const { get<QAbstractButton>(button).click(); }

    // Written to settings.dat after the window has opened, so the tests rely on the endpoint being
    // read when a dialog needs it and not at start.
    void SetEndpoint(const char* key, const std::string& value) const {
        ProfileFile(root.path() / "settings.dat").WriteText("ENDPOINTS", key, value);
    }

    void NewCompany(const std::string& name) {
        // The name is queued before the click because the prompt is answered during it. The log is
        // cleared afterwards, so a test sees only the prompts that its own steps cause.
        prompts.names.push_back(name);
        click("NewCompanyBtn");
        prompts.log.clear();
    }

    // A site made with "New Site", holding an HTTP script the user has typed but not saved yet.
    void NewSiteWithScript(const std::string& name) {
        ClickPage(3);
        prompts.names.push_back(name);
        click("EB_AddNewSiteBtn");
        session().engine.site.script(ScriptKind::HTTP_NEW) = "name=%APPNAME%\r\n";
        session().engine.site.LOGIN_NAME = "jo-account";
        session().engine.site.LOGIN_PASSWORD = "typed-secret";
        session().siteBuilder.MarkChanged();
        prompts.log.clear();
    }
};

void Shoot(QWidget& window, const char* name) {
    test::SavePicture(window, QStringLiteral("partners-%1").arg(QLatin1String(name)));
}

std::string FileNameOf(const test::MailPart& part) {
    std::string const& disposition = part.headers.at("content-disposition");
    // Ten is the length of filename=" with its opening quote. In attachment; filename="Apple
    // Basket.ini" the match is at 12, the name starts at 22 and the closing quote is at 38, which
    // gives 16 characters. The header must hold a quoted file name; at() throws if the header
    // itself is absent.
    auto const at = disposition.find("filename=\"") + 10;
    return disposition.substr(at, disposition.find('"', at) - at);
}

// Clicks "Submit" in the contribution dialog once it shows; what the dialog showed at first goes to shown.
void SubmitWhenShown(QStringList& shown, bool sends = true) {
    WhenModalShown<gui::TContributeFrm>([&shown, sends](gui::TContributeFrm& dialog) {
        shown << dialog.windowTitle();
        for (const char* label : {"Label1", "Label2", "Label3", "Panel1"}) {
            auto& widget = Child<QLabel>(dialog, label);
            shown << (widget.isVisible() ? widget.text() : QStringLiteral("(hidden)"));
        }
        test::ExpectNothingClipped(dialog);
        Shoot(dialog, "contribute");
        Child<QPushButton>(dialog, "SubmitBtn").click();
        if (sends) {
            QVERIFY(Child<QLabel>(dialog, "Panel1").isVisible());
            QVERIFY(!Child<QLabel>(dialog, "Label3").isVisible());
            QVERIFY(!Child<QPushButton>(dialog, "CancelBtn").isEnabled());
            // Escape waits for the mail: the dialog must stay to say how it ended.
            dialog.reject();
            QVERIFY(dialog.isVisible());
        }
    });
}

// The BHS test server's list page.
constexpr const char* kAccountPage = "<html><select name=\"id\">\r\n"
                                     "<option value=\"0\">Select one\r\n"
                                     "<option value=\"31\">Other Corp</option>\r\n"
                                     "<option value=\"42\">ACME SOFTWARE\r\n"
                                     "</select></html>\r\n";

// Answers the connection question, browses, and waits for the list; then act.
void BrowseThen(test::ScriptedPrompts& prompts, std::function<void(gui::TBHSFrm&)> act) {
    // This function returns before the dialog appears, so act is moved into the handler. The
    // prompts are held by reference and must live until the dialog has closed.
    WhenModalShown<gui::TBHSFrm>([&prompts, act = std::move(act)](gui::TBHSFrm& dialog) {
        // Queued before the click because the connection question is asked during it.
        prompts.answers.push_back(Answer::Yes);
        Child<QPushButton>(dialog, "BrowseBtn").click();
        // The second condition ends the wait when the dialog gives up by itself, so a failed
        // connection does not use up the ten seconds. In that case act receives a dialog that is
        // already hidden and must check for it.
        QTRY_VERIFY_WITH_TIMEOUT(
            Child<QPushButton>(dialog, "UseSelectedBtn").isEnabled() || !dialog.isVisible(), 10000);
        act(dialog);
    });
}

// Joins the name and the ID of each row, for example "ACME SOFTWARE|42", so that one list
// comparison checks content and order.
QStringList Rows(const QTreeWidget& list) {
    QStringList rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        rows << list.topLevelItem(i)->text(0) + QLatin1Char('|') + list.topLevelItem(i)->text(1);
    }
    return rows;
}

} // namespace

class TestPartnerForms : public QObject {
    Q_OBJECT

private slots:
    void contributionMailsTheSavedSiteAndHidesTheButton() {
        Fixture f;
        test::LoopbackSmtpServer server;
        f.SetEndpoint("ContributionServer", server.HostPort());
        f.SetEndpoint("ContributionMailbox", "engines@quillmark.example");
        f.NewCompany("Acme");
        f.session().catalogue.editableCompany().conname = "Jo Smith";
        f.session().catalogue.editableCompany().conmail = "jo@acme.example";
        f.NewSiteWithScript("Apple Basket");
        auto& contribute = f.get<QPushButton>("ContributeBtn");
        QVERIFY(contribute.isVisible());

        QStringList shown;
        SubmitWhenShown(shown);
        contribute.click();
        QCOMPARE(
            shown,
            (QStringList{
                "Contribute Engine to Quillmark:",
                "  If the current site was added directly by you as a new site and you would like to "
                "contribute the site and its engine data to Quillmark for addition into future updates "
                "then we welcome your submission.",
                "  Click the \"Submit\" button below to submit your new added site. The data files for "
                "the added site will be sent via email to Quillmark.",
                "  The mail to Quillmark carries these files of the site: Apple Basket.ini, Apple Basket "
                "HTTP_NEW.scp. Apple Basket.ini goes without the FTP log-on name and password typed into it; "
                "a log-on made of variables, such as %CONTEMAIL%, goes as it stands.",
                "(hidden)"}));
        QCOMPARE(f.prompts.log, (Lines{"beep", "message:Submission Sent. Thank You!"}));
        QVERIFY(contribute.isHidden());
        QVERIFY(!f.session().siteBuilder.changed());
        QVERIFY(QApplication::overrideCursor() == nullptr);

        auto const mails = server.Mails();
        QCOMPARE(mails.size(), std::size_t{1});
        auto const parts = test::ReadParts(test::ReadPart(mails[0].data));
        QCOMPARE(parts.size(), std::size_t{3});
        QCOMPARE(FileNameOf(parts[1]), std::string("Apple Basket.ini"));
        QCOMPARE(FileNameOf(parts[2]), std::string("Apple Basket HTTP_NEW.scp"));
        for (const char* log_on : {"typed-secret", "jo-account"}) {
            QVERIFY2(parts[1].body.find(log_on) == std::string::npos, log_on);
        }
        QVERIFY(parts[1].body.find("LOGIN_NAME=\r\n") != std::string::npos);
        QVERIFY(parts[1].body.find("LOGIN_PASSWORD=\r\n") != std::string::npos);
        QCOMPARE(parts[2].body, std::string("name=%APPNAME%\r\n"));
    }

    void aFailedOrRefusedContributionSaysWhereAndWhyAndLeavesTheButton() {
        Fixture f;
        test::LoopbackSmtpServer server;
        test::TempDir const smtp_dir;
        test::TlsServer refusing(smtp_dir.path(), "smtp", "plain", "server", {"engines@quillmark.example"});
        test::RefusingPort const closed;
        std::string const closed_server = "127.0.0.1:" + std::to_string(closed.Port());
        f.SetEndpoint("ContributionMailbox", "engines@quillmark.example");
        f.NewCompany("Acme");
        f.session().catalogue.editableCompany().conname = "Jo Smith";
        f.session().catalogue.editableCompany().conmail = "jo@acme.example";
        f.NewSiteWithScript("Apple Basket");
        auto& contribute = f.get<QPushButton>("ContributeBtn");

        struct Case {
            std::string server;
            std::string reason;
            const char* picture;
        };
        for (const Case& c : std::vector<Case>{
                 {refusing.Address(),
                  "550 5.1.1 <engines@quillmark.example>: Recipient address rejected: User unknown",
                  "contribute-refused"},
                 {closed_server, "Failed to connect to 127.0.0.1 port " + std::to_string(closed.Port()),
                  "contribute-unreachable"},
             }) {
            f.SetEndpoint("ContributionServer", c.server);
            f.prompts.log.clear();
            QStringList shown;
            SubmitWhenShown(shown);
            contribute.click();
            QCOMPARE(f.prompts.log.size(), std::size_t{2});
            QCOMPARE(f.prompts.log[0], std::string("beep"));
            std::string const message = f.prompts.log[1];
            std::string const lead =
                "message:ERROR -> Submission Could Not Be Sent!\nMail server: " + c.server + "\nReason: ";
            QVERIFY2(message.starts_with(lead + c.reason), message.c_str());
            QVERIFY2(message.find("typed-secret") == std::string::npos, message.c_str());
            QVERIFY(contribute.isVisible());
            if (std::getenv("POSTRIX_SCREENSHOT_DIR") != nullptr) {
                // The same text in the box the program shows it in, for a person to look at.
                gui::QtPrompts shown_in_box(f.window.get());
                WhenModalShown<QMessageBox>([&c](QMessageBox& box) {
                    Shoot(box, c.picture);
                    box.accept();
                });
                shown_in_box.message(message.substr(std::string_view("message:").size()));
            }
        }
        QVERIFY(std::filesystem::is_empty(refusing.Out()));
        f.SetEndpoint("ContributionServer", server.HostPort());

        // A contact address without "@": the dialog closes after the message and nothing is sent.
        f.session().catalogue.editableCompany().conmail = "jo.acme.example";
        f.prompts.log.clear();
        server.Clear();
        QStringList shown;
        SubmitWhenShown(shown, false);
        contribute.click();
        QCOMPARE(f.prompts.log,
                 (Lines{"beep",
                        "message:You do not have your company contact info filled in. Please do so now!"}));
        QVERIFY(server.Commands().empty());
        QVERIFY(contribute.isVisible());
    }

    // No dialog handler is registered, since the check comes before the dialog is opened and ends
    // in an error prompt.
    void bhsButtonNeedsACompanyName() {
        Fixture f;
        f.click("BHSIDBtn");
        QCOMPARE(f.prompts.log, (Lines{"error:|You first need to define a company name!|"}));
    }

    void browseAndUseTheAccountOfTheSameName() {
        Fixture f;
        test::LoopbackHttpServer server(test::ScriptedReply{200, kAccountPage});
        f.SetEndpoint("BHSServer", "http://" + server.HostPort());
        f.NewCompany("Acme Software");
        f.session().catalogue.ClearChangeMarks();

        QStringList rows;
        BrowseThen(f.prompts, [&rows](gui::TBHSFrm& dialog) {
            auto& list = Child<QTreeWidget>(dialog, "AccountList");
            rows = Rows(list);
            QCOMPARE(list.currentItem(), list.topLevelItem(0));
            QVERIFY(!Child<QWidget>(dialog, "PleaseWaitPanel").isVisible());
            test::ExpectNothingClipped(dialog);
            Shoot(dialog, "bhs-list");
            // Differs only in letter case: taken without a question.
            list.setCurrentItem(list.topLevelItem(1));
            Child<QPushButton>(dialog, "UseSelectedBtn").click();
        });
        f.click("BHSIDBtn");
        QCOMPARE(rows, (QStringList{"Other Corp</option>|31", "ACME SOFTWARE|42"}));
        QCOMPARE(f.prompts.log, (Lines{"ask:Are you currently connected to the Internet?", "beep",
                                       "message:Your BHS ID# is: 42"}));
        QCOMPARE(f.session().catalogue.company().BHSID, std::string("42"));
        QVERIFY(f.session().catalogue.companyChanged());
        QVERIFY(server.Requests().at(0).starts_with("GET /additem1.asp "));
    }

    void anotherCompanysAccountIsTakenOnlyWhenConfirmed() {
        Fixture f;
        test::LoopbackHttpServer server(test::ScriptedReply{200, kAccountPage});
        f.SetEndpoint("BHSServer", "http://" + server.HostPort());
        f.NewCompany("Acme Software");

        std::string const mismatch =
            "ask:The name you selected does not exactly match the name in your Postrix company field. Do you "
            "still want to use the selected BHS company for the ID?";
        BrowseThen(f.prompts, [&f, &mismatch](gui::TBHSFrm& dialog) {
            f.prompts.answers.push_back(Answer::No);
            Child<QPushButton>(dialog, "UseSelectedBtn").click();
            QVERIFY(dialog.isVisible());
            QCOMPARE(f.prompts.log.back(), mismatch);
            QVERIFY(f.session().catalogue.company().BHSID.empty());
            f.prompts.answers.push_back(Answer::Yes);
            Child<QPushButton>(dialog, "UseSelectedBtn").click();
        });
        f.click("BHSIDBtn");
        QCOMPARE(f.prompts.log.back(), std::string("message:Your BHS ID# is: 31"));
        QCOMPARE(f.session().catalogue.company().BHSID, std::string("31"));
    }

    void anUnreachableServerClosesTheDialog() {
        Fixture f;
        test::RefusingPort const closed;
        f.SetEndpoint("BHSServer", "http://127.0.0.1:" + std::to_string(closed.Port()));
        f.NewCompany("Acme Software");
        bool closed_by_itself = false;
        BrowseThen(f.prompts, [&closed_by_itself](gui::TBHSFrm& dialog) {
            closed_by_itself = !dialog.isVisible();
            if (!closed_by_itself) {
                dialog.reject();
            }
        });
        f.click("BHSIDBtn");
        QVERIFY(closed_by_itself);
        QCOMPARE(f.prompts.log, (Lines{"ask:Are you currently connected to the Internet?",
                                       "error:|Could not connect to BHS!|"}));
        QVERIFY(f.session().catalogue.company().BHSID.empty());
    }

    void cancelEndsABrowseUnderWay() {
        Fixture f;
        test::LoopbackHttpServer server(test::ScriptedReply{200, kAccountPage, std::chrono::seconds(20)});
        f.SetEndpoint("BHSServer", "http://" + server.HostPort());
        f.NewCompany("Acme Software");
        QElapsedTimer clock;
        WhenModalShown<gui::TBHSFrm>([&f](gui::TBHSFrm& dialog) {
            f.prompts.answers.push_back(Answer::Yes);
            Child<QPushButton>(dialog, "BrowseBtn").click();
            auto const& status = Child<QLabel>(dialog, "Statlbl");
            QTRY_VERIFY(status.text() == QLatin1String("Sending Query") ||
                        status.text().endsWith(QLatin1String(" bytes received")));
            QVERIFY(!Child<QWidget>(dialog, "AccountList").isVisible());
            QVERIFY(!Child<QPushButton>(dialog, "BrowseBtn").isEnabled());
            Shoot(dialog, "bhs-wait");
            Child<QPushButton>(dialog, "CancelBtn").click();
        });
        clock.start();
        f.click("BHSIDBtn");
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(f.prompts.log, (Lines{"ask:Are you currently connected to the Internet?"}));
        QVERIFY(f.session().catalogue.company().BHSID.empty());
    }

    void cancelledNewAccountAssignsNothing() {
        Fixture f;
        f.NewCompany("Acme Software");
        f.session().catalogue.ClearChangeMarks();
        WhenModalShown<gui::TBHSFrm>([](gui::TBHSFrm& dialog) {
            WhenModalShown<gui::TBHSNewAccountFrm>([](gui::TBHSNewAccountFrm& form) {
                QCOMPARE(Child<QLineEdit>(form, "CompanyNameEdit").text(), QStringLiteral("Acme Software"));
                Child<QPushButton>(form, "CancelBtn").click();
            });
            Child<QPushButton>(dialog, "GetNewAccountBtn").click();
        });
        f.click("BHSIDBtn");
        QCOMPARE(f.prompts.log, (Lines{"error:|Could not assign BHS account at this time!|"}));
        QVERIFY(f.session().catalogue.company().BHSID.empty());
        QVERIFY(!f.session().catalogue.companyChanged());
    }

    void newAccountIsRequestedWithTheCompanysDetails() {
        Fixture f;
        test::LoopbackHttpServer server(
            test::ScriptedReply{200, "<html>\r\n<input type=\"hidden\" name=\"id\" value=\"4711\">\r\n"});
        f.SetEndpoint("BHSServer", "http://" + server.HostPort());
        f.NewCompany("Smith & Sons");
        CompanyRecord& company = f.session().catalogue.editableCompany();
        company.conaddr = "1 Main St";
        company.concity = "Springfield";
        company.constate = "IL";
        company.concountry = "USA";
        company.conzip = "62701-12345";
        company.conphone = "555-0100";
        company.pubmail = "sales@smith.example";

        WhenModalShown<gui::TBHSFrm>([&f](gui::TBHSFrm& dialog) {
            WhenModalShown<gui::TBHSNewAccountFrm>([&f](gui::TBHSNewAccountFrm& form) {
                auto& zip = Child<QLineEdit>(form, "ZipCodeEdit");
                QCOMPARE(zip.text(), QStringLiteral("62701-1234")); // ten characters at most
                QCOMPARE(Child<QLineEdit>(form, "StateCountryEdit").text(), QStringLiteral("IL/USA"));
                QCOMPARE(Child<QLineEdit>(form, "EmailEdit").text(), QStringLiteral("sales@smith.example"));
                QVERIFY(Child<QLineEdit>(form, "FTPEdit").text().isEmpty());
                test::ExpectNothingClipped(form);
                Shoot(form, "bhs-new-account");
                // A required field left empty is refused before any question.
                zip.clear();
                Child<QPushButton>(form, "RequestAccountBtn").click();
                QCOMPARE(f.prompts.log, (Lines{"error:|You must fill in all fields!|"}));
                QVERIFY(form.isVisible());
                zip.setText(QStringLiteral("62701"));
                f.prompts.answers.push_back(Answer::Yes);
                Child<QPushButton>(form, "RequestAccountBtn").click();
                QCOMPARE(Child<QLineEdit>(form, "FTPEdit").text(), QStringLiteral("none"));
                QVERIFY(Child<QWidget>(form, "StatPanel").isVisible());
            });
            Child<QPushButton>(dialog, "GetNewAccountBtn").click();
        });
        f.click("BHSIDBtn");
        QCOMPARE(f.prompts.log, (Lines{"error:|You must fill in all fields!|",
                                       "ask:Are you currently connected to the Internet?", "beep",
                                       "message:Your BHS ID# is: 4711"}));
        QCOMPARE(f.session().catalogue.company().BHSID, std::string("4711"));
        QVERIFY(f.session().catalogue.companyChanged());
        std::string const request = server.Requests().at(0);
        QVERIFY(request.starts_with("POST /additem2.asp "));
        QVERIFY(
            request.ends_with("\r\n\r\nname=Smith+%26+Sons&Address1=1+Main+St&Address2=+&City=Springfield&"
                              "State=IL%2FUSA&Zipcode=62701&phone=555-0100&email=sales%40smith.example&"
                              "FTPSite=none&WebSite=none&add= Submit"));
    }

    void aSiteThatCannotBeSavedIsNotContributed() {
        Fixture f;
        f.NewCompany("Acme");
        f.session().catalogue.editableCompany().conname = "Jo Smith";
        f.session().catalogue.editableCompany().conmail = "jo@acme.example";
        f.NewSiteWithScript("Apple Basket");
        std::filesystem::permissions(f.root.path() / "sites" / "Apple Basket.ini",
                                     std::filesystem::perms::owner_read);
        bool shown = false;
        WhenModalShown<gui::TContributeFrm>(
            [&shown](gui::TContributeFrm& dialog) {
                shown = true;
                dialog.reject();
            },
            1000);
        f.click("ContributeBtn");
        QVERIFY(!shown);
        QCOMPARE(f.prompts.log.size(), std::size_t{1});
        QVERIFY2(f.prompts.log[0].starts_with("message:Unable to write to "), f.prompts.log[0].c_str());
        QVERIFY(f.session().siteBuilder.changed());
        QTest::qWait(1100); // the watch for the dialog ends before the next test
    }
};

QTEST_MAIN(TestPartnerForms)
#include "test_partner_forms.moc"
