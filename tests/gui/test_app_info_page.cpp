// The App Info page in a real main window over a temporary workspace: its controls, the input rules,
// the release date, the 8-character name, the buttons and pick lists with the files they write, the
// browse buttons, the missing-company and missing-application checks, and a restart.
#include "GuiTestSupport.h"

#include "core/catalogue/AppFields.h"
#include "core/ports/Messages.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/ProfileFile.h"
#include "gui/app/TMainFrm.h"
#include "gui/catalogue/AppInfoPage.h"
#include "support/AppFieldCases.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

using namespace postrix;
using Lines = std::vector<std::string>;
using test::Items;
using test::LabelOf;

namespace {

// Main windows over one workspace in a temporary folder (a second window is a restart).
struct Fixture : test::MainWindowFixture<> {
    // The base struct's folders, prompts, secrets and shell exist before this body runs, so the
    // window can be given references to them. The window is the last member there, so it is also
    // destroyed first, while those objects are still alive.
    Fixture() { window = Open(); }

    // Passes true, so the shipped files come from the source tree. The restart test calls this
    // again after it has destroyed the first window; the folders stay, so the second window finds
    // what the first one wrote.
    std::unique_ptr<gui::TMainFrm> Open() { return OpenWindow(true); }

    // Needed before a test relies on focus or visibility: a window that is not on screen cannot
    // become active, and its fields then never get the focus.
    void Show() { ShowWindow(); }

    Session& session() { return window->session(); }
    // Looks the control up in the current window on each call. References obtained from it die
    // with that window, so a test that resets the window has to fetch its controls again.
    template <typename T> T& get(const char* name) const { return test::Child<T>(*window, name); }
    QLineEdit& edit(const char* name) const { return get<QLineEdit>(name); }
    QComboBox& pick(const char* name) const { return get<QComboBox>(name); }
    // Calls the button's click() rather than sending a mouse event, so it works while the button's
    // tab is hidden. Tests can press SaveAppBtn3 without bringing the Description tab to the
    // front.
    void click(const char* button) const { get<QAbstractButton>(button).click(); }

    // Switches the outer page first and then the tab inside it. Both must be in front before a
    // field of the sheet is visible and can take the focus.
    void ShowSheet(const char* sheet) {
        get<QTabWidget>("PageControl1").setCurrentWidget(&get<QWidget>("AppInfoSheet"));
        get<QTabWidget>("AppInfoPages").setCurrentWidget(&get<QWidget>(sheet));
    }

    // Puts the focus into the field and leaves it with Tab, as the user would.
    void Leave(QWidget& field) {
        // Focus is only given in an active window, so the window is activated first. The waits
        // matter because activation comes from the window system with a delay, and the rules under
        // test run on the loss of focus: without a confirmed focus, the Tab would prove nothing.
        window->activateWindow();
        field.setFocus();
        QTRY_VERIFY(field.hasFocus());
        QTest::keyClick(&field, Qt::Key_Tab);
        QTRY_VERIFY(!field.hasFocus());
    }

    // The name is queued before the click, because the prompt is answered while click() is still
    // running.
    void NewCompany(const std::string& name) {
        prompts.names.push_back(name);
        click("NewCompanyBtn");
    }
    // Works like NewCompany, with the button on the General tab. The new application belongs to
    // the company that is current at this moment, so tests that need a link create the company
    // first.
    void NewApp(const std::string& name) {
        prompts.names.push_back(name);
        click("NewAppBtn1");
    }

    // Takes the file name with its extension, such as "Alpha.dat" or "Alpha.lds", while
    // CompanyFile() takes the bare company name and adds ".dat" itself.
    std::filesystem::path DataFile(const std::string& name) const { return root.path() / "data" / name; }
    std::filesystem::path CompanyFile(const std::string& name) const {
        return root.path() / "companies" / (name + ".dat");
    }
    // Opens the file afresh on each call, so a test sees what has reached the disk and not what
    // the session holds. The fallback "<missing>" tells a key that was never written from one
    // stored empty.
    std::string AppValue(const std::string& app, const char* key) const {
        return ProfileFile(DataFile(app + ".dat")).ReadText("APPINFO", key, "<missing>");
    }
    std::string CompanyValue(const std::string& company, const char* key) const {
        return ProfileFile(CompanyFile(company)).ReadText("COMPANY", key, "<missing>");
    }
    // Counts the log entries that are exactly "beep"; messages and questions are not included. The
    // count runs since the log was last cleared, so tests clear it before each input they measure.
    long Beeps() const { return std::count(prompts.log.begin(), prompts.log.end(), std::string("beep")); }
};

// The length is passed along because a string_view need not end with a null character.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Goes through the clipboard and Ctrl+V, so the field's own paste handling runs; setText() would
// put the text in without it. The previous clipboard content is lost.
void Paste(QWidget& field, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
}

// Builds the entry that the scripted prompts log for a message box, so that a test can compare the
// whole log with one list of strings.
std::string Message(std::string_view text) {
    return "message:" + std::string(text);
}

} // namespace

class TestAppInfoPage : public QObject {
    Q_OBJECT

private slots:
    void tabsCarryTheirCaptionsAndHelp() {
        Fixture f;
        f.Show();
        auto& tabs = f.get<QTabWidget>("AppInfoPages");
        struct Sheet {
            const char* name;
            const char* caption;
            const char* focus; // a field on it
            int context;
        };
        for (auto const& s : {Sheet{"GeneralSheet", "General", "version", 1001},
                              Sheet{"LocationsSheet", "Locations", "appurl", 1002},
                              Sheet{"DescriptionSheet", "Description", "shortdesc", 1003},
                              Sheet{"CompanySheet", "Company Information", "conname", 1000},
                              Sheet{"CatalogueSheet", "Catalogues", "license", 1007}}) {
            auto& sheet = f.get<QWidget>(s.name);
            QCOMPARE(postrix::test::Shown(tabs.tabText(tabs.indexOf(&sheet))),
                     QString::fromLatin1(s.caption));
            QCOMPARE(sheet.property("helpContext").toInt(), s.context);

            // F1 in a field opens the help at its tab's context.
            f.ShowSheet(s.name);
            f.window->activateWindow();
            f.edit(s.focus).setFocus();
            QTRY_VERIFY(f.edit(s.focus).hasFocus());
            f.shell.opened.clear();
            QTest::keyClick(&f.edit(s.focus), Qt::Key_F1);
            QCOMPARE(f.shell.opened.size(), std::size_t{1});
            QVERIFY2(
                test::Destination(f.shell.opened.front()).ends_with("#help-" + std::to_string(s.context)),
                s.name);
        }
    }

