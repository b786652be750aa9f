// The Site Builder page, the Field Translations dialog and the default script editor, over a real
// workspace in a temporary folder.
#include "GuiTestSupport.h"

#include "core/app/Session.h"
#include "core/workspace/AtomicFile.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/ProfileFile.h"
#include "gui/app/TMainFrm.h"
#include "gui/scripts/TEngineCheckFrm.h"
#include "gui/scripts/TScriptCheckFrm.h"
#include "gui/scripts/TVarsForm.h"
#include "gui/sites/MemoText.h"
#include "gui/sites/SiteBuilderPage.h"
#include "gui/sites/TContributeFrm.h"
#include "gui/sites/TDefaultScriptFrm.h"
#include "gui/sites/TMatchUpFrm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>

#include <algorithm>
#include <filesystem>
#include <memory>

using namespace postrix;
using test::Child;
using test::ExpectNothingClipped;
using test::Items;
using test::RightClick;
using test::WhenModalShown;

namespace {

namespace fs = std::filesystem;

// A site as a publisher would ship it: every channel in use, categories, scripts and translations.
SiteDefinition SampleSite() {
    // The numbers are stored radio choices: BYTE_FORMAT 2 shows as Kbytes, SITE_TYPE 2 as freeware
    // and shareware, SITE_SYSTEM 1 as 32 bit only and HTTP_POST_TYPE 1 as Post.
    // selectingASiteShowsEveryMember expects exactly these, so change both together.
    SiteDefinition s;
    s.name = "FileHaven";
    s.BYTE_FORMAT = 2;
    s.SITES_WEB_URL = "https://www.filehaven.example/";
    // The second category list stays off, which leaves its memo disabled; a test that types there
    // must tick EB_UseCatagory2 first.
    s.USE_CAT1 = true;
    s.Categories1 = {"12\">Utilities", "14\">Games", "17\">Internet", "21\">Graphics", "23\">Business"};
    s.SITE_TYPE = 2;
    s.SITE_SYSTEM = 1;
    s.USE_HTTP_POST = true;
    s.HTTP_POST_TYPE = 1;
    s.HTTP_NEW_SCRIPT_URL = "https://www.filehaven.example/cgi-bin/submit.cgi";
    s.HTTP_UPDATE_SCRIPT_URL = "https://www.filehaven.example/cgi-bin/update.cgi";
    // An HTTP script is a single line, yet it ends in a line break like every stored script. The
    // memo shows it without that break.
    s.script(ScriptKind::HTTP_NEW) = "name=%APPNAME%&version=%APPVERSION%&cat=%SITECAT1%&platform=%APPPLAT%"
                                     "&status=%APPSTATUS%&email=%CONTEMAIL%&desc=%APPSHORTDESC%"
                                     "&url=%APP32DL1%\r\n";
    s.script(ScriptKind::HTTP_UPDATE) = "name=%APPNAME%&version=%APPVERSION%&email=%CONTEMAIL%\r\n";
    s.USE_FTP_UPLOAD = true;
    // Zip and Placement::Both go together: the page allows a placement inside the zip only while
    // this flag is on. zipPlacementFollowsTheZipCheckBox starts from this pair.
    s.USE_ZIP_FILE = true;
    s.FTP_SERVER = "upload.filehaven.example";
    s.REMOTE_PATH = "/incoming/%8PLUS3%";
    s.LOGIN_NAME = "anonymous";
    s.LOGIN_PASSWORD = "%CONTEMAIL%";
    s.placement = Placement::Both;
    s.FTP_FILENAME = "%8PLUS3%.TXT";
    s.script(ScriptKind::FTP_NEW) = "Program: %APPNAME% %APPVERSION%\r\nAuthor: %COMPNAME%\r\n"
                                    "Contact: %CONTNAME% <%CONTEMAIL%>\r\n\r\n%APPLONGDESC%\r\n";
    s.USE_EMAIL = true;
    s.EMAIL_SEND_COPY = true;
    s.EMAIL_ATTACH_GIF = true;
    s.EMAIL_ATTACH_SCRIPT = true;
    s.EMAIL_TONAME = "submit@filehaven.example";
    s.EMAIL_SUBJECT = "New: %APPNAME% %APPVERSION%";
    s.EMAIL_TONAME_UPDATE = "updates@filehaven.example";
    s.EMAIL_SUBJECT_UPDATE = "Update: %APPNAME% %APPVERSION%";
    s.script(ScriptKind::EMAIL_NEW) = "Program name: %APPNAME%\r\nVersion: %APPVERSION%\r\n"
                                      "Download: %APP32DL1%\r\n\r\n%APPLONGDESC%\r\n";
    s.script(ScriptKind::EMAIL_UPDATE) = "Please update %APPNAME% to version %APPVERSION%.\r\n";
    // Entries 1, 2 and 3 are the Windows 95, NT and combined translations. With all three set, the
    // Field Translations dialog starts from the site's own values; clearing one here would make it
    // start from the defaults.
    s.translations[1] = "2";
    s.translations[2] = "3";
    s.translations[3] = "4";
    return s;
}

// The Field Translations edits, in the order of the stored translations.
constexpr std::array<const char*, kTranslations> kTranslationEdits = {"Windows31Edit",
                                                                      "Windows95Edit",
                                                                      "WindowsNTEdit",
                                                                      "Windows95NTEdit",
                                                                      "AuthorEdit",
                                                                      "DistributorEdit",
                                                                      "DealerEdit",
                                                                      "UserEdit",
                                                                      "FeatureLimitDemoEdit",
                                                                      "TimeLimitDemoEdit",
                                                                      "PublicDomainEdit",
                                                                      "FreewareEdit",
                                                                      "SharewareEdit",
                                                                      "BetaEdit",
                                                                      "NoInstallFeatureEdit",
                                                                      "InstallFeatureOnlyEdit",
                                                                      "UnInstallFeatureOnlyEdit",
                                                                      "InstallUninstallEdit"};

// Each Field Translations row is labelled with the value the application's pick list shows ("Windows
// 95/98", where the stored default says "Windows 95").
constexpr std::array<const char*, kTranslations> kTranslationRowLabels = {"Windows 3.1",
                                                                          "Windows 95/98",
                                                                          "Windows NT",
                                                                          "Windows 95/98 and NT",
                                                                          "Author",
                                                                          "Distributor",
                                                                          "Dealer",
                                                                          "User",
                                                                          "Feature Limit Demo",
                                                                          "Time Limit Demo",
                                                                          "Public Domain",
                                                                          "Freeware",
                                                                          "Shareware",
                                                                          "Beta",
                                                                          "No Install Feature",
                                                                          "Install Feature Only",
                                                                          "Uninstall Feature Only",
                                                                          "Install/Uninstall"};

// Everything but the name keeps its cleared value, so all channels are off.
// eachChannelCheckBoxEnablesItsControls relies on this for "Simtel".
SiteDefinition NamedSite(std::string name) {
    SiteDefinition s;
    s.name = std::move(name);
    return s;
}

// Writes the library the way the program stores it: the publisher's list, the user's list, each site's files.
void SeedLibrary(const fs::path& root, const std::vector<SiteDefinition>& maker,
                 const std::vector<SiteDefinition>& user) {
    // The names go into two lists because Sites.dat holds the publisher's sites and User_Sites.dat
    // the user's. The definitions go into one, since every site has files of its own whichever
    // list names it.
    std::vector<std::string> maker_names;
    std::vector<std::string> user_names;
    std::vector<SiteDefinition> sites;
    for (auto const& site : maker) {
        maker_names.push_back(site.name);
        sites.push_back(site);
    }
    for (auto const& site : user) {
        user_names.push_back(site.name);
        sites.push_back(site);
    }
    test::WriteSiteLibrary(root, maker_names, user_names, sites);
}

// The main window over a workspace seeded with a small library, its Site Builder tab in front.
struct Fixture : test::MainWindowFixture<> {
    // Both pointers are borrowed from the window, which the base fixture holds. They are null
    // until the constructor has opened it and must not be used after it is gone.
    Session* session = nullptr;
    gui::SiteBuilderPage* page = nullptr;

    // with_app: the application "Tool" (its archive tool.zip) is the current one, as a run would send it.
    explicit Fixture(bool seeded = true, bool open_site_builder = true, bool with_app = false) {
        if (with_app) {
            test::WriteToolWorkspace(root.path(), "");
        }
        if (seeded) {
            SiteDefinition zip_depot = NamedSite("ZipDepot");
            zip_depot.USE_FTP_UPLOAD = true;
            zip_depot.FTP_SERVER = "ftp.zipdepot.example";
            SeedLibrary(root.path(), {NamedSite("Simtel"), NamedSite("Simtel 16bit"), zip_depot},
                        {SampleSite()});
        }
        window = OpenWindow();
        session = &window->session();
        page = &Child<gui::SiteBuilderPage>(*window, "SiteBuilderPage");
        ShowWindow();
        if (open_site_builder) {
            OpenSiteBuilder();
        }
    }

    // Clicks the main window's "Site Builder" tab.
    void OpenSiteBuilder() const { ClickPage(3); }

    // Searches below the page only. Controls elsewhere, such as PageControl1 or the File menu's
    // actions, need Child on the window.
    template <typename T> T& C(const char* name) const { return Child<T>(*page, QString::fromLatin1(name)); }

    fs::path Sites() const { return root.path() / "sites"; }
    // Reads the file afresh on each call, so it shows what was saved and not what the session
    // holds unsaved. "<absent>" tells a missing key from one stored with an empty value.
    std::string Ini(const std::string& site, const char* key) const {
        return ProfileFile(Sites() / (site + ".ini")).ReadText("SETTINGS", key, "<absent>");
    }

    // The user's way of picking a site: open the list, move to the entry, press Enter.
    void Select(const QString& name) const { test::PickFromList(C<QComboBox>("EB_SiteNameCombo"), name); }

    // Brings a sheet to the front without a mouse click. TypeInto gives its memo the focus, which
    // a control on a hidden sheet cannot take yet, so tests call this before they type.
    void ShowTab(const char* sheet) const {
        C<QTabWidget>("PageControl3").setCurrentWidget(&C<QWidget>(sheet));
    }

    // For tests that walk over controls from several sheets: the sheet is worked out from the
    // control, so the table need not name it.
    void ShowTabOf(const QWidget& control) const { test::ShowTabOf(C<QTabWidget>("PageControl3"), control); }

    // The window's close box, with its save questions.
    bool Close() const { return window->close(); }
};

// The caption the user reads for a control: its own text, or the text of the label that names it.
QString Caption(const QWidget& control) {
    if (auto const* button = qobject_cast<const QAbstractButton*>(&control)) {
        return test::Shown(button->text());
    }
    if (QLabel const* label = test::LabelOf(*control.window(), control)) {
        return test::Shown(label->text());
    }
    return {};
}

// The title of the group a control stands in; empty when it stands in none.
QString GroupOf(const QWidget& control) {
    // Starts at the parent, so a group box is not counted as its own group, and stops at the first
    // group found, so the innermost one wins. EB_FileName, for example, gives "Added Text File:".
    for (QWidget const* w = control.parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto const* group = qobject_cast<const QGroupBox*>(w)) {
            return group->title();
        }
    }
    return {};
}

void TypeInto(QPlainTextEdit& memo, const QString& text) {
    // Appends: the cursor goes behind the last character before the keys are sent. Since a memo
    // shows no empty line after its last one, typing "!" extends that last line.
    memo.setFocus();
    memo.moveCursor(QTextCursor::End);
    QTest::keyClicks(&memo, text);
}

} // namespace