    void everyControlHasItsLabelAndHint() {
        Fixture f;
        struct Control {
            const char* name;
            const char* label;
            const char* hint;
        };
        // clang-format off
        const Control controls[] = {
            {"AppName", "Application Name:", "To create a new Software Profile, click on the 'New Application' button."},
            {"version", "Version", "Enter your application's current revision number"},
            {"month", "Release Month:", "Enter the month of this applications most recent version in numerical format.  (09 for september, etc.)"},
            {"day", "Day", "Enter the date of this release."},
            {"year", "Year", "Enter the last two digits of the year of the most current release.  Postrix will complete the full year when necessary.  This is Y2K"},
            {"platforms", "Platform(s)", "Select the most appropriate platform for your application."},
            {"bytesize32", "32 Bit File Size", "If your application is a 32 bit program, enter the file size in bytes here.  Postrix will automatically convert to Kilobytes and Megabytes when appropriate."},
            {"instsize32", "Bytes       Installed Size:", "If your application is a 32 bit program, enter the the amount of disk space it takes when fully installed in Bytes.  Postrix will automatically convert to Kilobytes and Megabytes when appropriate."},
            {"bytesize16", "16 Bit File Size", "If your application is a 16 bit program, enter the file size in bytes here.  Postrix will automatically convert to Kilobytes and Megabytes when appropriate."},
            {"instsize16", "Bytes       Installed Size:", "If your application is a 16 bit program, enter the the amount of disk space it takes when fully installed in Bytes.  Postrix will automatically convert to Kilobytes and Megabytes when appropriate."},
            {"price", "Price: $", "Enter the price you charge for your program in US Dollars. If your program is freeware, enter 0.00"},
            {"status", "Status", "Select the most appropriate distribution status for your program."},
            {"eval", "Evaluation Period", "If your program has an evaluation period, briefly describe it here."},
            {"expiredate", "Expiration Date (day-month-year):", "If your program has a defined expiration date, enter the date in DD/MM/YY format."},
            {"expireafter", "Expires After:", "If your program expires after a certain number of days, enter the trial period here."},
            {"installer", "Install/Uninstall", "Please select the type of Install/Uninstall support your archive provides."},
            {"filename", "Application Archive Filename:", "Enter the file name for your application's archive.  This will be placed in all places that list an application filename."},
            {"diststatus", "Submitted By:", "Some sites are concerned with the relationship of the software with the person doing the submission.  Please make the most appropriate choice."},
            {"char8name", "8 Character Name:", "Some site such as Simtel and Winsite require an 8 + 3 filename for the upload.  The file created, zipped and uploaded will be the name you enter here plus '.zip'."},
            {"specreq", "Special Requirements:", "If your program has any special requirements, i.e. runtime dlls not packaged in the install, or certain hardware, list it here."},
            {"appurl", "Application Info URL", "Enter the full URL for the web page that has information about this application."},
            {"screenshot", "URL Location of ScreenShot", "Enter the full URL to a location where a screen shot of your application can be found."},
            {"URLGifEdit", "URL Location of .GIF Icon", "Enter the full URL to a location where an icon for your application in .GIF format can be found."},
            {"URLIcoEdit", "URL Location of .ICO Icon", "Enter the full URL to a location where an icon for your application in .ICO format can be found."},
            {"PadUrlEdit", "URL Location of PAD File", "Enter the full URL where the PAD file (XML) of your application is published.  Example: http://www.yourcompany.com/yourapp.xml"},
            {"localpath", "Full Local Path to File Archive", "Enter the full LOCAL path to your application's archive file.  This is used in all cases where Postrix uploads or file attaches your program."},
            {"IcoFileEdit", ".Ico Icon:", "Enter the full LOCAL path to your application's icon in .ICO format.  This is used in all cases where Postrix file attaches your program's icon in .ICO format."},
            {"GifFileEdit", "Gif Icon:", "Enter the full LOCAL path to your application's icon in .GIF format.  This is used in all cases where Postrix file attaches your program's icon in .GIF format."},
            {"ScreenShotEdit", "Screen Shot:", "Enter the full LOCAL path to a screen shot of your program.  This will be used in all cases where a file attachment of a screenshot is made.  We suggest that you name this file  whatever your application title is plus.jpg  (Jpeg is suggested)."},
            {"OtherFileEdit", "Other File:", "This field is for use with custom engines only.  If you create a new software site that requires a file attachment that is not supported by Postrix, this field can be used for it.  It is not used in *any* standard Postrix submissions."},
            {"shortdesc", "Short Description:", "Enter a short description.  This field is limited to 46 characters to accommodate some shareware repositories."},
            {"longdesc", "Long Description", "Enter your long description here.  Note that if you make it too long, some sites will not accept your submission."},
            {"NotesToReviewer", "Notes to reviewer if applicable.  (Reg code offer, Version Update Changes, etc.)", "Enter any special notes that are not meant for public view.  Note that we cannot control the distribution of what you place here, so be careful."},
            {"compname", "Company Name:", "Click on the New Company button to create a new company profile."},
            {"conname", "Contact Name:", "Enter the name of the primary contact for this company."},
            {"contitle", "Contact Title:", "The title of the contact"},
            {"conmail", "Contact E-Mail:", "Enter the contact's e-mail address"},
            {"conphone", "Contact Phone:", "Enter Company contact's telephone number"},
            {"confax", "Contact Fax:", "Enter the FAX number for the company contact."},
            {"conaddr", "Contact Address:", "Enter the address for the company contact."},
            {"concity", "Contact City:", "Enter the city the company contact is in."},
            {"constate", "Contact State/Province:", "Enter the state or province for the company contact."},
            {"conzip", "Postal (Zip):", "Enter the postal code for the company contact."},
            {"concountry", "Contact Country:", "Enter the 2 letter identifier for the company contact's country."},
            {"pubpage", "Company Home Page:", "Enter the full URL for the Company's home page."},
            {"pubmail", "Company E-Mail:", "Enter an e-mail address for a company sales contact other than the default company contact."},
        };
        // clang-format on
        for (auto const& c : controls) {
            auto& control = f.get<QWidget>(c.name);
            QLabel const* label = LabelOf(*f.window, control);
            QVERIFY2(label, c.name);
            QCOMPARE(postrix::test::Shown(label->text()), QString::fromLatin1(c.label));
            QCOMPARE(control.toolTip(), QString::fromLatin1(c.hint));
        }
        // The unit captions after the fields, and the download locations with their headings.
        for (auto const* unit : {"instsize32BytesLbl", "instsize16BytesLbl"}) {
            QCOMPARE(f.get<QLabel>(unit).text(), QStringLiteral("Bytes"));
        }
        QCOMPARE(f.get<QLabel>("expireafterDaysLbl").text(), QStringLiteral("Days"));
        QCOMPARE(f.get<QLabel>("Download32Lbl").text(), QStringLiteral("32 Bit Download Locations:"));
        QCOMPARE(f.get<QLabel>("Download16Lbl").text(), QStringLiteral("16 Bit Download Locations:"));
        for (int n = 1; n <= 4; ++n) {
            for (int bits : {32, 16}) {
                auto& edit = f.edit(qPrintable(QStringLiteral("dl%1_%2").arg(n).arg(bits)));
                QCOMPARE(postrix::test::Shown(LabelOf(*f.window, edit)->text()),
                         QStringLiteral("URL#%1:").arg(n));
                QVERIFY(edit.toolTip().startsWith(
                    QStringLiteral("Enter the full URL to a location where the %1 bit application can be "
                                   "downloaded.")
                        .arg(bits)));
                QVERIFY(edit.toolTip().contains(QStringLiteral("ftp://")));
            }
        }
        QCOMPARE(f.get<QWidget>("AttachmentsGroup").property("title").toString(),
                 QStringLiteral("Local Paths to E-Mail Attachments:"));
        QVERIFY(f.get<QLabel>("ldatel").text().isEmpty());
        QCOMPARE(f.get<QPlainTextEdit>("longdesc").verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(f.get<QPlainTextEdit>("NotesToReviewer").verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    void buttonsCarryTheirCaptionsAndHints() {
        Fixture f;
        QString const new_hint = QStringLiteral("Click here to create a new application profile.");
        QString const del_hint =
            QStringLiteral("Click here to delete the currently selected application profile.");
        QString const save_hint =
            QStringLiteral("Click here to save the currently selected application profile.");
        struct Button {
            std::string name;
            const char* sheet;
            QString caption;
            QString hint;
        };
        std::vector<Button> buttons;
        for (auto const& [n, sheet] : {std::pair{1, "GeneralSheet"}, std::pair{2, "LocationsSheet"},
                                       std::pair{3, "DescriptionSheet"}}) {
            buttons.push_back({"NewAppBtn" + std::to_string(n), sheet, "New Application", new_hint});
            buttons.push_back({"DelAppBtn" + std::to_string(n), sheet, "Delete Application", del_hint});
            buttons.push_back({"SaveAppBtn" + std::to_string(n), sheet, "Save Application", save_hint});
        }
        buttons.push_back(
            {"NewCompanyBtn", "CompanySheet", "New Company", "Click to create a new company profile."});
        buttons.push_back({"DelCompanyBtn", "CompanySheet", "Delete Company",
                           "Click to delete the currently selected company."});
        buttons.push_back(
            {"SaveCompanyBtn", "CompanySheet", "Save Company", "Click to save the current company profile."});
        buttons.push_back({"SaveAppBtn4", "CompanySheet", "Save Application", save_hint});
        buttons.push_back(
            {"BHSIDBtn", "CompanySheet", "BHS ID#",
             "Click to browse/create a Beverly Hills Software account.  This is required for all "
             "submissions to the Beverly Hills Software 32 bit download center."});
        for (auto const& b : buttons) {
            auto& button = f.get<QPushButton>(b.name.c_str());
            QCOMPARE(postrix::test::Shown(button.text()), b.caption);
            QCOMPARE(button.toolTip(), b.hint);
            QVERIFY2(f.get<QWidget>(b.sheet).isAncestorOf(&button), b.name.c_str());
        }
    }

    void pickListsHoldTheirValuesAndIgnoreTypedKeys() {
        Fixture f;
        f.Show();
        f.NewCompany("Acme");
        f.NewCompany("Zeta");
        f.NewApp("Alpha");
        f.NewApp("Beta");
        QCOMPARE(f.prompts.log.size(), std::size_t{4});

        struct Pick {
            const char* name;
            QStringList values;
        };
        for (auto const& p :
             {Pick{"platforms", {"Windows 3.1", "Windows 95/98", "Windows NT", "Windows 95/98 and NT"}},
              Pick{"status",
                   {"Feature Limit Demo", "Time Limit Demo", "Public Domain", "Freeware", "Shareware",
                    "Beta"}},
              Pick{"installer",
                   {"No Install Feature", "Install Feature Only", "Uninstall Feature Only",
                    "Install/Uninstall"}},
              Pick{"diststatus", {"Author", "Distributor", "Dealer", "User"}},
              Pick{"AppName", {"Alpha", "Beta"}}, Pick{"compname", {"Acme", "Zeta"}}}) {
            auto& pick = f.pick(p.name);
            QVERIFY2(!pick.isEditable(), p.name);
            QCOMPARE(Items(pick), p.values);

            // Typed letters would jump to a matching entry; they are discarded instead.
            pick.setCurrentIndex(0);
            test::TypeText(pick, QStringLiteral("WTIDBZ"));
            QCOMPARE(pick.currentIndex(), 0);
        }
        // No typed key loaded another application or company.
        QCOMPARE(f.session().catalogue.appName(), std::string("Beta"));
        QCOMPARE(f.session().catalogue.companyName(), std::string("Zeta"));
        QCOMPARE(f.Beeps(), 0L);
    }

    void typedAndPastedTextIsFiltered() {
        Fixture f;
        f.Show();
        struct Rule {
            QString input;
            QString shown;
            long beeps;
        };
        Rule const digits{"1a2", "12", 1};
        Rule const no_dollar{"Only $5!", "Only 5!", 0};
        Rule const no_space{"http://a b.example/", "http://ab.example/", 0};
        struct Case {
            const char* field;
            Rule rule;
        };
        // Every filtered line of the page, and one that takes everything.
        std::vector<Case> cases{{"price", {"$19.95", "19.95", 0}},
                                {"shortdesc", no_dollar},
                                {"version", {"2.1 $beta", "2.1 $beta", 0}},
                                {"instsize16", {"9 9x", "99", 2}}};
        for (auto const* field : {"day", "month", "year", "bytesize32", "instsize32", "bytesize16"}) {
            cases.push_back({field, digits});
        }
        for (auto const* field :
             {"appurl", "dl1_32", "dl2_32", "dl3_32", "dl4_32", "dl1_16", "dl2_16", "dl3_16", "dl4_16",
              "screenshot", "URLGifEdit", "URLIcoEdit", "PadUrlEdit", "pubpage", "pubmail"}) {
            cases.push_back({field, no_space});
        }
        for (auto const& c : cases) {
            auto& edit = f.edit(c.field);
            for (bool const paste : {false, true}) {
                edit.clear();
                f.prompts.log.clear();
                if (paste) {
                    Paste(edit, c.rule.input);
                } else {
                    test::TypeText(edit, c.rule.input);
                }
                QVERIFY2(edit.text() == c.rule.shown, c.field);
                QVERIFY2(f.Beeps() == (paste ? std::min(c.rule.beeps, 1L) : c.rule.beeps), c.field);
            }
        }
        // A refused key leaves a selection alone instead of replacing it.
        auto& size = f.edit("bytesize32");
        size.setText(QStringLiteral("123"));
        size.selectAll();
        test::TypeText(size, QStringLiteral("x"));
        QCOMPARE(size.text(), QStringLiteral("123"));
        QCOMPARE(size.selectedText(), QStringLiteral("123"));
        // The cursor stays after the pasted digits.
        size.setCursorPosition(1);
        Paste(size, QStringLiteral("4a5"));
        QCOMPARE(size.text(), QStringLiteral("14523"));
        QCOMPARE(size.cursorPosition(), 3);
        QCOMPARE(f.session().catalogue.app().bytesize32, std::string("14523"));
    }

    // The values the command line judges by the core's table, typed into the page's own fields: the page
    // keeps each whole exactly when the table takes it, and holds what the table says it stores.
    void fieldsGiveTheVerdictsOfTheCommandLinesTable() {
        Fixture f;
        f.Show();
        f.NewApp("Alpha");
        struct Place {
            const char* field;
            const char* sheet;
        };
        std::map<std::string, Place> const places = {
            {"VERSION", {"version", "GeneralSheet"}},     {"DAY", {"day", "GeneralSheet"}},
            {"MONTH", {"month", "GeneralSheet"}},         {"YEAR", {"year", "GeneralSheet"}},
            {"SIZE32", {"bytesize32", "GeneralSheet"}},   {"INSTSIZE16", {"instsize16", "GeneralSheet"}},
            {"PRICE", {"price", "GeneralSheet"}},         {"FILENAME", {"filename", "GeneralSheet"}},
            {"8CHAR", {"char8name", "GeneralSheet"}},     {"SPECREQ", {"specreq", "GeneralSheet"}},
            {"PLATFORM", {"platforms", "GeneralSheet"}},  {"STATUS", {"status", "GeneralSheet"}},
            {"installer", {"installer", "GeneralSheet"}}, {"DSTATUS", {"diststatus", "GeneralSheet"}},
            {"APPURL", {"appurl", "LocationsSheet"}},     {"PADURL", {"PadUrlEdit", "LocationsSheet"}},
            {"PATH", {"localpath", "LocationsSheet"}},    {"SHORTDESC", {"shortdesc", "DescriptionSheet"}},
        };
        for (auto const& c : test::kAppFieldCases) {
            auto const place = places.find(c.key);
            QVERIFY2(place != places.end(), c.key);
            f.ShowSheet(place->second.sheet);
            std::string const where = std::string(c.key) + "=" + c.typed;
            std::string AppRecord::*member = FindAppField(c.key)->field;
            auto* pick = f.window->findChild<QComboBox*>(place->second.field);
            if (pick != nullptr) {
                // A pick list offers its values; an older platform name in a record becomes today's at the
                // next edit of the page.
                int const offered = pick->findText(Q(c.typed), Qt::MatchExactly | Qt::MatchCaseSensitive);
                if (c.stored != nullptr && std::string_view(c.stored) != c.typed) {
                    QVERIFY2(offered < 0, where.c_str());
                    f.session().catalogue.editableApp().*member = c.typed;
                    test::TypeText(f.edit("version"), QStringLiteral("1"));
                    QVERIFY2(pick->currentText() == Q(c.stored), where.c_str());
                } else if (c.stored != nullptr) {
                    QVERIFY2(offered >= 0, where.c_str());
                    pick->setCurrentIndex(offered);
                } else {
                    QVERIFY2(offered < 0, where.c_str());
                    continue;
                }
                QVERIFY2(f.session().catalogue.app().*member == c.stored, where.c_str());
                continue;
            }
            auto& edit = f.edit(place->second.field);
            edit.clear();
            f.prompts.log.clear();
            test::TypeText(edit, Q(c.typed));
            f.Leave(edit);
            // The name check runs once the field has let the focus go.
            if (c.stored == nullptr) {
                QTRY_VERIFY2(edit.text() != Q(c.typed), where.c_str());
            } else {
                QTRY_VERIFY2(edit.text() == Q(c.stored),
                             (where + " shows " + edit.text().toStdString()).c_str());
                QVERIFY2(f.session().catalogue.app().*member == c.stored, where.c_str());
                QVERIFY2(f.Beeps() == 0, where.c_str());
            }
        }
    }

    void descriptionsRefuseTheDollarSign() {
        Fixture f;
        f.Show();
        for (auto const* name : {"longdesc", "NotesToReviewer"}) {
            auto& memo = f.get<QPlainTextEdit>(name);
            f.prompts.log.clear();
            test::TypeText(memo, QStringLiteral("Costs $5"));
            QCOMPARE(memo.toPlainText(), QStringLiteral("Costs 5"));
            memo.moveCursor(QTextCursor::End);
            Paste(memo, QStringLiteral("$ off\nSecond $line"));
            QCOMPARE(memo.toPlainText(), QStringLiteral("Costs 5 off\nSecond line"));
            QCOMPARE(memo.textCursor().position(), memo.toPlainText().size());
            QCOMPARE(f.Beeps(), 0L);
            // The cleaned paste is one step to undo.
            QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(memo.toPlainText(), QStringLiteral("Costs 5"));
        }
        QCOMPARE(f.session().catalogue.app().longdesc, (Lines{"Costs 5"}));
        QCOMPARE(f.session().catalogue.app().NotesToReviewer, (Lines{"Costs 5"}));

        // A no-break space the record holds stays one when the user types elsewhere in the memo.
        f.session().catalogue.editableApp().longdesc = {"10\u00A0MB", "free"};
        f.window->findChild<gui::AppInfoPage*>()->ShowRecords();
        auto& memo = f.get<QPlainTextEdit>("longdesc");
        memo.moveCursor(QTextCursor::End);
        test::TypeText(memo, QStringLiteral("!"));
        QCOMPARE(f.session().catalogue.app().longdesc, (Lines{"10\u00A0MB", "free!"}));
    }

    void fieldsKeepTheirLengthLimits() {
        Fixture f;
        f.Show();
        f.NewApp("Alpha");
        struct Limit {
            const char* field;
            const char* key;
            int length;
        };
        const Limit limits[] = {
            {"day", "DAY", 2},         {"month", "MONTH", 2},        {"year", "YEAR", 2},
            {"char8name", "8CHAR", 8}, {"filename", "FILENAME", 16}, {"shortdesc", "SHORTDESC", 46}};
        for (auto const& l : limits) {
            auto& edit = f.edit(l.field);
            test::TypeText(edit, QString(l.length + 3, QLatin1Char('7')));
            QVERIFY2(edit.text().size() == l.length, l.field);
            edit.clear();
            Paste(edit, QString(l.length + 3, QLatin1Char('5')));
            QVERIFY2(edit.text() == QString(l.length, QLatin1Char('5')), l.field);
        }
        // The others are free up to the stored limit.
        QVERIFY(f.edit("eval").maxLength() > 1023);

        // A stored value longer than its limit is shown whole and kept through edits elsewhere; it may
        // shrink but not grow.
        for (auto const& l : limits) {
            ProfileFile(f.DataFile("Long.dat")).WriteText("APPINFO", l.key, std::string(l.length + 5, '1'));
        }
        SaveLineList(f.DataFile("Applications.dat"), {"Alpha", "Long"});
        f.session().catalogue.LoadAppList();
        f.click("SaveAppBtn1");
        f.window->findChild<gui::AppInfoPage*>()->ShowRecords();
        QTest::keyClick(&f.pick("AppName"), Qt::Key_Down);
        QCOMPARE(f.session().catalogue.appName(), std::string("Long"));
        for (auto const& l : limits) {
            auto& edit = f.edit(l.field);
            QString const whole(l.length + 5, QLatin1Char('1'));
            QVERIFY2(edit.text() == whole, l.field);
            edit.setCursorPosition(static_cast<int>(whole.size()));
            test::TypeText(edit, QStringLiteral("2"));
            Paste(edit, QStringLiteral("33"));
            QVERIFY2(edit.text() == whole, l.field);
            QTest::keyClick(&edit, Qt::Key_Backspace);
            QVERIFY2(edit.text().size() == whole.size() - 1, l.field);
        }
        test::TypeText(f.edit("version"), QStringLiteral("9"));
        f.click("SaveAppBtn1");
        QCOMPARE(f.AppValue("Long", "FILENAME"), std::string(20, '1'));
    }

    // The fields whose limit keeps characters out show their length against it, typed, pasted or loaded.
    void limitedFieldsShowTheirLengthBesideThem() {
        Fixture f;
        f.Show();
        f.NewApp("Alpha");
        struct Counted {
            const char* field;
            const char* counter;
            const char* sheet;
            int limit;
        };
        for (auto const& c : {Counted{"filename", "filenameCountLbl", "GeneralSheet", 16},
                              Counted{"shortdesc", "shortdescCountLbl", "DescriptionSheet", 46}}) {
            f.ShowSheet(c.sheet);
            auto& edit = f.edit(c.field);
            auto& counter = f.get<QLabel>(c.counter);
            QTRY_VERIFY(counter.isVisible());
            auto const shows = [&counter, &c](int length) {
                return counter.text() == QStringLiteral("%1/%2").arg(length).arg(c.limit);
            };
            QVERIFY2(shows(0), qPrintable(counter.text()));
            test::TypeText(edit, QString(12, QLatin1Char('a')));
            QVERIFY2(shows(12), qPrintable(counter.text()));
            test::TypeText(edit, QString(c.limit - 12, QLatin1Char('b')));
            QVERIFY2(shows(c.limit), qPrintable(counter.text()));
            if (std::getenv("POSTRIX_SCREENSHOT_DIR") != nullptr) {
                test::SavePicture(*f.window, QStringLiteral("app-info-%1-full").arg(QLatin1String(c.field)));
            }
            test::TypeText(edit, QStringLiteral("c"));
            QVERIFY2(shows(c.limit), qPrintable(counter.text()));
            QTest::keyClick(&edit, Qt::Key_Backspace);
            QVERIFY2(shows(c.limit - 1), qPrintable(counter.text()));
            Paste(edit, QStringLiteral("xyz"));
            QVERIFY2(shows(c.limit), qPrintable(counter.text()));
            edit.selectAll();
            QTest::keyClick(&edit, Qt::Key_Delete);
            QVERIFY2(shows(0), qPrintable(counter.text()));
            // Beside its field, on its row.
            auto& sheet = f.get<QWidget>(c.sheet);
            QRect const field_area(edit.mapTo(&sheet, QPoint(0, 0)), edit.size());
            QRect const counter_area(counter.mapTo(&sheet, QPoint(0, 0)), counter.size());
            QVERIFY(counter_area.left() >= field_area.right());
            QVERIFY(counter_area.left() - field_area.right() < 20);
            QVERIFY(counter_area.center().y() >= field_area.top() &&
                    counter_area.center().y() <= field_area.bottom());
            QVERIFY(counter.width() >= counter.fontMetrics().horizontalAdvance(counter.text()));
        }

        // A record's values are counted when it loads; one stored longer than the limit says so.
        ProfileFile(f.DataFile("Long.dat")).WriteText("APPINFO", "FILENAME", std::string(20, '1'));
        ProfileFile(f.DataFile("Long.dat")).WriteText("APPINFO", "SHORTDESC", "Counts files");
        SaveLineList(f.DataFile("Applications.dat"), {"Alpha", "Long"});
        f.session().catalogue.LoadAppList();
        f.session().catalogue.ClearChangeMarks();
        f.window->findChild<gui::AppInfoPage*>()->ShowRecords();
        QTest::keyClick(&f.pick("AppName"), Qt::Key_Down);
        QCOMPARE(f.session().catalogue.appName(), std::string("Long"));
        QCOMPARE(f.get<QLabel>("filenameCountLbl").text(), QStringLiteral("20/16"));
        QCOMPARE(f.get<QLabel>("shortdescCountLbl").text(), QStringLiteral("12/46"));
    }

    void storedValueOutsideAPickListIsShown() {
        Fixture f;
        f.Show();
        f.NewApp("Alpha");
        ProfileFile foreign(f.DataFile("Foreign.dat"));
        foreign.WriteText("APPINFO", "PLATFORM", "Windows 2000");
        foreign.WriteText("APPINFO", "STATUS", "shareware");
        foreign.WriteText("APPINFO", "installer", "Install/Uninstall");
        SaveLineList(f.DataFile("Applications.dat"), {"Alpha", "Foreign"});
        f.session().catalogue.LoadAppList();
        f.window->findChild<gui::AppInfoPage*>()->ShowRecords();

        QTest::keyClick(&f.pick("AppName"), Qt::Key_Down);
        QCOMPARE(f.pick("platforms").currentText(), QStringLiteral("Windows 2000"));
        QCOMPARE(f.pick("status").currentText(), QStringLiteral("shareware"));
        QCOMPARE(f.pick("installer").currentText(), QStringLiteral("Install/Uninstall"));
        QCOMPARE(f.pick("platforms").count(), 5);
        QCOMPARE(f.pick("installer").count(), 4);
        f.click("SaveAppBtn1");
        QCOMPARE(f.AppValue("Foreign", "PLATFORM"), std::string("Windows 2000"));

        // Choosing one of the list's own entries is an ordinary change; another record drops the extra entry.
        f.pick("status").setCurrentIndex(f.pick("status").findText(QStringLiteral("Shareware")));
        QCOMPARE(f.session().catalogue.app().status, std::string("Shareware"));
        f.click("SaveAppBtn1");
        QTest::keyClick(&f.pick("AppName"), Qt::Key_Up);
        QCOMPARE(f.session().catalogue.appName(), std::string("Alpha"));
        QCOMPARE(f.pick("platforms").count(), 4);
        QCOMPARE(f.pick("platforms").currentIndex(), -1);
    }

    void switchingApplicationsAsksBeforeEditsAreLost() {
        Fixture f;
        f.Show();
        f.NewApp("Alpha");
        f.NewApp("Beta");
        // Typed and not saved, which leaves Beta changed for the switches below.
        test::TypeText(f.edit("version"), QStringLiteral("2.0"));
        auto& apps = f.pick("AppName");

        f.prompts.answers = {Answer::Cancel};
        QTest::keyClick(&apps, Qt::Key_Up);
        QCOMPARE(f.prompts.log.back(), std::string("ask:Would you like to save Beta?"));
        // The key had already moved the list to Alpha, so Cancel has to put the shown entry back
        // as well as keep the edit.
        QCOMPARE(apps.currentText(), QStringLiteral("Beta"));
        QCOMPARE(f.edit("version").text(), QStringLiteral("2.0"));

        f.prompts.answers = {Answer::Yes};
        QTest::keyClick(&apps, Qt::Key_Up);
        QCOMPARE(apps.currentText(), QStringLiteral("Alpha"));
        // Yes saves Beta under its own name before Alpha's values take over the fields.
        QCOMPARE(f.AppValue("Beta", "VERSION"), std::string("2.0"));

        // Nothing edited since the load: no question.
        f.prompts.log.clear();
        QTest::keyClick(&apps, Qt::Key_Down);
        QCOMPARE(apps.currentText(), QStringLiteral("Beta"));
        QVERIFY(f.prompts.log.empty());
    }

    void releaseDateIsWrittenOutWhenADateFieldIsLeft() {
        Fixture f;
        f.Show();
        f.ShowSheet("GeneralSheet");
        auto& ldatel = f.get<QLabel>("ldatel");
        struct Case {
            const char* day;
            const char* month;
            const char* year;
            const char* left; // the field the focus leaves
            const char* shown;
        };
        // The label joins the parts that are present: 15, 1, 98 gives "15-Jan-1998", and without a
        // day it begins with the month. A month of 13 has no name and is left out, which leaves
        // "1999". Two-digit years from 80 belong to the 1900s and lower ones to the 2000s; the
        // cases 79 and 80 sit on both sides of that border.
        for (auto const& c :
             {Case{"15", "1", "98", "day", "15-Jan-1998"}, Case{"", "12", "05", "month", "Dec-2005"},
              Case{"1", "2", "5", "year", "1-Feb-205"}, Case{"", "13", "99", "day", "1999"},
              Case{"7", "", "80", "month", "7-1980"}, Case{"", "3", "", "year", "Mar-"},
              Case{"31", "09", "79", "year", "31-Sep-2079"}}) {
            f.edit("day").setText(QString::fromLatin1(c.day));
            f.edit("month").setText(QString::fromLatin1(c.month));
            f.edit("year").setText(QString::fromLatin1(c.year));
            // The fields were set from code, so it is leaving one that writes the date. The cases
            // leave the day, the month and the year in turn to show that each of them does it.
            f.Leave(f.edit(c.left));
            QCOMPARE(ldatel.text(), QString::fromLatin1(c.shown));
        }
        // Clearing the day: the date starts with the month once the field is left, not before.
        f.edit("day").setText(QStringLiteral("15"));
        f.Leave(f.edit("day"));
        // Month and year still hold 09 and 79 from the last case of the table, which gives Sep and
        // 2079.
        QCOMPARE(ldatel.text(), QStringLiteral("15-Sep-2079"));
        f.edit("day").clear();
        QCOMPARE(ldatel.text(), QStringLiteral("15-Sep-2079"));
        f.Leave(f.edit("day"));
        QCOMPARE(ldatel.text(), QStringLiteral("Sep-2079"));
    }

    // The written-out date appears beside the date fields without moving any control of the tab.
    void nothingMovesWhenTheReleaseDateAppears() {
        Fixture f;
        f.Show();
        f.ShowSheet("GeneralSheet");
        auto& sheet = f.get<QWidget>("GeneralSheet");
        // Takes the place of each widget on the sheet, mapped to the sheet's coordinates because
        // some may sit in nested containers whose own positions would hide a shift. The date label
        // is left out, as it is the one that may change. No widgets are added or removed between
        // the two calls, so the lists can be compared entry by entry.
        auto const places = [&sheet] {
            std::vector<QRect> all;
            for (QWidget const* w : sheet.findChildren<QWidget*>()) {
                if (w->objectName() != QStringLiteral("ldatel")) {
                    all.emplace_back(w->mapTo(&sheet, QPoint(0, 0)), w->size());
                }
            }
            return all;
        };
        f.edit("day").clear();
        f.edit("month").clear();
        f.edit("year").clear();
        // Leaving a field with all three empty makes sure that the label is empty in the first
        // measurement.
        f.Leave(f.edit("year"));
        // Lets pending layout work finish before places are measured; otherwise a shift could
        // still be waiting in the event queue and go unnoticed.
        QApplication::processEvents();
        QVERIFY(f.get<QLabel>("ldatel").text().isEmpty());
        auto const before = places();
        f.edit("day").setText(QStringLiteral("28"));
        f.edit("month").setText(QStringLiteral("11"));
        f.edit("year").setText(QStringLiteral("98"));
        f.Leave(f.edit("year"));
        QApplication::processEvents();
        auto const& ldatel = f.get<QLabel>("ldatel");
        QCOMPARE(ldatel.text(), QStringLiteral("28-Nov-1998"));
        // The text must also fit into the room kept for it: a label that moves nothing but cuts
        // off its date would not do.
        QVERIFY(ldatel.width() >= ldatel.sizeHint().width());
        QVERIFY(places() == before);
    }

    // Status and Install/Uninstall show each of their entries whole; the right-hand controls of the rows
    // end on one line.
    void generalTabPickListsFitAndRightEdgesLineUp() {
        Fixture f;
        f.Show();
        f.ShowSheet("GeneralSheet");
        QApplication::processEvents();
        for (auto const* name : {"status", "installer"}) {
            QComboBox& pick = f.pick(name);
            // The style is asked for the part of the box that holds the text. The full width would
            // be too generous, since the frame and the arrow button take their share of it.
            QStyleOptionComboBox option;
            option.initFrom(&pick);
            QRect const text_area = pick.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                 QStyle::SC_ComboBoxEditField, &pick);
            // Measures each entry and not just the current one, in the box's own font.
            for (int i = 0; i < pick.count(); ++i) {
                QVERIFY2(text_area.width() >= pick.fontMetrics().horizontalAdvance(pick.itemText(i)),
                         qPrintable(pick.itemText(i)));
            }
        }
        auto& sheet = f.get<QWidget>("GeneralSheet");
        // Returns the x position just behind the control, in the sheet's coordinates, so that
        // controls from different rows and containers can be compared.
        auto const right = [&](const char* name) {
            QWidget const& w = f.get<QWidget>(name);
            return w.mapTo(&sheet, QPoint(w.width(), 0)).x();
        };
        // The version field sets the line, and the controls below must end on exactly the same
        // pixel.
        int const edge = right("version");
        for (auto const* name :
             {"price", "diststatus", "installer", "eval", "expireafterDaysLbl", "char8name", "specreq"}) {
            QCOMPARE(right(name), edge);
        }
    }

    void eightCharacterNameIsCheckedWhenLeft() {
        Fixture f;
        f.Show();
        f.ShowSheet("GeneralSheet");
        auto& name = f.edit("char8name");
        struct Case {
            const char* typed;
            const char* kept; // nothing: refused
        };
        for (auto const& c : {Case{"My App", nullptr}, Case{"MyApp1", "myapp1"}, Case{"a.b", nullptr},
                              Case{"x/y", nullptr}, Case{"(ab)", nullptr}, Case{"Wid_Pro-", "wid_pro-"}}) {
            name.clear();
            f.prompts.log.clear();
            test::TypeText(name, QString::fromLatin1(c.typed));
            f.Leave(name);
            if (c.kept == nullptr) {
                QTRY_COMPARE(f.prompts.log, Lines{Message(msg::kChar8NameRefused)});
                QCOMPARE(name.text(), QString());
                QTRY_VERIFY(name.hasFocus()); // back in the field
                QCOMPARE(f.session().catalogue.app().char8name, std::string());
            } else {
                QTRY_COMPARE(name.text(), QString::fromLatin1(c.kept));
                QVERIFY(f.prompts.log.empty());
                QCOMPARE(f.session().catalogue.app().char8name, std::string(c.kept));
            }
        }
    }

    void applicationAndCompanyAreCreatedEditedAndSaved() {
        Fixture f;
        f.Show();
        QVERIFY(f.prompts.log.empty());
        QCOMPARE(f.edit("specreq").text(), QStringLiteral("None")); // when the program starts

        f.NewCompany("Acme Software");
        QCOMPARE(f.pick("compname").currentText(), QStringLiteral("Acme Software"));
        QCOMPARE(f.CompanyValue("Acme Software", "CONAME"), std::string("Acme Software"));
        test::TypeText(f.edit("conname"), QStringLiteral("Jane Doe"));
        test::TypeText(f.edit("concountry"), QStringLiteral("US"));
        test::TypeText(f.edit("pubpage"), QStringLiteral("http://acme.example/ home"));
        QVERIFY(f.session().catalogue.companyChanged());

        f.NewApp("  Widget Pro");
        QCOMPARE(f.prompts.log, (Lines{"name:New Company Name", "name:New Application Name"}));
        QCOMPARE(f.pick("AppName").currentText(), QStringLiteral("Widget Pro"));
        QCOMPARE(f.edit("specreq").text(), QString());    // a new application starts empty
        QVERIFY(!f.session().catalogue.companyChanged()); // the new application's save saved the company too
        QCOMPARE(f.CompanyValue("Acme Software", "CONTACT"), std::string("Jane Doe"));

        test::TypeText(f.edit("version"), QStringLiteral("2.1"));
        test::TypeText(f.edit("bytesize32"), QStringLiteral("1234567"));
        test::TypeText(f.edit("price"), QStringLiteral("$19.95"));
        f.pick("platforms").setCurrentIndex(3);
        f.pick("status").setCurrentIndex(4);
        f.pick("installer").setCurrentIndex(3);
        f.pick("diststatus").setCurrentIndex(0);
        test::TypeText(f.edit("dl2_16"), QStringLiteral("ftp://ftp.acme.example/pub/w16.zip"));
        auto& longdesc = f.get<QPlainTextEdit>("longdesc");
        test::TypeText(longdesc, QStringLiteral("Line one"));
        QTest::keyClick(&longdesc, Qt::Key_Return);
        test::TypeText(longdesc, QStringLiteral("Line two"));
        test::TypeText(f.get<QPlainTextEdit>("NotesToReviewer"), QStringLiteral("Reg code on request"));
        QVERIFY(f.session().catalogue.appChanged());

        f.click("SaveAppBtn2");
        QVERIFY(!f.session().catalogue.appChanged());
        std::string const app = "Widget Pro";
        QCOMPARE(f.AppValue(app, "NAME"), app);
        QCOMPARE(f.AppValue(app, "VERSION"), std::string("2.1"));
        QCOMPARE(f.AppValue(app, "SIZE32"), std::string("1234567"));
        QCOMPARE(f.AppValue(app, "PRICE"), std::string("19.95"));
        QCOMPARE(f.AppValue(app, "PLATFORM"), std::string("Windows 95/98 and NT"));
        QCOMPARE(f.AppValue(app, "STATUS"), std::string("Shareware"));
        QCOMPARE(f.AppValue(app, "installer"), std::string("Install/Uninstall"));
        QCOMPARE(f.AppValue(app, "DSTATUS"), std::string("Author"));
        QCOMPARE(f.AppValue(app, "DL2_16"), std::string("ftp://ftp.acme.example/pub/w16.zip"));
        QCOMPARE(ProfileFile(f.DataFile(app + ".dat")).ReadText("COMPANY", "CONAME", ""),
                 std::string("Acme Software"));
        QCOMPARE(LoadLineList(f.DataFile(app + ".lds")), (Lines{"Line one", "Line two"}));
        QCOMPARE(LoadLineList(f.DataFile(app + ".nts")), (Lines{"Reg code on request"}));
        QCOMPARE(LoadLineList(f.root.path() / "data" / "Applications.dat"), (Lines{app}));

        // The company's own button saves it alone.
        test::TypeText(f.edit("conphone"), QStringLiteral("555-0100"));
        f.click("SaveCompanyBtn");
        QVERIFY(!f.session().catalogue.companyChanged());
        QCOMPARE(f.CompanyValue("Acme Software", "CPHONE"), std::string("555-0100"));
        QCOMPARE(f.CompanyValue("Acme Software", "CURL"), std::string("http://acme.example/home"));
        QCOMPARE(f.CompanyValue("Acme Software", "CCOUNTRY"), std::string("US"));
    }

    void choosingAnApplicationLoadsItWithItsCompany() {
        Fixture f;
        f.Show();
        f.NewCompany("Acme");
        f.NewApp("Alpha");
        test::TypeText(f.edit("version"), QStringLiteral("1.0"));
        f.click("SaveAppBtn1");
        f.NewCompany("Zeta");
        test::TypeText(f.edit("conname"), QStringLiteral("Zed"));
        f.NewApp("Beta");
        test::TypeText(f.edit("version"), QStringLiteral("2.0"));
        f.click("SaveAppBtn3");

        // The busy cursor is up while the application loads.
        bool busy_while_loading = false;
        f.session().hooks().rowsChanged = [&busy_while_loading] {
            busy_while_loading =
                QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        };
        f.session().selection.MarkChanged();
        auto& apps = f.pick("AppName");
        QTest::keyClick(&apps, Qt::Key_Up); // chooses the entry above, as a click in the list would
        QCOMPARE(apps.currentText(), QStringLiteral("Alpha"));
        QCOMPARE(f.edit("version").text(), QStringLiteral("1.0"));
        QCOMPARE(f.pick("compname").currentText(), QStringLiteral("Acme"));
        QCOMPARE(f.edit("conname").text(), QString());
        QVERIFY(busy_while_loading);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(!f.session().selection.changed());

        QTest::keyClick(&apps, Qt::Key_Down);
        QCOMPARE(f.edit("version").text(), QStringLiteral("2.0"));
        QCOMPARE(f.pick("compname").currentText(), QStringLiteral("Zeta"));
        QCOMPARE(f.edit("conname").text(), QStringLiteral("Zed"));

        // Choosing a company shows it; the application names the old one until it is saved.
        QTest::keyClick(&f.pick("compname"), Qt::Key_Up);
        QCOMPARE(f.session().catalogue.companyName(), std::string("Acme"));
        QCOMPARE(f.edit("conname").text(), QString());
        QCOMPARE(ProfileFile(f.DataFile("Beta.dat")).ReadText("COMPANY", "CONAME", ""), std::string("Zeta"));
        f.click("SaveAppBtn4");
        QCOMPARE(ProfileFile(f.DataFile("Beta.dat")).ReadText("COMPANY", "CONAME", ""), std::string("Acme"));
        QVERIFY(f.prompts.log.size() == 4); // the four name prompts, nothing else
    }

    void oldPlatformNameShowsInItsCurrentForm() {
        Fixture f;
        f.Show();
        f.NewApp("Alpha");
        ProfileFile(f.DataFile("Old Tool.dat")).WriteText("APPINFO", "PLATFORM", "Windows 95 and NT");
        SaveLineList(f.root.path() / "data" / "Applications.dat", {"Alpha", "Old Tool"});
        f.session().catalogue.LoadAppList();
        f.window->findChild<gui::AppInfoPage*>()->ShowRecords();
        f.session().catalogue.ClearChangeMarks();

        QTest::keyClick(&f.pick("AppName"), Qt::Key_Down);
        QCOMPARE(f.pick("AppName").currentText(), QStringLiteral("Old Tool"));
        QCOMPARE(f.pick("platforms").currentText(), QStringLiteral("Windows 95/98 and NT"));
        QVERIFY(f.session().catalogue.appChanged());
        f.click("SaveAppBtn1");
        QCOMPARE(f.AppValue("Old Tool", "PLATFORM"), std::string("Windows 95/98 and NT"));
    }

    void deletingAsksAndShowsWhatRemains() {
        Fixture f;
        f.Show();
        f.NewCompany("Acme");
        f.NewApp("Alpha");
        f.NewCompany("Zeta");
        f.NewApp("Beta");
        f.prompts.log.clear();

        f.prompts.answers = {Answer::No};
        f.click("DelAppBtn2");
        QCOMPARE(f.pick("AppName").count(), 2);
        f.prompts.answers = {Answer::Yes};
        f.click("DelAppBtn3");
        QCOMPARE(f.prompts.log,
                 (Lines{"ask:Delete the application \"Beta\"?", "ask:Delete the application \"Beta\"?"}));
        QCOMPARE(f.prompts.asked_default_no, f.prompts.log);
        QCOMPARE(Items(f.pick("AppName")), QStringList{"Alpha"});
        QCOMPARE(f.pick("AppName").currentText(), QStringLiteral("Alpha"));
        QCOMPARE(f.pick("compname").currentText(), QStringLiteral("Acme"));
        QCOMPARE(LoadLineList(f.root.path() / "data" / "Applications.dat"), Lines{"Alpha"});
        QVERIFY(std::filesystem::exists(f.DataFile("Beta.dat"))); // the record stays on disk

        f.prompts.answers = {Answer::Yes};
        f.edit("version").setText(QStringLiteral("9"));
        f.click("DelAppBtn1");
        QCOMPARE(f.pick("AppName").count(), 0);
        QCOMPARE(f.pick("AppName").currentText(), QString());
        QCOMPARE(f.edit("version").text(), QString());

        f.prompts.log.clear();
        f.prompts.answers = {Answer::Yes};
        f.click("DelCompanyBtn");
        QCOMPARE(f.prompts.log, Lines{"ask:Delete the company \"Acme\"?"});
        QCOMPARE(Items(f.pick("compname")), QStringList{"Zeta"});
        QCOMPARE(f.pick("compname").currentText(), QStringLiteral("Zeta"));
        QCOMPARE(LoadLineList(f.root.path() / "companies" / "companies.dat"), Lines{"Zeta"});
    }

    void browseButtonsPutTheChosenPathIntoTheirField() {
        Fixture f;
        f.Show();
        f.NewApp("Alpha");
        auto* page = f.window->findChild<gui::AppInfoPage*>();
        std::vector<gui::AppInfoPage::FileRequest> asked;
        QString answer;
        page->SetFileChooser([&](const gui::AppInfoPage::FileRequest& request) {
            asked.push_back(request);
            return answer;
        });
        struct Case {
            const char* button;
            const char* field;
            QString title;
            QString filter;
            QString suffix;
        };
        // In this order the last two keep the suffix the browse before them set.
        for (auto const& c :
             {Case{"LocalPathbrowsebtn", "localpath", "Select your program",
                   "Programs (*.ZIP *.EXE *.zip *.exe)", "EXE"},
              Case{"ScreenShotBrowse", "ScreenShotEdit", "Select File", "ScreenShots (*)", "EXE"},
              Case{"IciFileBrowse", "IcoFileEdit", "Select Icon File", "Icons (*.ICO *.ico)", "ICO"},
              Case{"OtherFileBrowse", "OtherFileEdit", "Select File", "Files (*)", "ICO"},
              Case{"GifFileBrowse", "GifFileEdit", "Select Gif File", "Gifs (*.GIF *.gif)", "GIF"}}) {
            auto& field = f.edit(c.field);
            field.setText(QStringLiteral("/old/path"));
            f.session().catalogue.ClearChangeMarks();
            asked.clear();

            answer.clear(); // cancelled
            f.click(c.button);
            QCOMPARE(field.text(), QStringLiteral("/old/path"));
            QVERIFY(!f.session().catalogue.appChanged());

            answer = Q((f.root.path() / "files" / "chosen.zip").string());
            f.click(c.button);
            QCOMPARE(field.text(), answer);
            QVERIFY(f.session().catalogue.appChanged());

            QCOMPARE(asked.size(), std::size_t{2});
            QCOMPARE(asked.front().title, c.title);
            QCOMPARE(asked.front().filter, c.filter);
            QCOMPARE(asked.front().default_suffix, c.suffix);
            QCOMPARE(asked.front().current, QStringLiteral("/old/path"));
        }
        f.click("SaveAppBtn2");
        QCOMPARE(f.AppValue("Alpha", "GIFPATH"), (f.root.path() / "files" / "chosen.zip").string());
    }

    void bhsButtonTellsTheStoredAccount() {
        Fixture f;
        f.Show();
        f.NewCompany("Acme");
        f.prompts.log.clear();
        // Without an account the account dialog opens.
        bool opened = false;
        test::WhenModalShown(QDialog::staticMetaObject, [&opened](QWidget& dialog) {
            opened = dialog.objectName() == QLatin1String("TBHSFrm");
            static_cast<QDialog&>(dialog).reject();
        });
        f.click("BHSIDBtn");
        QVERIFY(opened);
        QVERIFY(f.prompts.log.empty());

        ProfileFile(f.CompanyFile("Acme")).WriteText("COMPANY", "BHSID", "BH-4711");
        f.session().catalogue.LoadCompany("Acme");
        f.click("BHSIDBtn");
        QCOMPARE(f.prompts.log, (Lines{"beep", "message:Your BHS ID# is: BH-4711"}));
    }

    void failedSaveIsReportedAndTheCursorRestored() {
        Fixture f;
        f.Show();
        f.NewApp("Alpha");
        f.prompts.log.clear();
        // A file where the data folder belongs: no user, root included, can write into it.
        std::filesystem::remove_all(f.root.path() / "data");
        { std::ofstream(f.root.path() / "data") << "not a folder"; }
        test::TypeText(f.edit("version"), QStringLiteral("3"));

        f.click("SaveAppBtn1");
        QCOMPARE(f.prompts.log.size(), std::size_t{1});
        QVERIFY(f.prompts.log.front().starts_with("message:Unable to write to "));
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(f.session().catalogue.appChanged());
        QCOMPARE(f.edit("version").text(), QStringLiteral("3"));
    }

    void missingCompanyAndApplicationSendTheUserToAppInfo() {
        Fixture f;
        f.Show();
        auto& pages = f.get<QTabWidget>("PageControl1");
        auto& inner = f.get<QTabWidget>("AppInfoPages");
        // Clicks the tab itself, so the page change runs as it does for a user, including the
        // checks that may send the user back. The index is looked up from the sheet's name, so the
        // order of the tabs does not matter.
        auto click_tab = [&pages](const char* sheet) {
            QTabBar* bar = pages.tabBar();
            int const index = pages.indexOf(pages.findChild<QWidget*>(QString::fromLatin1(sheet)));
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        };
        QVERIFY(f.prompts.log.empty()); // the first showing checks nothing
        // Moves away from the company tab, so that finding it in front later proves the check
        // brought it there.
        inner.setCurrentWidget(&f.get<QWidget>("GeneralSheet"));

        // A fresh workspace, Sites first: the company message, then the new-company prompt.
        f.prompts.names = {std::string("Acme Software")};
        click_tab("SitesSheet");
        // The order counts: beep, then the message, then the prompt. The prompt is answered with
        // the queued name, and the company exists afterwards.
        QCOMPARE(f.prompts.log, (Lines{"beep", Message(msg::kNoCompany), "name:New Company Name"}));
        QCOMPARE(pages.currentWidget()->objectName(), QStringLiteral("AppInfoSheet"));
        QCOMPARE(inner.currentWidget()->objectName(), QStringLiteral("CompanySheet"));
        QCOMPARE(f.pick("compname").currentText(), QStringLiteral("Acme Software"));

        // A company but no application.
        f.prompts.log.clear();
        click_tab("SitesSheet");
        // Here the log ends with the message: unlike a missing company, a missing application does
        // not lead to a name prompt.
        QCOMPARE(f.prompts.log, (Lines{"beep", Message(msg::kNoApplication)}));
        QCOMPARE(pages.currentWidget()->objectName(), QStringLiteral("AppInfoSheet"));

        // Both there: the Sites page stays.
        f.NewApp("Alpha");
        f.prompts.log.clear();
        click_tab("SitesSheet");
        QVERIFY(f.prompts.log.empty());
        QCOMPARE(pages.currentWidget()->objectName(), QStringLiteral("SitesSheet"));

        // App Info with no company: the user may cancel the prompt; the page stays on the company tab.
        f.prompts.answers = {Answer::Yes};
        f.click("DelCompanyBtn");
        // Leaves App Info, so that clicking its tab further down is a real change of page. The
        // inner tab is moved off the company sheet for the same reason as before.
        click_tab("SubmitSheet");
        inner.setCurrentWidget(&f.get<QWidget>("DescriptionSheet"));
        f.prompts.log.clear();
        // An entry without a value stands for a prompt the user cancelled.
        f.prompts.names = {std::nullopt};
        click_tab("AppInfoSheet");
        QCOMPARE(f.prompts.log, (Lines{"beep", Message(msg::kNoCompany), "name:New Company Name"}));
        QCOMPARE(inner.currentWidget()->objectName(), QStringLiteral("CompanySheet"));
        // Cancelling creates no company, and the message is not repeated.
        QCOMPARE(f.pick("compname").count(), 0);

        // No checks while a run is in progress (the switch itself is refused).
        click_tab("SubmitSheet");
        f.session().Posting = true;
        f.prompts.log.clear();
        click_tab("SitesSheet");
        // There is still no company, so the usual check would have reported that. The refusal
        // alone in the log shows that it did not run.
        QCOMPARE(f.prompts.log, (Lines{"beep", "message:Tab switching not allowed while posting."}));
        QCOMPARE(pages.currentWidget()->objectName(), QStringLiteral("SubmitSheet"));
    }

    void restartShowsTheLastApplicationWithItsCompany() {
        Fixture f;
        f.Show();
        f.NewCompany("Acme");
        f.NewApp("Alpha");
        f.NewCompany("Zeta");
        test::TypeText(f.edit("conname"), QStringLiteral("Zed"));
        f.NewApp("Beta");
        test::TypeText(f.edit("version"), QStringLiteral("2.0"));
        test::TypeText(f.get<QPlainTextEdit>("longdesc"), QStringLiteral("Beta's description"));
        f.click("SaveAppBtn1");
        QTest::keyClick(&f.pick("AppName"), Qt::Key_Up);
        QTest::keyClick(&f.pick("AppName"), Qt::Key_Down); // Beta again, after a load
        f.prompts.log.clear();
        f.prompts.answers = {Answer::No, Answer::No}; // the load marked both as changed
        QVERIFY(f.window->close());
        f.window.reset();
        QCOMPARE(ProfileFile(f.root.path() / "settings.dat").ReadText("SETTINGS", "LastAppLoaded", ""),
                 std::string("Beta"));

        f.window = f.Open();
        f.Show();
        QCOMPARE(f.pick("AppName").currentText(), QStringLiteral("Beta"));
        QCOMPARE(f.edit("version").text(), QStringLiteral("2.0"));
        QCOMPARE(f.get<QPlainTextEdit>("longdesc").toPlainText(), QStringLiteral("Beta's description"));
        QCOMPARE(f.pick("compname").currentText(), QStringLiteral("Zeta"));
        QCOMPARE(f.edit("conname").text(), QStringLiteral("Zed"));
        QCOMPARE(f.get<QTabWidget>("AppInfoPages").currentWidget()->objectName(),
                 QStringLiteral("CompanySheet"));
        QVERIFY(!f.session().catalogue.appChanged());
        QVERIFY(!f.session().catalogue.companyChanged());
    }

    // Every control lies inside its tab, shows its whole text and overlaps no other; with
    // POSTRIX_SCREENSHOT_DIR set, each tab is saved as a picture for the documentation.
    void tabsFitTheWindowWithASampleApplication() {
        Fixture f;
        f.Show();
        // Real-looking values of realistic length, so that the checks and the pictures show filled
        // fields and long entries.
        FillSample(f);
        char const* const shots = std::getenv("POSTRIX_SCREENSHOT_DIR");
        for (auto const& [sheet_name, picture] : {std::pair{"GeneralSheet", "app-info-general.png"},
                                                  std::pair{"LocationsSheet", "app-info-locations.png"},
                                                  std::pair{"DescriptionSheet", "app-info-description.png"},
                                                  std::pair{"CompanySheet", "app-info-company.png"}}) {
            f.ShowSheet(sheet_name);
            auto& sheet = f.get<QWidget>(sheet_name);
            // The size and overlap checks look at visible controls only, so the sheet has to be on
            // screen before they are collected.
            QTRY_VERIFY(sheet.isVisible());
            QApplication::processEvents();
            if (shots != nullptr) {
                if (QWidget* focused = QApplication::focusWidget()) {
                    focused->clearFocus(); // no focus frame in the pictures
                }
                QVERIFY(f.window->grab().save(QString::fromLocal8Bit(shots) + QLatin1Char('/') +
                                              QString::fromLatin1(picture)));
            }
            // Collects what a user reads or operates. Group boxes and other containers are left
            // out, because they enclose controls by design and would count as overlapping them.
            std::vector<QWidget*> controls;
            for (QWidget* w : sheet.findChildren<QWidget*>()) {
                if (w->isVisible() &&
                    (qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                     qobject_cast<QAbstractButton*>(w) || qobject_cast<QPlainTextEdit*>(w))) {
                    controls.push_back(w);
                }
            }
            // Guards the loops below, which would pass without checking anything if the list came
            // out empty.
            QVERIFY(controls.size() > 8);
            for (QWidget* w : controls) {
                // Positions are mapped to the sheet, because controls may lie in different
                // containers and their own coordinates could not be compared.
                QRect const area(w->mapTo(&sheet, QPoint(0, 0)), w->size());
                QVERIFY2(sheet.rect().contains(area), qPrintable(w->objectName()));
                QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(w->objectName()));
                QVERIFY2(w->height() >= w->minimumSizeHint().height(), qPrintable(w->objectName()));
                // Labels that wrap their text are skipped: they may be narrower than their
                // preferred width and use more lines instead.
                if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap()) {
                    QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(w->objectName()));
                }
                if (auto* button = qobject_cast<QPushButton*>(w)) {
                    QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(w->objectName()));
                }
                // The fixed lists show their longest entry whole.
                if (auto* pick = qobject_cast<QComboBox*>(w);
                    pick && pick->objectName() != QStringLiteral("AppName") &&
                    pick->objectName() != QStringLiteral("compname")) {
                    // The lists of applications and companies are left out because the user makes
                    // up their entries, and a name can be of any length.
                    QVERIFY2(pick->width() >= pick->sizeHint().width(), qPrintable(w->objectName()));
                }
                for (QWidget* other : controls) {
                    // A control and one nested inside it always share their area, so such pairs
                    // are not counted as overlaps.
                    if (other == w || other->isAncestorOf(w) || w->isAncestorOf(other)) {
                        continue;
                    }
                    QRect const other_area(other->mapTo(&sheet, QPoint(0, 0)), other->size());
                    // The failure names both controls, as either of them may be the misplaced one.
                    QVERIFY2(!area.intersects(other_area),
                             qPrintable(w->objectName() + QStringLiteral(" / ") + other->objectName()));
                }
            }
        }
    }