class TestSiteBuilder : public QObject {
    Q_OBJECT

private slots:
    void everyControlStandsWithItsCaption_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("caption");
        struct Row {
            const char *control, *kind, *group, *caption;
        };
        for (auto const& r : std::initializer_list<Row>{
                 {"EB_SiteNameCombo", "QComboBox", "", "Site Name:"},
                 {"EB_SitesWebUrlEdit", "QLineEdit", "", "Site's Web Page:"},
                 {"EB_UseCatagory1", "QCheckBox", "", "Use Primary Category Selections"},
                 {"EB_UseCatagory2", "QCheckBox", "", "Use Secondary Category Selections"},
                 {"EB_CatagoriesMemo1", "QPlainTextEdit", "", ""},
                 {"EB_CatagoriesMemo2", "QPlainTextEdit", "", ""},
                 {"EB_TypeFreeRadio", "QRadioButton", "Site Accepts:", "Freeware Only"},
                 {"EB_TypeShareRadio", "QRadioButton", "Site Accepts:", "Freeware & Shareware"},
                 {"EB_32BitOnly", "QRadioButton", "Site Accepts Operating Systems of:", "32 Bit Only"},
                 {"EB_16BitOnly", "QRadioButton", "Site Accepts Operating Systems of:", "16 Bit Only"},
                 {"EB_3216Bit", "QRadioButton", "Site Accepts Operating Systems of:", "Both"},
                 {"EB_UserSiteNameCombo", "QComboBox", "", ""},
                 {"EB_QuillmarkSiteNameCombo", "QComboBox", "", ""},
                 {"EB_UseHTTPPostChk", "QCheckBox", "", "Site Uses HTTP"},
                 {"EB_PostType_POST", "QRadioButton", "Method:", "Post"},
                 {"EB_PostType_GET", "QRadioButton", "Method:", "Get"},
                 {"EB_HTTP_NewScriptURLEdit", "QLineEdit", "", "Post URL:"},
                 {"EB_HTTP_UpdateScriptURLEdit", "QLineEdit", "", "Post URL:"},
                 {"EB_NewSubmissionMemo", "QPlainTextEdit", "", "New Script:"},
                 {"EB_UpdateSubmissionMemo", "QPlainTextEdit", "", "Update Script:"},
                 {"EB_HTTPNew_ScriptCheck", "QPushButton", "", "Test Script"},
                 {"EB_HTTPUpdate_ScriptCheck", "QPushButton", "", "Test Script"},
                 {"EB_MatchUpFields", "QPushButton", "", "Field Translations"},
                 {"EB_UseFTPUploadChk", "QCheckBox", "", "Site Uses FTP Uploads"},
                 {"EB_UseZipFileChk", "QCheckBox", "", "Site requires ZIP file"},
                 {"EB_Use8x3FileName", "QCheckBox", "", "Site Requires 8 + 3 Filename"},
                 {"EB_FTPServerEdit", "QLineEdit", "", "FTP Server:"},
                 {"EB_RemotePathEdit", "QLineEdit", "", "Remote Path:"},
                 {"EB_LoginNameEdit", "QLineEdit", "", "Login name:"},
                 {"EB_LoginPasswordEdit", "QLineEdit", "", "Login Password:"},
                 {"EB_AddFileToUploadChk", "QRadioButton", "Added Text File:", "Add to Upload"},
                 {"EB_IncludeInZipChk", "QRadioButton", "Added Text File:", "Include in Zip"},
                 {"EB_AddedTextBoth", "QRadioButton", "Added Text File:", "Both"},
                 {"EB_FileName", "QLineEdit", "Added Text File:", "Filename:"},
                 {"EB_FileScriptMemo", "QPlainTextEdit", "", "Text File Contents:"},
                 {"EB_FTPScriptCheck", "QPushButton", "", "Test Script"},
                 {"Eb_FTPScriptDefaultBtn", "QPushButton", "", "Default Script"},
                 {"EB_UseEmail", "QCheckBox", "", "Use E-Mail Submission"},
                 {"EB_EmailToEdit", "QLineEdit", "", "E-Mail New Submissions to:"},
                 {"EB_EmailSubjectEdit", "QLineEdit", "", "Subject:"},
                 {"EB_EmailToEdit_Update", "QLineEdit", "", "E-Mail Updates to:"},
                 {"EB_EmailSubjectEdit_Update", "QLineEdit", "", "Subject:"},
                 {"EB_Email_NewSubmissionScriptMemo", "QPlainTextEdit", "", ""},
                 {"EB_Email_UpdateSubmissionScriptMemo", "QPlainTextEdit", "", ""},
                 {"EB_AttachIco", "QCheckBox", "", "Attach .Ico"},
                 {"EB_AttachGif", "QCheckBox", "", "Attach .Gif"},
                 {"EB_AttachScreenShot", "QCheckBox", "", "Attach Screen Shot"},
                 {"EB_AttachOther", "QCheckBox", "", "Attach Other File"},
                 {"EB_AttachAppToEmail", "QCheckBox", "", "Attach Application"},
                 {"EB_SendEmailCopy", "QCheckBox", "", "Send Copy To Company Contact"},
                 {"EB_AttachScript", "QCheckBox", "", "Send Script As Attachment"},
                 {"Eb_MailNewScriptDefaultBtn", "QPushButton", "", "Default Script"},
                 {"Eb_MailUpdateScriptDefaultBtn", "QPushButton", "", "Default Script"},
                 {"EB_EMailNew_ScriptCheck", "QPushButton", "", "Test Script"},
                 {"EB_EMailUpdate_ScriptCheck", "QPushButton", "", "Test Script"},
                 {"EB_BytesRadio", "QRadioButton", "Byte Format", "Bytes"},
                 {"EB_KBytesRadio", "QRadioButton", "Byte Format", "Kbytes"},
                 {"EB_MBytesRadio", "QRadioButton", "Byte Format", "Mbytes"},
                 {"EB_AddNewSiteBtn", "QPushButton", "", "New Site"},
                 {"EB_UpdateSiteBtn", "QPushButton", "", "Save Site"},
                 {"EB_DeleteSiteBtn", "QPushButton", "", "Delete Site"},
                 {"ContributeBtn", "QPushButton", "", "Contribute!"},
             }) {
            QTest::newRow(r.control) << r.control << r.kind << r.group << r.caption;
        }
    }

    void everyControlStandsWithItsCaption() {
        QFETCH(QString, control);
        QFETCH(QString, kind);
        QFETCH(QString, group);
        QFETCH(QString, caption);
        Fixture f;
        auto& widget = Child<QWidget>(*f.page, control);
        // The meta object gives the exact class, so a control replaced by a subclass with its own
        // Q_OBJECT fails as well, where a cast would let it pass.
        QCOMPARE(QString::fromLatin1(widget.metaObject()->className()), kind);
        QCOMPARE(GroupOf(widget), group);
        QCOMPARE(Caption(widget), caption);
    }

    void pageLooksAsDesigned() {
        Fixture f;
        auto& tabs = f.C<QTabWidget>("PageControl3");
        QStringList titles;
        for (int i = 0; i < tabs.count(); ++i) {
            titles << test::Shown(tabs.tabText(i));
        }
        QCOMPARE(titles, (QStringList{"Details", "HTTP Post", "FTP Upload", "E-mail"}));

        // A doubled ampersand is a literal one, not a mnemonic.
        QVERIFY(f.C<QRadioButton>("EB_TypeShareRadio").shortcut().isEmpty());

        auto& password = f.C<QLineEdit>("EB_LoginPasswordEdit");
        QCOMPARE(password.echoMode(), QLineEdit::Password);
        QCOMPARE(password.toolTip(),
                 QStringLiteral(
                     "Enter a password for the users.  If it is an anonymous login, enter %CONTEMAIL%"));

        QVERIFY(f.C<QComboBox>("EB_UserSiteNameCombo").isHidden());
        QVERIFY(f.C<QComboBox>("EB_QuillmarkSiteNameCombo").isHidden());
        QVERIFY(!f.C<QComboBox>("EB_SiteNameCombo").isEditable());
        QVERIFY(f.C<QPushButton>("ContributeBtn").isHidden());

        QCOMPARE(Items(f.C<QComboBox>("EB_SiteNameCombo")),
                 (QStringList{"FileHaven", "Simtel", "Simtel 16bit", "ZipDepot"}));
        QCOMPARE(Items(f.C<QComboBox>("EB_UserSiteNameCombo")), (QStringList{"FileHaven"}));
        QCOMPARE(Items(f.C<QComboBox>("EB_QuillmarkSiteNameCombo")),
                 (QStringList{"Simtel", "Simtel 16bit", "ZipDepot"}));
    }

    void theSiteBuilderTabShowsTheFirstSiteWhenNoneIsSelected() {
        Fixture f(true, false);
        QVERIFY(f.session->siteBuilder.site().name.empty()); // nothing is selected at start-up
        f.OpenSiteBuilder();
        QCOMPARE(f.session->siteBuilder.site().name, std::string("FileHaven"));
        QCOMPARE(f.C<QComboBox>("EB_SiteNameCombo").currentText(), QStringLiteral("FileHaven"));
        QCOMPARE(f.C<QLineEdit>("EB_SitesWebUrlEdit").text(),
                 QStringLiteral("https://www.filehaven.example/"));
        QVERIFY(!f.session->siteBuilder.changed());

        // Coming back keeps the site the user picked, unsaved edits included.
        f.Select("ZipDepot");
        QTest::keyClick(&f.C<QLineEdit>("EB_FTPServerEdit"), Qt::Key_End);
        QTest::keyClicks(&f.C<QLineEdit>("EB_FTPServerEdit"), ".net");
        auto& pages = Child<QTabWidget>(*f.window, "PageControl1");
        pages.setCurrentWidget(&Child<QWidget>(*f.window, "SubmitSheet"));
        f.OpenSiteBuilder();
        QCOMPARE(f.C<QComboBox>("EB_SiteNameCombo").currentText(), QStringLiteral("ZipDepot"));
        QCOMPARE(f.C<QLineEdit>("EB_FTPServerEdit").text(), QStringLiteral("ftp.zipdepot.example.net"));
        QVERIFY(f.session->siteBuilder.changed());
        QVERIFY(f.prompts.log.empty());
    }

    void theSiteBuilderTabOfAnEmptyLibraryShowsNoSite() {
        Fixture f(false, false);
        f.OpenSiteBuilder();
        QCOMPARE(Child<QTabWidget>(*f.window, "PageControl1").currentWidget()->objectName(),
                 QStringLiteral("SiteBuilderSheet"));
        QVERIFY(f.session->siteBuilder.site().name.empty());
        QCOMPARE(f.C<QComboBox>("EB_SiteNameCombo").count(), 0);
    }

    void everyTabFitsTheMainWindowAndIsPictured() {
        Fixture f;
        // Pictures are written only when this variable names a folder. The layout check below runs
        // either way.
        QByteArray const pictures = qgetenv("POSTRIX_SCREENSHOT_DIR");
        struct Tab {
            const char* sheet;
            const char* picture;
        };
        for (auto const& tab :
             {Tab{"DetailsSheet", "site-builder-details.png"}, Tab{"HTTPPostSheet", "site-builder-http.png"},
              Tab{"FTPUploadSheet", "site-builder-ftp.png"}, Tab{"EmailSheet", "site-builder-email.png"}}) {
            f.ShowTab(tab.sheet);
            // Lets the sheet that has just come to the front finish its layout; measuring it
            // earlier would see old positions.
            QApplication::processEvents();
            ExpectNothingClipped(*f.page);
            if (!pictures.isEmpty()) {
                // save() returns false when the folder does not exist or cannot be written, so a
                // wrong folder fails the test instead of silently giving no pictures.
                QVERIFY(f.window->grab().save(QString::fromLocal8Bit(pictures) + "/" + tab.picture));
            }
        }
    }

    // The Byte Format group and the site buttons keep a margin inside the page, like the tabs' contents
    // above them; the buttons never touch, and "Contribute!" stands clear of the others.
    void theSiteButtonsKeepInsideThePageAndApart() {
        Fixture f;
        // Normally hidden in this library, so it is shown by hand: only then is the whole row laid
        // out with every button in its place.
        f.C<QPushButton>("ContributeBtn").show();
        QApplication::processEvents();
        ExpectNothingClipped(*f.page);
        // Positions are relative to a widget's own parent. Mapping them all to the page makes
        // rectangles from different parents comparable.
        auto const area = [&f](const char* name) {
            QWidget const& w = f.C<QWidget>(name);
            return QRect(w.mapTo(f.page, QPoint(0, 0)), w.size());
        };
        // The page less 6 pixels at the left, right and bottom. The top is not cut, since the tabs
        // stand above these controls. On a page 600 pixels wide a control may cover columns 6 to
        // 593.
        QRect const inside = f.page->rect().adjusted(6, 0, -6, -6);
        std::vector<const char*> const bottom = {"ByteFormatGroup", "ContributeBtn", "EB_AddNewSiteBtn",
                                                 "EB_UpdateSiteBtn", "EB_DeleteSiteBtn"};
        for (auto const* name : bottom) {
            QVERIFY2(inside.contains(area(name)), name);
            // The number of free pixels wanted around the control. Each pair is checked both ways
            // round, so a pair with "ContributeBtn" always has to meet the 6 as well.
            int const apart = name == std::string_view("ContributeBtn") ? 6 : 2;
            for (auto const* other : bottom) {
                // A rectangle grown by 2 pixels still meets a neighbour one pixel away but misses
                // one with 2 free pixels between. Comparing the pointers is enough to skip the
                // control itself, because both loops walk the same list.
                QVERIFY2(other == name ||
                             !area(name).adjusted(-apart, -apart, apart, apart).intersects(area(other)),
                         qPrintable(QString::fromLatin1(name) + " / " + other));
            }
        }
    }

    void selectingASiteShowsEveryMember() {
        Fixture f;
        f.Select("FileHaven");
        QCOMPARE(f.session->siteBuilder.site().name, std::string("FileHaven"));
        QCOMPARE(f.C<QComboBox>("EB_SiteNameCombo").currentText(), QStringLiteral("FileHaven"));
        QVERIFY(!f.session->siteBuilder.changed());

        QCOMPARE(f.C<QLineEdit>("EB_SitesWebUrlEdit").text(),
                 QStringLiteral("https://www.filehaven.example/"));
        QCOMPARE(f.C<QPlainTextEdit>("EB_CatagoriesMemo1").toPlainText(),
                 QStringLiteral("12\">Utilities\n14\">Games\n17\">Internet\n21\">Graphics\n23\">Business"));
        QCOMPARE(f.C<QPlainTextEdit>("EB_CatagoriesMemo2").toPlainText(), QString());
        QVERIFY(f.C<QRadioButton>("EB_TypeShareRadio").isChecked());
        QVERIFY(f.C<QRadioButton>("EB_32BitOnly").isChecked());
        QVERIFY(f.C<QRadioButton>("EB_PostType_POST").isChecked());
        QVERIFY(f.C<QRadioButton>("EB_KBytesRadio").isChecked());
        QVERIFY(f.C<QRadioButton>("EB_AddedTextBoth").isChecked());
        QVERIFY(f.C<QCheckBox>("EB_UseZipFileChk").isChecked());
        QVERIFY(!f.C<QCheckBox>("EB_Use8x3FileName").isChecked());
        QCOMPARE(f.C<QLineEdit>("EB_LoginPasswordEdit").text(), QStringLiteral("%CONTEMAIL%"));
        QCOMPARE(f.C<QPlainTextEdit>("EB_FileScriptMemo").toPlainText(),
                 QStringLiteral("Program: %APPNAME% %APPVERSION%\nAuthor: %COMPNAME%\n"
                                "Contact: %CONTNAME% <%CONTEMAIL%>\n\n%APPLONGDESC%"));
        QCOMPARE(f.C<QLineEdit>("EB_EmailSubjectEdit_Update").text(),
                 QStringLiteral("Update: %APPNAME% %APPVERSION%"));
        QVERIFY(f.C<QCheckBox>("EB_AttachGif").isChecked());
        QVERIFY(f.C<QCheckBox>("EB_AttachScript").isChecked());
        QVERIFY(!f.C<QCheckBox>("EB_AttachIco").isChecked());

        // A site of cleared values: every single choice falls back to its default.
        f.Select("Simtel");
        QVERIFY(f.C<QRadioButton>("EB_BytesRadio").isChecked());
        QVERIFY(f.C<QRadioButton>("EB_TypeShareRadio").isChecked());
        QVERIFY(f.C<QRadioButton>("EB_3216Bit").isChecked());
        QVERIFY(f.C<QRadioButton>("EB_AddFileToUploadChk").isChecked());
        QCOMPARE(f.C<QLineEdit>("EB_FTPServerEdit").text(), QString());
        QCOMPARE(f.C<QPlainTextEdit>("EB_FileScriptMemo").toPlainText(), QString());
        QVERIFY(f.prompts.log.empty());
    }

    void anOldFileWithNoPlacementShowsNoneSelected() {
        Fixture f;
        ProfileFile ini(f.Sites() / "ZipDepot.ini");
        // The placement is stored as three separate keys, and all of them at 0 is a state that no
        // radio button stands for. They are written before the site is selected, because selecting
        // it reads the file.
        ini.WriteValues({{"SETTINGS", "ADD_FILE_TO_ZIP", "0"},
                         {"SETTINGS", "INCLUDE_IN_ZIP", "0"},
                         {"SETTINGS", "ADDED_TEXT_BOTH", "0"}});
        f.Select("ZipDepot");
        for (auto const* radio : {"EB_AddFileToUploadChk", "EB_IncludeInZipChk", "EB_AddedTextBoth"}) {
            // Unlike "Simtel", which falls back to EB_AddFileToUploadChk, this site must show its
            // placement as unset.
            QVERIFY2(!f.C<QRadioButton>(radio).isChecked(), radio);
        }
    }

    void editsReachTheSiteAndMarkItChanged() {
        Fixture f;
        f.Select("ZipDepot");
        SiteDefinition const& site = f.session->siteBuilder.site();

        f.ShowTab("FTPUploadSheet");
        auto& server = f.C<QLineEdit>("EB_FTPServerEdit");
        server.selectAll();
        QTest::keyClicks(&server, "ftp.example.org");
        QCOMPARE(site.FTP_SERVER, std::string("ftp.example.org"));
        QVERIFY(f.session->siteBuilder.changed());

        // Each kind of control writes its member: radios, checks, memos.
        struct Click {
            const char* control;
            std::function<bool(const SiteDefinition&)> written;
        };
        for (auto const& c : std::initializer_list<Click>{
                 {"EB_MBytesRadio", [](auto const& s) { return s.BYTE_FORMAT == 3; }},
                 {"EB_TypeFreeRadio", [](auto const& s) { return s.SITE_TYPE == 1; }},
                 {"EB_16BitOnly", [](auto const& s) { return s.SITE_SYSTEM == 2; }},
                 {"EB_PostType_GET", [](auto const& s) { return s.HTTP_POST_TYPE == 2; }},
                 {"EB_Use8x3FileName", [](auto const& s) { return s.USE_8X3_FILENAME; }},
                 {"EB_UseCatagory2", [](auto const& s) { return s.USE_CAT2; }},
                 {"EB_UseEmail", [](auto const& s) { return s.USE_EMAIL; }},
             }) {
            f.session->siteBuilder.ClearChanged();
            auto& button = f.C<QAbstractButton>(c.control);
            button.click();
            QVERIFY2(c.written(site), c.control);
            QVERIFY2(f.session->siteBuilder.changed(), c.control);
        }

        f.session->siteBuilder.ClearChanged();
        f.ShowTab("EmailSheet");
        TypeInto(f.C<QPlainTextEdit>("EB_Email_NewSubmissionScriptMemo"), "Hello");
        QTest::keyClick(&f.C<QPlainTextEdit>("EB_Email_NewSubmissionScriptMemo"), Qt::Key_Return);
        QTest::keyClicks(&f.C<QPlainTextEdit>("EB_Email_NewSubmissionScriptMemo"), "%APPNAME%");
        QCOMPARE(site.script(ScriptKind::EMAIL_NEW), std::string("Hello\r\n%APPNAME%\r\n"));
        QVERIFY(f.session->siteBuilder.changed());

        f.ShowTab("DetailsSheet");
        auto& categories = f.C<QPlainTextEdit>("EB_CatagoriesMemo2");
        TypeInto(categories, "5\">Tools");
        QTest::keyClick(&categories, Qt::Key_Return);
        QTest::keyClicks(&categories, "Misc");
        QCOMPARE(site.Categories2, (std::vector<std::string>{"5\">Tools", "Misc"}));
    }

    void eachChannelCheckBoxEnablesItsControls_data() {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("untouched");
        QTest::newRow("primary categories")
            << "EB_UseCatagory1" << QStringList{"EB_CatagoriesMemo1"} << QStringList{"EB_UseCatagory2"};
        QTest::newRow("secondary categories")
            << "EB_UseCatagory2" << QStringList{"EB_CatagoriesMemo2"} << QStringList{"EB_UseCatagory1"};
        QTest::newRow("HTTP") << "EB_UseHTTPPostChk"
                              << QStringList{"EB_NewSubmissionMemo", "EB_UpdateSubmissionMemo"}
                              << QStringList{"EB_HTTP_NewScriptURLEdit", "EB_HTTP_UpdateScriptURLEdit",
                                             "EB_PostType_POST", "EB_PostType_GET", "EB_MatchUpFields"};
        QTest::newRow("FTP") << "EB_UseFTPUploadChk"
                             << QStringList{"EB_UseZipFileChk",      "EB_Use8x3FileName",
                                            "EB_FTPServerEdit",      "EB_LoginNameEdit",
                                            "EB_RemotePathEdit",     "EB_LoginPasswordEdit",
                                            "EB_AddFileToUploadChk", "EB_IncludeInZipChk",
                                            "EB_AddedTextBoth",      "EB_FileName",
                                            "EB_FileScriptMemo",     "EB_RemoteNameLbl"}
                             << QStringList{"Eb_FTPScriptDefaultBtn", "EB_FTPScriptCheck"};
        QTest::newRow("e-mail") << "EB_UseEmail"
                                << QStringList{"EB_EmailToEdit",
                                               "EB_EmailToEdit_Update",
                                               "EB_EmailSubjectEdit",
                                               "EB_EmailSubjectEdit_Update",
                                               "EB_Email_NewSubmissionScriptMemo",
                                               "EB_Email_UpdateSubmissionScriptMemo",
                                               "EB_AttachIco",
                                               "EB_AttachGif",
                                               "EB_AttachScreenShot",
                                               "EB_AttachOther",
                                               "EB_AttachAppToEmail",
                                               "EB_SendEmailCopy",
                                               "EB_AttachScript"}
                                << QStringList{"Eb_MailNewScriptDefaultBtn", "EB_UseEmail"};
    }

    void eachChannelCheckBoxEnablesItsControls() {
        QFETCH(QString, check);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, untouched);
        Fixture f;
        f.Select("Simtel"); // every channel off
        for (auto const& name : enabled) {
            QVERIFY2(!Child<QWidget>(*f.page, name).isEnabled(), qPrintable(name));
        }
        auto& box = Child<QCheckBox>(*f.page, check);
        for (bool const on : {true, false}) {
            f.session->siteBuilder.ClearChanged();
            box.click();
            QCOMPARE(box.isChecked(), on);
            QVERIFY(f.session->siteBuilder.changed());
            for (auto const& name : enabled) {
                QVERIFY2(Child<QWidget>(*f.page, name).isEnabled() == on, qPrintable(name));
            }
            for (auto const& name : untouched) {
                QVERIFY2(Child<QWidget>(*f.page, name).isEnabled(), qPrintable(name));
            }
        }
        // A site whose files say the channel is on shows its controls enabled at once.
        box.click();
        f.session->siteBuilder.Save();
        f.Select("ZipDepot");
        f.Select("Simtel");
        for (auto const& name : enabled) {
            QVERIFY2(Child<QWidget>(*f.page, name).isEnabled(), qPrintable(name));
        }
    }

    void zipPlacementFollowsTheZipCheckBox() {
        Fixture f;
        f.Select("FileHaven"); // zip required, "Both"
        SiteDefinition const& site = f.session->siteBuilder.site();
        auto& zip = f.C<QCheckBox>("EB_UseZipFileChk");
        auto& add = f.C<QRadioButton>("EB_AddFileToUploadChk");
        auto& include = f.C<QRadioButton>("EB_IncludeInZipChk");
        auto& both = f.C<QRadioButton>("EB_AddedTextBoth");
        f.ShowTab("FTPUploadSheet");

        // With a zip file, every placement can be chosen.
        include.click();
        QVERIFY(include.isChecked());
        QCOMPARE(site.placement, Placement::IncludeInZip);
        both.click();
        QCOMPARE(site.placement, Placement::Both);

        // Dropping the zip file takes the text file out of it.
        f.session->siteBuilder.ClearChanged();
        zip.click();
        QVERIFY(!site.USE_ZIP_FILE);
        QVERIFY(add.isChecked() && !both.isChecked() && !include.isChecked());
        QCOMPARE(site.placement, Placement::AddToUpload);
        QVERIFY(f.session->siteBuilder.changed());

        // Without one, asking for the zip leaves the text file beside the upload.
        for (QRadioButton* radio : {&include, &both}) {
            f.session->siteBuilder.ClearChanged();
            radio->click();
            QVERIFY(add.isChecked());
            QVERIFY(!radio->isChecked());
            QCOMPARE(site.placement, Placement::AddToUpload);
            QVERIFY(f.session->siteBuilder.changed());
        }

        // Checking the zip again keeps the placement; then "Include in Zip" is taken.
        zip.click();
        QVERIFY(add.isChecked());
        include.click();
        QCOMPARE(site.placement, Placement::IncludeInZip);
        f.session->siteBuilder.Save();
        QCOMPARE(f.Ini("FileHaven", "INCLUDE_IN_ZIP"), std::string("1"));
        QCOMPARE(f.Ini("FileHaven", "ADDED_TEXT_BOTH"), std::string("0"));
    }

    void enterIsRefusedInTheHttpScriptsOnly() {
        Fixture f;
        f.Select("FileHaven");
        f.ShowTab("HTTPPostSheet");
        for (auto const* name : {"EB_NewSubmissionMemo", "EB_UpdateSubmissionMemo"}) {
            auto& memo = f.C<QPlainTextEdit>(name);
            memo.setPlainText(QString());
            TypeInto(memo, "a=1");
            QTest::keyClick(&memo, Qt::Key_Return);
            QTest::keyClick(&memo, Qt::Key_Enter, Qt::KeypadModifier);
            QTest::keyClicks(&memo, "&b=2");
            QCOMPARE(memo.toPlainText(), QStringLiteral("a=1&b=2"));
        }
        QCOMPARE(f.session->siteBuilder.site().script(ScriptKind::HTTP_NEW), std::string("a=1&b=2\r\n"));

        f.ShowTab("FTPUploadSheet");
        auto& ftp = f.C<QPlainTextEdit>("EB_FileScriptMemo");
        ftp.setPlainText(QString());
        TypeInto(ftp, "one");
        QTest::keyClick(&ftp, Qt::Key_Return);
        QTest::keyClicks(&ftp, "two");
        QCOMPARE(ftp.toPlainText(), QStringLiteral("one\ntwo"));
    }

    void theSiteListIgnoresTyping() {
        Fixture f;
        f.Select("FileHaven");
        auto& combo = f.C<QComboBox>("EB_SiteNameCombo");
        QTest::keyClicks(&combo, "Z");
        QCOMPARE(combo.currentText(), QStringLiteral("FileHaven"));
        QCOMPARE(f.session->siteBuilder.site().name, std::string("FileHaven"));
        // The arrow keys still move through the list, loading each site.
        QTest::keyClick(&combo, Qt::Key_Down);
        QCOMPARE(f.session->siteBuilder.site().name, std::string("Simtel"));
    }

    void selectingAnotherSiteDropsUnsavedEditsWithoutAQuestion() {
        Fixture f;
        f.Select("FileHaven");
        auto& url = f.C<QLineEdit>("EB_SitesWebUrlEdit");
        url.selectAll();
        QTest::keyClicks(&url, "https://elsewhere.example/");
        QVERIFY(f.session->siteBuilder.changed());
        f.C<QPushButton>("EB_MatchUpFields").setFocus();

        f.Select("ZipDepot");
        QVERIFY(f.prompts.log.empty());
        QVERIFY(!f.session->siteBuilder.changed());
        QCOMPARE(f.C<QLineEdit>("EB_FTPServerEdit").text(), QStringLiteral("ftp.zipdepot.example"));

        f.Select("FileHaven");
        QCOMPARE(url.text(), QStringLiteral("https://www.filehaven.example/"));
        QCOMPARE(f.Ini("FileHaven", "SITES_WEB_URL"), std::string("https://www.filehaven.example/"));
    }

    // The remote path is a prefix of the remote name; the line under it shows the name as the user types,
    // and the added text file's name shows only an example until one is typed.
    void theFtpTabShowsTheRemoteNameAsThePathIsTyped() {
        Fixture f(true, true, true);
        f.Select("ZipDepot");
        f.ShowTab("FTPUploadSheet");
        auto& path = f.C<QLineEdit>("EB_RemotePathEdit");
        auto& shown = f.C<QLabel>("EB_RemoteNameLbl");
        QVERIFY(path.toolTip().contains(QStringLiteral("\"/incoming\" uploads \"/incomingtool.zip\"")));
        QCOMPARE(shown.text(), QStringLiteral("Uploaded as: tool.zip"));
        struct Step {
            const char* typed; // after clearing the field
            const char* remote;
        };
        for (auto const& step :
             {Step{"/incoming", "/incomingtool.zip"}, Step{"/incoming/", "/incoming/tool.zip"},
              Step{"\\pub/%APPNAME%/", "pub/Tool/tool.zip"}, Step{"", "tool.zip"}}) {
            path.clear();
            QTest::keyClicks(&path, QString::fromUtf8(step.typed));
            QCOMPARE(shown.text(), "Uploaded as: " + QString::fromUtf8(step.remote));
        }
        QTest::keyClicks(&path, "/incoming");
        QVERIFY(shown.isVisible());
        test::SavePicture(*f.window, QStringLiteral("site-builder-ftp-remote-name"));
        ExpectNothingClipped(*f.page);

        auto& name = f.C<QLineEdit>("EB_FileName");
        QCOMPARE(name.text(), QString());
        QCOMPARE(name.placeholderText(), QStringLiteral("e.g. %APPNAME%.TXT"));
        QCOMPARE(f.session->siteBuilder.site().FTP_FILENAME, std::string());
    }

    void saveSiteWritesTheSettingsAndClearsTheMark() {
        Fixture f;
        f.C<QPushButton>("EB_UpdateSiteBtn").click(); // no site shown: nothing to save
        QVERIFY(!fs::exists(f.Sites() / ".ini"));

        f.Select("ZipDepot");
        f.ShowTab("FTPUploadSheet");
        auto& path = f.C<QLineEdit>("EB_RemotePathEdit");
        QTest::keyClicks(&path, "/pub/incoming");
        f.C<QRadioButton>("EB_MBytesRadio").click();
        f.ShowTab("EmailSheet");
        f.C<QCheckBox>("EB_UseEmail").click();
        TypeInto(f.C<QPlainTextEdit>("EB_Email_UpdateSubmissionScriptMemo"), "Updated.");
        QVERIFY(f.session->siteBuilder.changed());

        f.C<QPushButton>("EB_UpdateSiteBtn").click();
        QVERIFY(!f.session->siteBuilder.changed());
        QCOMPARE(f.Ini("ZipDepot", "REMOTE_PATH"), std::string("/pub/incoming"));
        QCOMPARE(f.Ini("ZipDepot", "BYTE_FORMAT"), std::string("3"));
        QCOMPARE(f.Ini("ZipDepot", "USE_EMAIL"), std::string("1"));
        QCOMPARE(ReadFileBytes(f.Sites() / "ZipDepot EMAIL_UPDATE.scp"),
                 std::optional<std::string>("Updated.\r\n"));
        QVERIFY(f.prompts.log.empty());
    }

    void aSaveThatCannotWriteSaysSoAndKeepsTheMark() {
        Fixture f;
        f.Select("ZipDepot");
        f.C<QCheckBox>("EB_UseCatagory1").click();
        TypeInto(f.C<QPlainTextEdit>("EB_CatagoriesMemo1"), "Utilities");
        // A file where the category folder should be: no write can go into it, whoever runs the test.
        fs::remove_all(f.root.path() / "cat");
        SaveLineList(f.root.path() / "cat", {});
        f.C<QPushButton>("EB_UpdateSiteBtn").click();
        QCOMPARE(f.prompts.log.size(), std::size_t{1});
        QVERIFY2(f.prompts.log[0].starts_with("message:Unable to write to "), f.prompts.log[0].c_str());
        QVERIFY(f.session->siteBuilder.changed());
    }

    void newSiteAsksForANameUntilOneIsAdded() {
        Fixture f;
        f.Select("Simtel");
        auto& combo = f.C<QComboBox>("EB_SiteNameCombo");
        auto& contribute = f.C<QPushButton>("ContributeBtn");

        // Cancel on the first prompt changes nothing.
        f.prompts.names = {std::nullopt};
        f.C<QPushButton>("EB_AddNewSiteBtn").click();
        QCOMPARE(f.prompts.log, (std::vector<std::string>{"name:New Site Name:"}));
        QCOMPARE(Items(combo), (QStringList{"FileHaven", "Simtel", "Simtel 16bit", "ZipDepot"}));
        QCOMPARE(combo.currentText(), QStringLiteral("Simtel"));
        QVERIFY(contribute.isHidden());
        QVERIFY(!f.session->siteBuilder.changed());
        QCOMPARE(ReadFileBytes(f.Sites() / "User_Sites.dat"), std::optional<std::string>("FileHaven\r\n"));

        // A duplicate is reported and the prompt comes back; the next name is added.
        f.prompts.log.clear();
        f.prompts.names = {std::string("  ZipDepot  "), std::string("Apple Basket")};
        f.C<QPushButton>("EB_AddNewSiteBtn").click();
        QCOMPARE(f.prompts.log,
                 (std::vector<std::string>{
                     "name:New Site Name:",
                     "error:SITE NAME DUPLICATE|The site name you entered is already on the list!|",
                     "name:New Site Name:"}));
        QCOMPARE(Items(combo),
                 (QStringList{"Apple Basket", "FileHaven", "Simtel", "Simtel 16bit", "ZipDepot"}));
        QCOMPARE(combo.currentText(), QStringLiteral("Apple Basket"));
        QVERIFY(!contribute.isHidden());
        QVERIFY(fs::exists(f.Sites() / "Apple Basket.ini"));
        QCOMPARE(f.Ini("Apple Basket", "MUF_Windows95"), std::string("Windows 95"));
        QCOMPARE(ReadFileBytes(f.Sites() / "User_Sites.dat"),
                 std::optional<std::string>("Apple Basket\r\nFileHaven\r\n"));
        // The page shows the new site's cleared values.
        QCOMPARE(f.C<QLineEdit>("EB_FTPServerEdit").text(), QString());
        QVERIFY(!f.C<QCheckBox>("EB_UseFTPUploadChk").isChecked());
        QVERIFY(!f.C<QPlainTextEdit>("EB_FileScriptMemo").isEnabled());

        // Picking any site hides the button again.
        f.Select("FileHaven");
        QVERIFY(contribute.isHidden());
    }

    void deleteSiteAsksAndShowsTheFirstSiteLeft() {
        Fixture f;
        f.Select("ZipDepot");
        auto& combo = f.C<QComboBox>("EB_SiteNameCombo");

        f.prompts.answers = {Answer::No};
        f.C<QPushButton>("EB_DeleteSiteBtn").click();
        QCOMPARE(f.prompts.log, (std::vector<std::string>{"ask:Delete the site \"ZipDepot\"?"}));
        QCOMPARE(f.prompts.asked_default_no, f.prompts.log);
        QVERIFY(fs::exists(f.Sites() / "ZipDepot.ini"));
        QCOMPARE(combo.currentText(), QStringLiteral("ZipDepot"));

        f.prompts.answers = {Answer::Yes};
        f.C<QPushButton>("EB_DeleteSiteBtn").click();
        QVERIFY(!fs::exists(f.Sites() / "ZipDepot.ini"));
        QCOMPARE(Items(combo), (QStringList{"FileHaven", "Simtel", "Simtel 16bit"}));
        QCOMPARE(combo.currentText(), QStringLiteral("FileHaven"));
        QCOMPARE(f.C<QLineEdit>("EB_FTPServerEdit").text(), QStringLiteral("upload.filehaven.example"));
        QCOMPARE(ReadFileBytes(f.Sites() / "Sites.dat"),
                 std::optional<std::string>("Simtel\r\nSimtel 16bit\r\n"));
    }

    void deletingTheLastSiteLeavesAnEmptyPage() {
        Fixture f(false);
        f.prompts.names = {std::string("Only One")};
        f.C<QPushButton>("EB_AddNewSiteBtn").click();
        QVERIFY(!f.C<QPushButton>("ContributeBtn").isHidden());
        f.prompts.answers = {Answer::Yes};
        f.C<QPushButton>("EB_DeleteSiteBtn").click();
        QCOMPARE(f.C<QComboBox>("EB_SiteNameCombo").count(), 0);
        QVERIFY(f.C<QPushButton>("ContributeBtn").isHidden());
        QVERIFY(f.session->siteBuilder.site().name.empty());
        // With no site, Delete Site asks nothing.
        f.prompts.log.clear();
        f.C<QPushButton>("EB_DeleteSiteBtn").click();
        QVERIFY(f.prompts.log.empty());
    }

    void defaultScriptButtonsFillTheirMemoOnYes_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("file");
        // The ScriptKind travels as an int and is used as the index into the site's scripts.
        QTest::addColumn<int>("kind");
        QTest::newRow("FTP") << "Eb_FTPScriptDefaultBtn"
                             << "EB_FileScriptMemo"
                             << "FTP_DEF_SCRIPT.SCP" << static_cast<int>(ScriptKind::FTP_NEW);
        QTest::newRow("e-mail New") << "Eb_MailNewScriptDefaultBtn"
                                    << "EB_Email_NewSubmissionScriptMemo"
                                    << "EMAIL_DEF_SCRIPT_NEW.SCP" << static_cast<int>(ScriptKind::EMAIL_NEW);
        QTest::newRow("e-mail Update")
            << "Eb_MailUpdateScriptDefaultBtn"
            << "EB_Email_UpdateSubmissionScriptMemo"
            << "EMAIL_DEF_SCRIPT_UPDATE.SCP" << static_cast<int>(ScriptKind::EMAIL_UPDATE);
    }

    void defaultScriptButtonsFillTheirMemoOnYes() {
        QFETCH(QString, button);
        QFETCH(QString, memo);
        QFETCH(QString, file);
        QFETCH(int, kind);
        Fixture f;
        f.Select("FileHaven");
        auto& editor = Child<QPlainTextEdit>(*f.page, memo);
        auto& script = f.session->siteBuilder.site().scripts[static_cast<std::size_t>(kind)];
        std::string const before = script;
        fs::path const default_file = f.root.path() / "data" / file.toStdString();

        // No: nothing changes, the file is not even needed.
        f.prompts.answers = {Answer::No};
        Child<QPushButton>(*f.page, button).click();
        QCOMPARE(f.prompts.log, (std::vector<std::string>{"ask:Sure you want to do this?"}));
        QCOMPARE(script, before);
        QVERIFY(!f.session->siteBuilder.changed());

        // Yes with the file there: its lines replace the script.
        SaveLineList(default_file, {"Name: %APPNAME%", "", "%APPLONGDESC%"});
        f.prompts.answers = {Answer::Yes};
        Child<QPushButton>(*f.page, button).click();
        QCOMPARE(editor.toPlainText(), QStringLiteral("Name: %APPNAME%\n\n%APPLONGDESC%"));
        QCOMPARE(script, std::string("Name: %APPNAME%\r\n\r\n%APPLONGDESC%\r\n"));
        QVERIFY(f.session->siteBuilder.changed());

        // Yes with the file gone: the memo is emptied and the error box names the file.
        fs::remove(default_file);
        f.prompts.log.clear();
        f.prompts.answers = {Answer::Yes};
        Child<QPushButton>(*f.page, button).click();
        QCOMPARE(f.prompts.log, (std::vector<std::string>{"ask:Sure you want to do this?",
                                                          "error:FILE NOT FOUND|Cannot open file \"" +
                                                              default_file.string() +
                                                              "\". The system cannot find the file "
                                                              "specified.|"}));
        QCOMPARE(editor.toPlainText(), QString());
        QCOMPARE(script, std::string());
    }

    // Typing in a memo reads its whole text back into the site: a no-break space elsewhere in it stays one.
    void editingAMemoKeepsItsNoBreakSpaces_data() {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("file"); // under the workspace
        // Any value from 0 up is an index into the site's scripts; the two negative ones choose a
        // category list.
        QTest::addColumn<int>("member");   // a ScriptKind, or -1 / -2 for the category lists
        QTest::addColumn<QString>("use");  // a check box to tick first, when the memo is off
        QTest::newRow("primary categories") << "EB_CatagoriesMemo1"
                                            << "cat/FileHaven Cat1.cat" << -1 << "";
        QTest::newRow("secondary categories") << "EB_CatagoriesMemo2"
                                              << "cat/FileHaven Cat2.cat" << -2 << "EB_UseCatagory2";
        // The scripts all follow one pattern, the site's name, the suffix of the kind and .scp, as
        // in "ZipDepot EMAIL_UPDATE.scp". Taking the suffix from the program's own table keeps
        // these rows in step with it.
        for (auto [memo, kind] :
             {std::pair{"EB_NewSubmissionMemo", ScriptKind::HTTP_NEW},
              std::pair{"EB_UpdateSubmissionMemo", ScriptKind::HTTP_UPDATE},
              std::pair{"EB_FileScriptMemo", ScriptKind::FTP_NEW},
              std::pair{"EB_Email_NewSubmissionScriptMemo", ScriptKind::EMAIL_NEW},
              std::pair{"EB_Email_UpdateSubmissionScriptMemo", ScriptKind::EMAIL_UPDATE}}) {
            std::string const file =
                "sites/FileHaven" + std::string(kScriptSuffixes[static_cast<std::size_t>(kind)]) + ".scp";
            QTest::newRow(memo) << memo << QString::fromStdString(file) << static_cast<int>(kind) << "";
        }
    }

    void editingAMemoKeepsItsNoBreakSpaces() {
        QFETCH(QString, memo);
        QFETCH(QString, file);
        QFETCH(int, member);
        QFETCH(QString, use);
        Fixture f;
        fs::path const path = f.root.path() / file.toStdString();
        std::vector<std::string> const lines = {"12\">Free\xC2\xA0Tools", "a=%APPNAME%\xC2\xA0x"};
        SaveLineList(path, lines);
        f.Select("FileHaven");
        if (!use.isEmpty()) {
            f.C<QCheckBox>(use.toLatin1().constData()).click();
        }
        auto& editor = Child<QPlainTextEdit>(*f.page, memo);
        f.ShowTabOf(editor);
        TypeInto(editor, "!");

        std::vector<std::string> expected = lines;
        expected.back() += "!";
        SiteDefinition const& site = f.session->siteBuilder.site();
        std::vector<std::string> const stored =
            member == -1   ? site.Categories1
            : member == -2 ? site.Categories2
                           : SplitLines(site.scripts.at(static_cast<std::size_t>(member)));
        QCOMPARE(stored, expected);
        f.C<QPushButton>("EB_UpdateSiteBtn").click();
        QCOMPARE(LoadLineList(path), expected);
    }

    // The dialog starts from the site's translations only when all three Windows 95/NT ones are set; any one
    // of them empty starts every edit from its untranslated text.
    void fieldTranslationsNeedEveryWindowsTranslation_data() {
        // The index of the translation to empty; 1, 2 and 3 are the Windows ones the rule looks
        // at.
        QTest::addColumn<int>("emptied"); // -1: none
        QTest::newRow("all three set") << -1;
        QTest::newRow("MUF_Windows95 empty") << 1;
        QTest::newRow("MUF_WindowsNT empty") << 2;
        QTest::newRow("MUF_Windows95NT empty") << 3;
    }

    void fieldTranslationsNeedEveryWindowsTranslation() {
        QFETCH(int, emptied);
        gui::TMatchUpFrm::Translations translations;
        for (std::size_t i = 0; i < kTranslations; ++i) {
            // Every entry gets its own text, "site 0" and so on, so two edits tied to each other's
            // translation would be noticed.
            translations[i] = "site " + std::to_string(i);
        }
        if (emptied >= 0) {
            translations[static_cast<std::size_t>(emptied)].clear();
        }
        gui::TMatchUpFrm dialog(translations);
        for (std::size_t i = 0; i < kTranslations; ++i) {
            // The choice is made once for the whole dialog. With entry 2 empty, BetaEdit shows its
            // untranslated text and not "site 13", although entry 13 is set.
            std::string_view const start =
                emptied < 0 ? std::string_view(translations[i]) : kTranslationKeys[i].untranslated;
            QCOMPARE(Child<QLineEdit>(dialog, kTranslationEdits[i]).text().toStdString(), std::string(start));
        }
    }

    void fieldTranslationsStartFromTheSiteOnlyWhenSetUp() {
        Fixture f;
        f.Select("FileHaven"); // Windows 95/NT translations "2", "3", "4"
        auto& translations = f.session->siteBuilder.site().translations;
        auto const defaults = SiteDefinition::DefaultTranslations();

        // Set up: the edits show the site's values; Ok keeps what was typed.
        std::array<QString, kTranslations> shown;
        WhenModalShown<gui::TMatchUpFrm>([&shown](gui::TMatchUpFrm& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Field Translations"));
            for (std::size_t i = 0; i < kTranslations; ++i) {
                shown[i] = Child<QLineEdit>(dialog, kTranslationEdits[i]).text();
            }
            auto& beta = Child<QLineEdit>(dialog, "BetaEdit");
            beta.selectAll();
            QTest::keyClicks(&beta, "B");
            Child<QPushButton>(dialog, "OkBtn").click();
        });
        f.C<QPushButton>("EB_MatchUpFields").click();
        QCOMPARE(shown[1], QStringLiteral("2"));
        QCOMPARE(shown[3], QStringLiteral("4"));
        QCOMPARE(shown[0], QStringLiteral("Windows 3.1"));
        QCOMPARE(translations[13], std::string("B"));
        QCOMPARE(translations[1], std::string("2"));
        QVERIFY(!f.session->siteBuilder.changed());

        // One of the three empty: every edit starts from its default, and closing the dialog with the
        // close box, without typing, makes all 18 the defaults.
        translations[2].clear();
        translations[13] = "B";
        WhenModalShown<gui::TMatchUpFrm>([](gui::TMatchUpFrm& dialog) { dialog.close(); });
        f.C<QPushButton>("EB_MatchUpFields").click();
        QCOMPARE(translations, defaults);
        QVERIFY(!f.session->siteBuilder.changed());

        // The close box keeps an edit just like Ok; an emptied edit stays empty.
        WhenModalShown<gui::TMatchUpFrm>([](gui::TMatchUpFrm& dialog) {
            auto& dealer = Child<QLineEdit>(dialog, "DealerEdit");
            dealer.selectAll();
            QTest::keyClicks(&dealer, "7");
            Child<QLineEdit>(dialog, "UserEdit").clear();
            dialog.close();
        });
        f.C<QPushButton>("EB_MatchUpFields").click();
        QCOMPARE(translations[6], std::string("7"));
        QCOMPARE(translations[7], std::string());

        // Saved with the site; unsaved ones are lost when another site is loaded.
        f.C<QPushButton>("EB_UpdateSiteBtn").click();
        QCOMPARE(f.Ini("FileHaven", "MUF_Dealer"), std::string("7"));
        translations[6] = "unsaved";
        f.Select("Simtel");
        f.Select("FileHaven");
        QCOMPARE(translations[6], std::string("7"));
    }

    void fieldTranslationsDialogHasItsRowsInOrder() {
        gui::TMatchUpFrm::Translations translations = SiteDefinition::DefaultTranslations();
        gui::TMatchUpFrm dialog(translations);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize()); // fixed
        QCOMPARE(Child<QPushButton>(dialog, "OkBtn").text(), QStringLiteral("&Ok"));
        int previous_top = -1;
        for (std::size_t i = 0; i < kTranslations; ++i) {
            auto& edit = Child<QLineEdit>(dialog, kTranslationEdits[i]);
            // Built from pointer and length, because a string_view need not end in a null
            // character.
            QString const untranslated =
                QString::fromLatin1(kTranslationKeys[i].untranslated.data(),
                                    static_cast<qsizetype>(kTranslationKeys[i].untranslated.size()));
            QCOMPARE(edit.text(), untranslated);
            QCOMPARE(Caption(edit), QString::fromLatin1(kTranslationRowLabels[i]));
            // The tops must strictly grow, so the rows stand below each other in the order of the
            // stored translations. Starting at -1 lets a first row at 0 pass.
            QVERIFY2(edit.y() > previous_top, kTranslationEdits[i]);
            previous_top = edit.y();
        }
        ExpectNothingClipped(dialog);
    }

    void aSimtelPasswordReachesBothSimtelFilesAtClose() {
        Fixture f;
        f.Select("Simtel");
        f.ShowTab("FTPUploadSheet");
        // Simtel is stored with FTP off, which disables the password edit, so the box has to be
        // ticked before the typing.
        f.C<QCheckBox>("EB_UseFTPUploadChk").click();
        QTest::keyClicks(&f.C<QLineEdit>("EB_LoginPasswordEdit"), "s3cret");
        // The session takes the password while it is typed, before any save. That is why it can
        // still be stored when the site itself is not.
        QCOMPARE(f.session->SimtelPassword, std::string("s3cret"));

        // Not saving the site still stores the password in both Simtel sites.
        f.prompts.answers = {Answer::No};
        QVERIFY(f.Close());
        QCOMPARE(f.prompts.log,
                 (std::vector<std::string>{"ask:Would you like to save Added/Changed Engine Info?"}));
        QCOMPARE(f.Ini("Simtel", "LOGIN_PASSWORD"), std::string("s3cret"));
        QCOMPARE(f.Ini("Simtel 16bit", "LOGIN_PASSWORD"), std::string("s3cret"));
        // The No is kept for everything else: the ticked FTP box was not written, only the
        // password.
        QCOMPARE(f.Ini("Simtel", "USE_FTP_UPLOAD"), std::string("0"));
    }

    void anotherSitesPasswordIsNotTheSimtelOne() {
        Fixture f;
        // Compared with the value at the start and not with an empty text, so the test does not
        // depend on what a new session holds.
        std::string const before = f.session->SimtelPassword;
        f.Select("ZipDepot");
        f.C<QCheckBox>("EB_UseFTPUploadChk").click();
        QTest::keyClicks(&f.C<QLineEdit>("EB_LoginPasswordEdit"), "zip");
        QCOMPARE(f.session->SimtelPassword, before);
    }

    void saveOnTheCloseQuestionWritesTheSite() {
        Fixture f;
        f.Select("ZipDepot");
        QTest::keyClicks(&f.C<QLineEdit>("EB_FileName"), "%APPNAME%.TXT");
        f.prompts.answers = {Answer::Yes};
        QVERIFY(f.Close());
        QCOMPARE(f.Ini("ZipDepot", "FTP_FILENAME"), std::string("%APPNAME%.TXT"));
        QVERIFY(!f.session->siteBuilder.changed());
    }

    void contributeButtonAndMenuOpenTheContributionDialog() {
        Fixture f;
        f.Select("FileHaven");
        f.prompts.names = {std::string("Brand New")};
        // Adding a site is what brings the button up; picking one from the list hides it.
        f.C<QPushButton>("EB_AddNewSiteBtn").click();
        f.prompts.log.clear();
        auto& contribute = f.C<QPushButton>("ContributeBtn");
        QCOMPARE(contribute.toolTip(),
                 QStringLiteral("Click to contribute this site to Quillmark's Postrix sites."));
        int shown = 0;
        auto const cancel = [&shown](gui::TContributeFrm& dialog) {
            ++shown;
            Child<QPushButton>(dialog, "CancelBtn").click();
        };
        WhenModalShown<gui::TContributeFrm>(cancel);
        contribute.click();
        // Arranged again for the second dialog; the count of two then proves that the button and
        // the menu entry each opened one.
        WhenModalShown<gui::TContributeFrm>(cancel);
        f.C<QAction>("Mnu_Contribute").trigger();
        QCOMPARE(shown, 2);
        QVERIFY(f.prompts.log.empty());
        // Cancelling the contribution leaves the button there for another try.
        QVERIFY(contribute.isVisible());
    }

    void templateControlsOfferTheVariableList() {
        Fixture f;
        f.Select("FileHaven"); // every channel on, so every template control takes a right click
        char const* const templates[] = {"EB_HTTP_NewScriptURLEdit",
                                         "EB_HTTP_UpdateScriptURLEdit",
                                         "EB_NewSubmissionMemo",
                                         "EB_UpdateSubmissionMemo",
                                         "EB_RemotePathEdit",
                                         "EB_LoginNameEdit",
                                         "EB_LoginPasswordEdit",
                                         "EB_FileScriptMemo",
                                         "EB_FileName",
                                         "EB_EmailSubjectEdit",
                                         "EB_EmailSubjectEdit_Update",
                                         "EB_Email_NewSubmissionScriptMemo",
                                         "EB_Email_UpdateSubmissionScriptMemo"};
        for (auto const* name : templates) {
            QWidget& control = f.C<QWidget>(name);
            f.ShowTabOf(control);
            f.prompts.log.clear();
            auto* variables = f.window->findChild<gui::TVarsForm*>();
            QVERIFY(variables != nullptr);
            // All controls share one variable list window. Hiding it before each right click means
            // that it is seen again only if this control brought it up.
            variables->hide();
            QStringList const items = RightClick(control);
            // The extra entry is added to the usual edit menu and does not replace it, so the
            // common entries must still be there.
            for (auto const* standard : {"Undo", "Cut", "Copy", "Paste", "Select All"}) {
                QVERIFY2(items.contains(QLatin1String(standard)), name);
            }
            QCOMPARE(items.back(), QStringLiteral("Variable List"));
            // Exactly one entry, so a menu that was given it twice would fail.
            QCOMPARE(items.count(QStringLiteral("Variable List")), qsizetype{1});
            // Waits for the window, which need not be up yet when the right click returns.
            QTRY_VERIFY2(variables->isVisible(), name);
            QVERIFY(f.prompts.log.empty());
        }
        // Other edits keep their usual menu.
        QVERIFY(f.C<QLineEdit>("EB_FTPServerEdit").contextMenuPolicy() == Qt::DefaultContextMenu);
        QVERIFY(f.C<QLineEdit>("EB_EmailToEdit").contextMenuPolicy() == Qt::DefaultContextMenu);

        f.prompts.log.clear();
        bool contributing = false;
        WhenModalShown<gui::TContributeFrm>([&contributing](gui::TContributeFrm& dialog) {
            contributing = true;
            dialog.reject();
        });
        // Away from the edits the page has a menu with this one entry, and choosing it must open
        // the same dialog as the button.
        QCOMPARE(RightClick(f.C<QGroupBox>("ByteFormatGroup")), QStringList{"Contribute Site To Quillmark"});
        QVERIFY(contributing);
        QVERIFY(f.prompts.log.empty());
    }

    void scriptAndCategoryEditorsShowLinesAsStored() {
        Fixture f;
        f.Select("FileHaven");
        std::vector<QPlainTextEdit*> memos;
        for (auto const* name : {"EB_CatagoriesMemo1", "EB_CatagoriesMemo2", "EB_NewSubmissionMemo",
                                 "EB_UpdateSubmissionMemo", "EB_FileScriptMemo",
                                 "EB_Email_NewSubmissionScriptMemo", "EB_Email_UpdateSubmissionScriptMemo"}) {
            memos.push_back(&f.C<QPlainTextEdit>(name));
        }
        gui::TDefaultScriptFrm default_script(f.session->library, f.prompts, 0, f.window.get());
        gui::TEngineCheckFrm engine_check(f.session->library, f.session->Expansion(), f.prompts,
                                          f.window.get());
        gui::TScriptCheckFrm script_check(QStringLiteral("line"), f.window.get());
        memos.push_back(&Child<QPlainTextEdit>(default_script, "DefaultScriptMemo"));
        memos.push_back(&Child<QPlainTextEdit>(engine_check, "EditMemo"));
        memos.push_back(&Child<QPlainTextEdit>(script_check, "ScriptMemo"));
        for (QDialog* dialog :
             std::initializer_list<QDialog*>{&default_script, &engine_check, &script_check}) {
            dialog->show();
        }
        for (QPlainTextEdit* memo : memos) {
            QByteArray const name = memo->objectName().toLatin1();
            if (memo->window() == f.window.get()) {
                f.ShowTabOf(*memo);
            }
            // What the user sees, not what the host's font configuration calls the face: the editor asks
            // for the fixed-width family, and its letters take one width each.
            QVERIFY2(memo->font().family() == QFontDatabase::systemFont(QFontDatabase::FixedFont).family(),
                     name.constData());
            QFontMetrics const metrics(memo->font());
            for (QChar const letter : QStringLiteral("iWm.")) {
                QVERIFY2(metrics.horizontalAdvance(letter) == metrics.horizontalAdvance(QLatin1Char('0')),
                         name.constData());
            }
            QVERIFY2(memo->lineWrapMode() == QPlainTextEdit::NoWrap, name.constData());
            QVERIFY2(memo->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff, name.constData());
            if (!memo->isEnabled()) {
                continue; // the second category list of a site that does not use it
            }
            // Qt's own edit menu; "Variable List" belongs to the template controls only.
            QStringList const items = RightClick(*memo);
            QVERIFY2(items.contains(QStringLiteral("Select All")), name.constData());
            if (!memo->isReadOnly()) {
                QVERIFY2(items.contains(QStringLiteral("Paste")), name.constData());
            }
        }
    }

    void theFileMenuEditsTheDefaultScripts_data() {
        // "item" is the action's object name, "heading" the text expected in HeadLbl and "file"
        // the name below data. The Default Script buttons on the page read the same three files,
        // so what is saved here is what they insert.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("file");
        QTest::newRow("FTP") << "Mnu_DefaultFTPScript"
                             << "Default FTP Script"
                             << "FTP_DEF_SCRIPT.SCP";
        QTest::newRow("e-mail New") << "Mnu_DefaultEMAILScript_NEW"
                                    << "Default NEW EMAIL Script"
                                    << "EMAIL_DEF_SCRIPT_NEW.SCP";
        QTest::newRow("e-mail Update") << "Mnu_DefaultEMAILScript_Update"
                                       << "Default UPDATE EMAIL Script"
                                       << "EMAIL_DEF_SCRIPT_UPDATE.SCP";
    }

    void theFileMenuEditsTheDefaultScripts() {
        QFETCH(QString, item);
        QFETCH(QString, heading);
        QFETCH(QString, file);
        Fixture f;
        auto& action = Child<QAction>(*f.window, item);
        QVERIFY(action.isEnabled());
        QVERIFY(Child<QMenu>(*f.window, "Mnu_DefaultEMAILScript").isEnabled());
        fs::path const path = f.root.path() / "data" / file.toStdString();
        // A no-break space (byte A0 in the file) is text like any other.
        SaveLineList(path, {"Program:\xC2\xA0%APPNAME%", "", "Version: %APPVERSION%"});

        // Closed without saving: the file stays as it was.
        WhenModalShown<gui::TDefaultScriptFrm>([&heading](gui::TDefaultScriptFrm& editor) {
            QCOMPARE(editor.windowTitle(), QStringLiteral("Default Script:"));
            QCOMPARE(Child<QLabel>(editor, "HeadLbl").text(), heading);
            auto& memo = Child<QPlainTextEdit>(editor, "DefaultScriptMemo");
            QCOMPARE(gui::EditorText(memo),
                     QStringLiteral("Program:\u00A0%APPNAME%\n\nVersion: %APPVERSION%"));
            QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(test::Shown(Child<QPushButton>(editor, "SaveBtn").text()),
                     QStringLiteral("Save Script"));
            TypeInto(memo, "changed");
            editor.close();
        });
        f.prompts.answers = {Answer::No};
        action.trigger();
        QCOMPARE(f.prompts.log,
                 (std::vector<std::string>{"ask:Would you like to save " + heading.toStdString() + "?"}));
        f.prompts.log.clear();
        QCOMPARE(ReadFileBytes(path),
                 std::optional<std::string>("Program:\xA0%APPNAME%\r\n\r\nVersion: %APPVERSION%\r\n"));

        // "Save Script" writes the lines and closes the editor.
        bool closed = false;
        WhenModalShown<gui::TDefaultScriptFrm>([&closed](gui::TDefaultScriptFrm& editor) {
            auto& memo = Child<QPlainTextEdit>(editor, "DefaultScriptMemo");
            TypeInto(memo, "!");
            QTest::keyClick(&memo, Qt::Key_Return);
            QTest::keyClicks(&memo, "%CONTEMAIL%");
            Child<QPushButton>(editor, "SaveBtn").click();
            closed = !editor.isVisible();
        });
        action.trigger();
        QVERIFY(closed);
        QCOMPARE(ReadFileBytes(path),
                 std::optional<std::string>("Program:\xA0%APPNAME%\r\n\r\n"
                                            "Version: %APPVERSION%!\r\n%CONTEMAIL%\r\n"));
        QVERIFY(f.prompts.log.empty());
    }

    void escapeInTheDefaultScriptEditorAsksBeforeDroppingEdits_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("answers"); // to the save question, in order; none: no question
        QTest::addColumn<bool>("saved");
        QTest::newRow("nothing edited") << QString() << QList<int>{} << false;
        QTest::newRow("typed and taken back") << "x\b" << QList<int>{} << false;
        QTest::newRow("No drops the edits") << "x" << QList<int>{int(Answer::No)} << false;
        QTest::newRow("Yes saves them") << "x" << QList<int>{int(Answer::Yes)} << true;
        QTest::newRow("Cancel stays, then No")
            << "x" << QList<int>{int(Answer::Cancel), int(Answer::No)} << false;
    }

    void escapeInTheDefaultScriptEditorAsksBeforeDroppingEdits() {
        QFETCH(QString, typed);
        QFETCH(QList<int>, answers);
        QFETCH(bool, saved);
        Fixture f;
        fs::path const path = f.root.path() / "data" / "FTP_DEF_SCRIPT.SCP";
        SaveLineList(path, {"Upload of %APPNAME%"});
        std::string const before = *ReadFileBytes(path);
        for (int answer : answers) {
            f.prompts.answers.push_back(Answer(answer));
        }
        QList<bool> open_after_escape;
        WhenModalShown<gui::TDefaultScriptFrm>([&](gui::TDefaultScriptFrm& editor) {
            auto& memo = Child<QPlainTextEdit>(editor, "DefaultScriptMemo");
            memo.moveCursor(QTextCursor::End);
            for (QChar const c : typed) {
                if (c == QLatin1Char('\b')) {
                    QTest::keyClick(&memo, Qt::Key_Backspace);
                } else {
                    QTest::keyClicks(&memo, QString(c));
                }
            }
            test::SavePicture(editor, "default-script-editor");
            for (qsizetype i = 0; i < std::max<qsizetype>(answers.size(), 1); ++i) {
                QTest::keyClick(&memo, Qt::Key_Escape);
                open_after_escape << editor.isVisible();
            }
        });
        Child<QAction>(*f.window, "Mnu_DefaultFTPScript").trigger();

        std::vector<std::string> const question(static_cast<std::size_t>(answers.size()),
                                                "ask:Would you like to save Default FTP Script?");
        QCOMPARE(f.prompts.log, question);
        QCOMPARE(open_after_escape.back(), false);
        if (answers.size() > 1) {
            QCOMPARE(open_after_escape.front(), true); // Cancel kept the editor open
        }
        QCOMPARE(ReadFileBytes(path), saved ? std::optional<std::string>("Upload of %APPNAME%x\r\n")
                                            : std::optional<std::string>(before));
    }

    void theDefaultScriptEditorReportsAMissingFileAndCanCreateIt() {
        Fixture f;
        fs::path const path = f.root.path() / "data" / "EMAIL_DEF_SCRIPT_UPDATE.SCP";
        // A text the editor would not show, so the empty result below proves that the memo was
        // really read.
        QString shown_text = "not looked at";
        bool open_after_message = false;
        WhenModalShown<gui::TDefaultScriptFrm>([&](gui::TDefaultScriptFrm& editor) {
            // The message appears once the editor is up, so the handler waits for it before
            // looking at the window and typing.
            QTRY_COMPARE(f.prompts.log.size(), std::size_t{1});
            open_after_message = editor.isVisible();
            auto& memo = Child<QPlainTextEdit>(editor, "DefaultScriptMemo");
            shown_text = memo.toPlainText();
            TypeInto(memo, "Hello");
            Child<QPushButton>(editor, "SaveBtn").click();
        });
        Child<QAction>(*f.window, "Mnu_DefaultEMAILScript_Update").trigger();
        // The entry holds title and text. The text is the full path, so the user can see which
        // file is missing.
        QCOMPARE(f.prompts.log,
                 (std::vector<std::string>{"error:Default Script File Not Found!|" + path.string() + "|"}));
        QVERIFY(open_after_message);
        QCOMPARE(shown_text, QString());
        // Saving creates the file that was missing, so the report does not stop the user from
        // writing a first script.
        QCOMPARE(ReadFileBytes(path), std::optional<std::string>("Hello\r\n"));
    }
};

// Widgets need a QApplication, which this macro creates before it runs the private slots.
QTEST_MAIN(TestSiteBuilder)
#include "test_site_builder.moc"