private:
    // Creates the company before the application, so that the two are linked, then fills the
    // fields with setText(), which replaces a field's content in one step. It ends with a save, so
    // no edits are left pending.
    static void FillSample(Fixture& f) {
        f.NewCompany("Acme Software Inc.");
        struct Text {
            const char* field;
            const char* text;
        };
        for (auto const& t :
             {Text{"conname", "Jane Doe"}, Text{"contitle", "President"},
              Text{"conmail", "jane.doe@acmesoft.example"}, Text{"conphone", "+1 217 555 0100"},
              Text{"confax", "+1 217 555 0101"}, Text{"conaddr", "123 Main Street, Suite 4"},
              Text{"concity", "Springfield"}, Text{"constate", "IL"}, Text{"conzip", "62701"},
              Text{"concountry", "US"}, Text{"pubpage", "http://www.acmesoft.example/"},
              Text{"pubmail", "sales@acmesoft.example"}}) {
            f.edit(t.field).setText(QString::fromLatin1(t.text));
        }
        f.NewApp("Widget Pro");
        for (auto const& t : {Text{"version", "2.1"},
                              Text{"month", "09"},
                              Text{"day", "15"},
                              Text{"year", "98"},
                              Text{"bytesize32", "1482211"},
                              Text{"instsize32", "3650048"},
                              Text{"bytesize16", "1210334"},
                              Text{"instsize16", "2981888"},
                              Text{"price", "19.95"},
                              Text{"eval", "30 days, full featured"},
                              Text{"expiredate", ""},
                              Text{"expireafter", "30"},
                              Text{"filename", "wdgtpro21.zip"},
                              Text{"char8name", "wdgtpr21"},
                              Text{"specreq", "None"},
                              Text{"appurl", "http://www.acmesoft.example/widgetpro/"},
                              Text{"dl1_32", "ftp://ftp.acmesoft.example/pub/wdgtpro21.zip"},
                              Text{"dl2_32", "http://www.acmesoft.example/download/wdgtpro21.zip"},
                              Text{"dl1_16", "ftp://ftp.acmesoft.example/pub/wdgtp16.zip"},
                              Text{"screenshot", "http://www.acmesoft.example/widgetpro/shot.jpg"},
                              Text{"URLGifEdit", "http://www.acmesoft.example/widgetpro/icon.gif"},
                              Text{"URLIcoEdit", "http://www.acmesoft.example/widgetpro/icon.ico"},
                              Text{"PadUrlEdit", "http://www.acmesoft.example/widgetpro/pad.xml"},
                              Text{"localpath", "/home/jane/release/wdgtpro21.zip"},
                              Text{"IcoFileEdit", "/home/jane/release/widget.ico"},
                              Text{"GifFileEdit", "/home/jane/release/widget.gif"},
                              Text{"ScreenShotEdit", "/home/jane/release/Widget Pro.jpg"},
                              Text{"shortdesc", "Desktop widgets for every workday task"}}) {
            f.edit(t.field).setText(QString::fromLatin1(t.text));
        }
        // The same entries as in the test that creates and saves an application: Windows 95/98 and
        // NT, Shareware, Install/Uninstall and Author.
        f.pick("platforms").setCurrentIndex(3);
        f.pick("status").setCurrentIndex(4);
        f.pick("installer").setCurrentIndex(3);
        f.pick("diststatus").setCurrentIndex(0);
        f.get<QPlainTextEdit>("longdesc")
            .setPlainText(QStringLiteral(
                "Widget Pro puts a clock, a calendar, a to-do list and a calculator on your desktop, each in "
                "a "
                "small window that stays out of the way until you need it.\n\nNew in 2.1: reminders that "
                "pop up on time, and a notes widget that keeps what you type between sessions."));
        f.get<QPlainTextEdit>("NotesToReviewer")
            .setPlainText(QStringLiteral("A registration code for reviewers is available on request."));
        // The General tab must be in front, or the year field could not take the focus in the next
        // step.
        f.ShowSheet("GeneralSheet");
        // Leaving a date field writes out the release date, here "15-Sep-1998", so the label is
        // filled when the layout is checked.
        f.Leave(f.edit("year"));
        f.click("SaveAppBtn1");
    }
};

// Supplies main() with a QApplication and runs the private slots of the class one by one. The test
// class is defined in a .cpp file, so its moc output is included at the end, after the definition
// it refers to.
QTEST_MAIN(TestAppInfoPage)
#include "test_app_info_page.moc"
