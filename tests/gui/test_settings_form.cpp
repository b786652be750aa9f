// The Settings dialog over a real workspace folder and a file secret store.
#include "GuiTestSupport.h"

#include "../support/TempDir.h"

#include "core/ports/Messages.h"
#include "core/workspace/AtomicFile.h"
#include "core/workspace/FileSecretStore.h"
#include "core/workspace/Settings.h"
#include "gui/app/Hints.h"
#include "gui/workspace/TSettingsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <utility>

using namespace postrix::gui;
using postrix::test::Child;
using postrix::test::WhenModalShown;

namespace {

// A workspace root and a secret store beside it, as the program has them.
struct Workspace {
    // Members are built in the order they are declared: root and secrets need temp, and store
    // needs both of them. Moving store up would hand it members that are not built yet.
    postrix::test::TempDir temp;
    std::filesystem::path root = temp / "workspace";
    postrix::FileSecretStore secrets{temp / "user" / "secrets.dat"};
    postrix::SettingsStore store{root, secrets};

    // The body runs after every member is built, so the store already exists when its folder is
    // made. Only the workspace folder is created here, not the "user" folder that the secrets path
    // points into.
    Workspace() { std::filesystem::create_directories(root); }

    // Raw bytes, not parsed settings, so that a before-and-after comparison catches any change to
    // the file. Two empty optionals also compare equal, which covers the cases that start without
    // a file.
    std::optional<std::string> SettingsFile() const { return postrix::ReadFileBytes(store.file()); }
};

// What the user does to a line edit: select what is there and type over it.
void TypeOver(QLineEdit& edit, const QString& text) {
    // With everything selected, the first key replaces the old content. Without this the new text
    // would be added to it.
    edit.selectAll();
    // Typing an empty string sends no keys and would leave the old text standing, so the selection
    // is deleted instead.
    if (text.isEmpty()) {
        QTest::keyClick(&edit, Qt::Key_Delete);
    } else {
        postrix::test::TypeText(edit, text);
    }
}

// The digits go in one at a time, and a value below the minimum is only an unfinished entry. With
// a range of 10 to 60, "1" changes nothing yet and "10" is then taken. selectAll leaves a suffix
// such as " ms" alone, so only the number is replaced.
void TypeOver(QSpinBox& spin, int value) {
    spin.selectAll();
    QTest::keyClicks(&spin, QString::number(value));
}

// Clicks the box itself: the widget may be wider than its caption, and only the box and caption react.
void SetChecked(QCheckBox& check, bool on) {
    // A click toggles, so it is sent only when the box is not yet in the wanted state. A box that
    // already matches gets no event at all.
    if (check.isChecked() != on) {
        QTest::mouseClick(&check, Qt::LeftButton, {}, QPoint(check.height() / 2, check.height() / 2));
    }
    // A failed QCOMPARE returns from this helper only. The failure is recorded, but the calling
    // test carries on with its next line.
    QCOMPARE(check.isChecked(), on);
}

// Counts the tool-tip requests that get through to one widget.
class ToolTipCounter : public QObject {
public:
    int seen = 0;
    // Returning false lets the event go on to the widget, so counting does not change what happens
    // to it. Filters on the application object run before those on a widget, so a request
    // swallowed there never arrives here and seen stays 0.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            ++seen;
        }
        return false;
    }
};

// Sends one made-up tool-tip request and reports whether it got past any application-wide filter.
// This tests the hints switch without hovering or waiting for a real tip to appear.
bool ToolTipReaches(QWidget& widget) {
    ToolTipCounter counter;
    widget.installEventFilter(&counter);
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), widget.mapToGlobal(QPoint(2, 2)));
    // sendEvent delivers before it returns, so the count is final on the next line and the counter
    // can live on the stack.
    QApplication::sendEvent(&widget, &help);
    widget.removeEventFilter(&counter);
    return counter.seen > 0;
}

std::unique_ptr<TSettingsForm> Open(Workspace& ws, postrix::Settings& settings,
                                    std::string_view reason = {}) {
    auto form = std::make_unique<TSettingsForm>(ws.store, settings, nullptr, reason);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) {
        qWarning("the Settings dialog was never exposed");
    }
    return form;
}

} // namespace

class TestSettingsForm : public QObject {
    Q_OBJECT

private slots:
    void init();
    // First: a watch for a message box that an earlier case left waiting would answer this case's box.
    void SecureMailSettingsRoundTripAndALogOnNeedsTls();
    void ControlsStandInTheirGroupsWithTheirCaptions_data();
    void ControlsStandInTheirGroupsWithTheirCaptions();
    void DialogLooksAndLimits();
    void AReasonToOpenIsSaidAboveTheSettings_data();
    void AReasonToOpenIsSaidAboveTheSettings();
    void FirstOpenShowsTheDefaultsAndWritesNothing();
    void OpeningShowsWhatIsStoredIncludingAnOldPlainPassword();
    void OkWritesEveryFieldAndKeepsThePasswordOutOfTheWorkspace();
    void ClosingWithoutOkWritesNothing_data();
    void ClosingWithoutOkWritesNothing();
    void HintsFollowShowHintsOnOk_data();
    void HintsFollowShowHintsOnOk();
    void AFailedWriteKeepsTheDialogOpen();
    void ParallelSitesAndHostGapShowAndSave_data();
    void ParallelSitesAndHostGapShowAndSave();
    void TheUpdateLimitShowsAndSaves();
    void ProxyPortMustBeANumberFrom1To65535_data();
    void ProxyPortMustBeANumberFrom1To65535();
};

void TestSettingsForm::init() {
    // The hints switch belongs to the whole program and outlives any dialog. Some cases end with
    // hints off, so each one has to start from a known state.
    SetHintsShown(true);
}

void TestSettingsForm::ControlsStandInTheirGroupsWithTheirCaptions_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("caption");
    QString const proxy = "HTTP Proxy Server Info (If any):";
    QTest::newRow("proxy server") << "HTTPproxyServerEdit" << proxy << "Proxy Server:";
    QTest::newRow("proxy user") << "HTTPproxyUserNameEdit" << proxy << "Proxy UserName:";
    QTest::newRow("proxy password") << "HTTPproxyPasswordEdit" << proxy << "Proxy Password:";
    QTest::newRow("proxy port") << "portedit" << proxy << "Proxy Port:";
    QTest::newRow("retries") << "MaxRetrySpin"
                             << "FTP Settings:"
                             << "Maximum retries:";
    QTest::newRow("passive") << "PassiveChk"
                             << "FTP Settings:"
                             << "Passive Mode (Firewalls)";
    QTest::newRow("time-out") << "HTTPTimeOutSpin"
                              << "HTTP Settings:"
                              << "Time out Seconds:";
    QTest::newRow("hints") << "ShowHintsChk"
                           << "Misc. Settings:"
                           << "Show Hints";
    QTest::newRow("reset") << "ResetToNOChk"
                           << "Misc. Settings:"
                           << "Reset post to 'N' in site list for successful submissions";
    QTest::newRow("parallel sites") << "ParallelSitesSpin"
                                    << "Misc. Settings:"
                                    << "Sites posted at once:";
    QTest::newRow("host gap") << "HostGapSpin"
                              << "Misc. Settings:"
                              << "Least gap between connections to one host:";
    QTest::newRow("update limit") << "UpdateLimitSpin"
                                  << "Misc. Settings:"
                                  << "Largest data-file update to download:";
    QTest::newRow("smtp") << "smtpedit"
                          << "Email Settings:"
                          << "SMTP Server:";
    QTest::newRow("email") << "emailedit"
                           << "Email Settings:"
                           << "Email Address:";
    QTest::newRow("name") << "nameedit"
                          << "Email Settings:"
                          << "Your Name:";
}

void TestSettingsForm::ControlsStandInTheirGroupsWithTheirCaptions() {
    QFETCH(QString, control);
    QFETCH(QString, group);
    QFETCH(QString, caption);
    Workspace ws;
    postrix::Settings settings;
    auto form = Open(ws, settings);

    auto& widget = Child<QWidget>(*form, control);
    QWidget const* parent = widget.parentWidget();
    while (parent != nullptr && qobject_cast<QGroupBox const*>(parent) == nullptr) {
        parent = parent->parentWidget();
    }
    QVERIFY(parent != nullptr);
    QCOMPARE(static_cast<QGroupBox const*>(parent)->title(), group);

    if (auto const* check = qobject_cast<QCheckBox*>(&widget)) {
        QCOMPARE(check->text(), caption);
    } else {
        QLabel const* label = nullptr;
        for (QLabel const* candidate : form->findChildren<QLabel*>()) {
            if (candidate->buddy() == &widget) {
                label = candidate;
            }
        }
        QVERIFY2(label != nullptr, "no label names this control");
        QCOMPARE(postrix::test::Shown(label->text()), caption);
        QVERIFY(label->isVisible());
    }
    QVERIFY(widget.isVisible());
    QVERIFY(!widget.toolTip().isEmpty());
    // Nothing is cut off: every control lies inside the dialog.
    QVERIFY(form->rect().contains(QRect(widget.mapTo(form.get(), QPoint(0, 0)), widget.size())));
}

void TestSettingsForm::DialogLooksAndLimits() {
    Workspace ws;
    postrix::Settings settings;
    auto form = Open(ws, settings);

    QCOMPARE(form->windowTitle(), QString("Settings"));
    QVERIFY(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(form->property("helpContext").toInt(), 1004);
    auto const tabs = form->findChildren<QTabWidget*>();
    QCOMPARE(tabs.size(), qsizetype(1));
    QCOMPARE(tabs.front()->count(), 1);
    QCOMPARE(postrix::test::Shown(tabs.front()->tabText(0)), QString("Settings"));

    auto& ok = Child<QPushButton>(*form, "OkBtn");
    QCOMPARE(ok.text(), QString("&Ok"));
    QVERIFY(ok.isDefault());
    QCOMPARE(Child<QPushButton>(*form, "CancelBtn").text(), QString("&Cancel"));
    QCOMPARE(Child<QLineEdit>(*form, "HTTPproxyPasswordEdit").echoMode(), QLineEdit::Password);

    struct Limits {
        const char* name;
        int minimum, maximum;
    };
    for (auto const& limits : {Limits{"MaxRetrySpin", 0, 50}, Limits{"HTTPTimeOutSpin", 10, 60}}) {
        auto& spin = Child<QSpinBox>(*form, limits.name);
        QCOMPARE(spin.minimum(), limits.minimum);
        QCOMPARE(spin.maximum(), limits.maximum);
        QCOMPARE(spin.singleStep(), 1);
        // Sized for two digits: they fit, and the spinner is not stretched across the group.
        int const two_digits = spin.fontMetrics().horizontalAdvance("88");
        QVERIFY(spin.width() > two_digits);
        QVERIFY2(spin.width() < 4 * two_digits, qPrintable(QString::number(spin.width())));
    }
}

void TestSettingsForm::AReasonToOpenIsSaidAboveTheSettings_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("focus"); // the field that takes the typing; empty: the dialog's own choice
    QString const needed = QString::fromUtf8(postrix::msg::kMailSettingsNeeded);
    QTest::newRow("opened from the menu") << ""
                                          << ""
                                          << "";
    QTest::newRow("nothing set") << "" << needed << "smtpedit";
    QTest::newRow("server set") << "SMTP=mail.example\r\n" << needed << "emailedit";
    QTest::newRow("name missing") << "SMTP=mail.example\r\nEMAIL=me@example.com\r\n" << needed << "nameedit";
}

void TestSettingsForm::AReasonToOpenIsSaidAboveTheSettings() {
    QFETCH(QString, stored);
    QFETCH(QString, reason);
    QFETCH(QString, focus);
    Workspace ws;
    postrix::WriteFileAtomically(ws.store.file(), "[SETTINGS]\r\n" + stored.toStdString());
    postrix::Settings settings;
    auto form = Open(ws, settings, reason.toStdString());

    auto& label = Child<QLabel>(*form, "ReasonLbl");
    QCOMPARE(label.isVisible(), !reason.isEmpty());
    if (reason.isEmpty()) {
        // Opened by the user, who came for any of the settings: the mail fields take no focus of their own.
        QVERIFY(
            !QStringList({"smtpedit", "emailedit", "nameedit"}).contains(form->focusWidget()->objectName()));
        return;
    }
    QCOMPARE(label.text(), QString("Postrix needs your mail server and address before it can submit."));
    // Above the settings, and whole.
    auto& pages = Child<QTabWidget>(*form, "SettingsPages");
    QVERIFY(label.mapTo(form.get(), QPoint(0, label.height())).y() <=
            pages.mapTo(form.get(), QPoint(0, 0)).y());
    QVERIFY(label.width() >= label.sizeHint().width());
    postrix::test::ExpectNothingClipped(*form);
    QCOMPARE(form->focusWidget()->objectName(), focus);
    if (focus == "smtpedit") {
        postrix::test::SavePicture(*form, "settings-mail-needed");
    }
}

void TestSettingsForm::FirstOpenShowsTheDefaultsAndWritesNothing() {
    Workspace ws;
    postrix::Settings settings;
    // Opening must replace what the caller's object held, even with no file to load from. If this
    // text survived, the smtpedit check and the comparison with the defaults would both fail.
    settings.SMTP = "left over in memory";
    auto form = Open(ws, settings);

    for (const char* name : {"HTTPproxyServerEdit", "HTTPproxyUserNameEdit", "HTTPproxyPasswordEdit",
                             "smtpedit", "emailedit", "nameedit"}) {
        QVERIFY2(Child<QLineEdit>(*form, name).text().isEmpty(), name);
    }
    QCOMPARE(Child<QLineEdit>(*form, "portedit").text(), QString("80"));
    QCOMPARE(Child<QSpinBox>(*form, "MaxRetrySpin").value(), 3);
    QCOMPARE(Child<QSpinBox>(*form, "HTTPTimeOutSpin").value(), 60);
    QVERIFY(!Child<QCheckBox>(*form, "PassiveChk").isChecked());
    QVERIFY(Child<QCheckBox>(*form, "ShowHintsChk").isChecked());
    QVERIFY(Child<QCheckBox>(*form, "ResetToNOChk").isChecked());

    // Compares the whole object, so fields that have no control in this dialog are covered too.
    QCOMPARE(settings, postrix::Settings{});
    // Loading defaults must not save them: the file appears only after Ok.
    QVERIFY(!std::filesystem::exists(ws.store.file()));
}

void TestSettingsForm::OpeningShowsWhatIsStoredIncludingAnOldPlainPassword() {
    Workspace ws;
    // The file is written by hand because the store itself would keep the password elsewhere. Here
    // it stands as plain text under PROXYPASSWORD and must still be read. Each value differs from
    // its default, such as port 3128 against 80, so a key that was ignored would show up.
    postrix::WriteFileAtomically(ws.store.file(), "[SETTINGS]\r\nSMTP=mail.example.com\r\nPROXY=proxy.lan\r\n"
                                                  "PROXYPASSWORD=old secret\r\nPORT=3128\r\nFTPRetries=7\r\n"
                                                  "HTTPTimeOut=15\r\nShowHints=0\r\nFTPPassiveMode=1\r\n");
    postrix::Settings settings;
    auto form = Open(ws, settings);

    QCOMPARE(Child<QLineEdit>(*form, "smtpedit").text(), QString("mail.example.com"));
    QCOMPARE(Child<QLineEdit>(*form, "HTTPproxyServerEdit").text(), QString("proxy.lan"));
    QCOMPARE(Child<QLineEdit>(*form, "HTTPproxyPasswordEdit").text(), QString("old secret"));
    QCOMPARE(Child<QLineEdit>(*form, "portedit").text(), QString("3128"));
    QCOMPARE(Child<QSpinBox>(*form, "MaxRetrySpin").value(), 7);
    QCOMPARE(Child<QSpinBox>(*form, "HTTPTimeOutSpin").value(), 15);
    QVERIFY(!Child<QCheckBox>(*form, "ShowHintsChk").isChecked());
    QVERIFY(Child<QCheckBox>(*form, "PassiveChk").isChecked());
    // The caller's object must be filled as well, not only the controls on screen.
    QCOMPARE(settings.PROXYPASSWORD, std::string("old secret"));
    QCOMPARE(settings.HTTPTimeOut, 15);
}

void TestSettingsForm::OkWritesEveryFieldAndKeepsThePasswordOutOfTheWorkspace() {
    Workspace ws;
    postrix::Settings settings;
    // No control shows this field, and opening and Ok must both leave it as the caller set it.
    settings.LastAppLoaded = "Widget Pro";
    auto form = Open(ws, settings);

    TypeOver(Child<QLineEdit>(*form, "HTTPproxyServerEdit"), "proxy.example.net");
    TypeOver(Child<QLineEdit>(*form, "HTTPproxyUserNameEdit"), "jane");
    // The password holds "=", which also separates key from value in the settings file, as well as
    // a blank and a letter outside ASCII. All of them must come back unchanged.
    TypeOver(Child<QLineEdit>(*form, "HTTPproxyPasswordEdit"), "s3cr=t pässword");
    TypeOver(Child<QLineEdit>(*form, "portedit"), "8080");
    TypeOver(Child<QSpinBox>(*form, "MaxRetrySpin"), 12);
    SetChecked(Child<QCheckBox>(*form, "PassiveChk"), true);
    TypeOver(Child<QSpinBox>(*form, "HTTPTimeOutSpin"), 10);
    SetChecked(Child<QCheckBox>(*form, "ResetToNOChk"), false);
    TypeOver(Child<QLineEdit>(*form, "smtpedit"), "smtp.example.net");
    TypeOver(Child<QLineEdit>(*form, "emailedit"), "jane@example.net");
    TypeOver(Child<QLineEdit>(*form, "nameedit"), "Jane Doe");
    QTest::mouseClick(&Child<QPushButton>(*form, "OkBtn"), Qt::LeftButton);

    QVERIFY(!form->isVisible());
    QCOMPARE(form->result(), int(QDialog::Accepted));

    // Starts from the defaults and lists only what was changed, so a field that Ok altered by
    // mistake makes the comparison fail. ShowHints, left alone above, must still have its default.
    postrix::Settings expected;
    expected.LastAppLoaded = "Widget Pro";
    expected.PROXY = "proxy.example.net";
    expected.PROXYUSERNAME = "jane";
    expected.PROXYPASSWORD = "s3cr=t pässword";
    expected.PORT = "8080";
    expected.FTPRetries = 12;
    expected.FTPPassiveMode = true;
    expected.HTTPTimeOut = 10;
    expected.ResetToNoPost = false;
    expected.SMTP = "smtp.example.net";
    expected.EMAIL = "jane@example.net";
    expected.NAME = "Jane Doe";
    QCOMPARE(settings, expected);

    postrix::Settings stored = ws.store.LoadSettings();
    // Copying this field over takes it out of the comparison, so the check says nothing about
    // whether LastAppLoaded is stored.
    stored.LastAppLoaded = expected.LastAppLoaded;
    QCOMPARE(stored, expected);

    auto const file = ws.SettingsFile();
    QVERIFY(file.has_value());
    QVERIFY2(file->find("HTTPTimeOut=10\r\n") != std::string::npos, file->c_str());
    // Searching for the first four letters is enough to find the password even if the characters
    // after them were written in some other form.
    QVERIFY2(file->find("s3cr") == std::string::npos, file->c_str());
    // The counterpart of the check above: the password is missing from the workspace file because
    // it went to the secret store, under the store's own key.
    QCOMPARE(ws.secrets.Read(ws.store.SecretKey()), std::optional<std::string>("s3cr=t pässword"));
}

void TestSettingsForm::ClosingWithoutOkWritesNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("file_existed");
    // Three ways of closing, each with and without a file, give six rows. Without a file the test
    // proves none is created; with one, that its bytes stay the same.
    for (bool existed : {false, true}) {
        char const* const suffix = existed ? ", file there" : ", no file yet";
        QTest::newRow(qPrintable(QString("cancel button") + suffix)) << "cancel" << existed;
        QTest::newRow(qPrintable(QString("close box") + suffix)) << "close" << existed;
        QTest::newRow(qPrintable(QString("escape") + suffix)) << "escape" << existed;
    }
}

void TestSettingsForm::ClosingWithoutOkWritesNothing() {
    QFETCH(QString, how);
    QFETCH(bool, file_existed);
    Workspace ws;
    if (file_existed) {
        postrix::Settings before;
        before.SMTP = "mail.example.com";
        before.PROXYPASSWORD = "kept";
        before.HTTPTimeOut = 30;
        // Saves through the store, so the password goes to the secret file and both files have
        // content to compare.
        ws.store.SaveSettings(before);
    }
    // Both snapshots are taken before the dialog opens, so a write made by merely opening it would
    // be caught too.
    auto const file_before = ws.SettingsFile();
    auto const secrets_before = postrix::ReadFileBytes(ws.secrets.file());
    postrix::Settings settings;
    auto form = Open(ws, settings);

    TypeOver(Child<QLineEdit>(*form, "smtpedit"), "changed.example.com");
    TypeOver(Child<QLineEdit>(*form, "HTTPproxyPasswordEdit"), "changed");
    TypeOver(Child<QSpinBox>(*form, "HTTPTimeOutSpin"), 45);
    SetChecked(Child<QCheckBox>(*form, "ShowHintsChk"), false);
    if (how == "cancel") {
        QTest::mouseClick(&Child<QPushButton>(*form, "CancelBtn"), Qt::LeftButton);
    } else if (how == "close") {
        // close() sends the dialog the same close event as the window's close box does.
        form->close();
    } else {
        QTest::keyClick(form.get(), Qt::Key_Escape);
    }

    QVERIFY(!form->isVisible());
    // Rejected is 0, which is also the result of a dialog that never finished. The check therefore
    // rules out an accept, while the line before it shows that the dialog really closed.
    QCOMPARE(form->result(), int(QDialog::Rejected));
    QCOMPARE(ws.SettingsFile(), file_before);
    QCOMPARE(postrix::ReadFileBytes(ws.secrets.file()), secrets_before);
    // The object must still match the store. In the rows with a file the time-out is 30 in both,
    // not the 45 typed above.
    QCOMPARE(settings, ws.store.LoadSettings());
    // The ShowHints box was cleared before closing, but without Ok the switch must stay as init()
    // set it.
    QVERIFY(HintsShown());
}

void TestSettingsForm::HintsFollowShowHintsOnOk_data() {
    QTest::addColumn<bool>("show");
    QTest::newRow("off") << false;
    QTest::newRow("on again") << true;
}

void TestSettingsForm::HintsFollowShowHintsOnOk() {
    QFETCH(bool, show);
    Workspace ws;
    // Starts from the opposite state, so the change made by Ok can be seen in both rows.
    SetHintsShown(!show);
    postrix::Settings settings;
    auto form = Open(ws, settings);
    auto& hints = Child<QCheckBox>(*form, "ShowHintsChk");

    // With no file the box opens ticked. The "off" row therefore clicks it, while in the "on
    // again" row nothing is clicked and Ok alone must turn the hints back on.
    SetChecked(hints, show);
    // Ticking the box alone switches nothing; Ok does.
    QCOMPARE(HintsShown(), !show);
    QCOMPARE(ToolTipReaches(hints), !show);
    QTest::mouseClick(&Child<QPushButton>(*form, "OkBtn"), Qt::LeftButton);

    QCOMPARE(HintsShown(), show);
    QCOMPARE(settings.ShowHints, show);
    QCOMPARE(ws.store.LoadSettings().ShowHints, show);
    // This label has no parent and no tie to the dialog, so it shows that the switch works across
    // the program and not just inside the form.
    QLabel elsewhere("a widget of another window");
    elsewhere.setToolTip("hint");
    QCOMPARE(ToolTipReaches(elsewhere), show);
}

void TestSettingsForm::AFailedWriteKeepsTheDialogOpen() {
    Workspace ws;
    postrix::Settings before;
    before.SMTP = "old.example.com";
    ws.store.SaveSettings(before);
    auto const file_before = ws.SettingsFile();
    // Only the file is made read-only. The folder around it stays writable, so the mode of the
    // file itself must be what stops the save.
    QCOMPARE(::chmod(ws.store.file().c_str(), 0444), 0);
    postrix::Settings settings;
    auto form = Open(ws, settings);

    TypeOver(Child<QLineEdit>(*form, "smtpedit"), "new.example.com");
    SetChecked(Child<QCheckBox>(*form, "ShowHintsChk"), false);
    QString caption;
    QString text;
    // The watch has to be in place before the click. A modal box runs its own event loop, and the
    // click does not return until the box is closed, so caption and text are already filled on the
    // line after it.
    WhenModalShown<QMessageBox>([&](QMessageBox& box) {
        caption = box.windowTitle();
        text = box.text();
        box.accept();
    });
    QTest::mouseClick(&Child<QPushButton>(*form, "OkBtn"), Qt::LeftButton);

    QCOMPARE(caption, QString("Postrix"));
    QCOMPARE(text, "Unable to write to " + QString::fromStdString(ws.store.file().string()));
    QVERIFY(form->isVisible());
    // The dialog is still open and has not been accepted, so the result keeps its starting value,
    // which equals Rejected.
    QCOMPARE(form->result(), int(QDialog::Rejected));
    QCOMPARE(ws.SettingsFile(), file_before);
    // The program goes on with what is stored; the dialog keeps what the user typed.
    QCOMPARE(settings.SMTP, std::string("old.example.com"));
    // Hints were unticked before the click, but the switch may change only after a save that
    // worked. The last line of this test sees it change.
    QVERIFY(HintsShown());
    QCOMPARE(Child<QLineEdit>(*form, "smtpedit").text(), QString("new.example.com"));

    // Once the file can be written, Ok goes through with the same values.
    QCOMPARE(::chmod(ws.store.file().c_str(), 0644), 0);
    QTest::mouseClick(&Child<QPushButton>(*form, "OkBtn"), Qt::LeftButton);
    QVERIFY(!form->isVisible());
    QCOMPARE(form->result(), int(QDialog::Accepted));
    QCOMPARE(ws.store.LoadSettings().SMTP, std::string("new.example.com"));
    QVERIFY(!HintsShown());
}

// The markers for "left as shown" lie outside what the controls accept. Sites start at 1, so 0 is
// free for this, but 0 is a real gap, so that column uses -1.
void TestSettingsForm::ParallelSitesAndHostGapShowAndSave_data() {
    QTest::addColumn<QByteArray>("file"); // empty: no settings file yet
    QTest::addColumn<int>("shown_sites");
    QTest::addColumn<int>("shown_gap");
    QTest::addColumn<int>("typed_sites");     // 0: left as shown
    QTest::addColumn<int>("typed_gap");       // -1: left as shown
    QTest::addColumn<QString>("saved_sites"); // empty: the key stays out of the file
    QTest::addColumn<QString>("saved_gap");
    // With both values at their defaults, Ok still writes the file but leaves these two keys out
    // of it.
    QTest::newRow("first open, left alone") << QByteArray() << 1 << 0 << 0 << -1 << QString() << QString();
    QTest::newRow("first open, four at once with a gap") << QByteArray() << 1 << 0 << 4 << 250 << "4"
                                                         << "250";
    // Going back to one site disables the gap field, yet its 1500 must still be saved and not
    // dropped or reset.
    QTest::newRow("stored, back to one at a time keeps the gap")
        << QByteArray("[SETTINGS]\r\nParallelSites=6\r\nHostGapMs=1500\r\n") << 6 << 1500 << 1 << -1 << "1"
        << "1500";
    // Values beyond the limits are pulled back to them: 40 sites become 16 and 70000 ms becomes
    // 60000. Ok then saves the corrected numbers although nothing was typed.
    QTest::newRow("stored beyond the limits, shown and kept at them")
        << QByteArray("[SETTINGS]\r\nParallelSites=40\r\nHostGapMs=70000\r\n") << 16 << 60000 << 0 << -1
        << "16"
        << "60000";
}

void TestSettingsForm::ParallelSitesAndHostGapShowAndSave() {
    QFETCH(QByteArray, file);
    QFETCH(int, shown_sites);
    QFETCH(int, shown_gap);
    QFETCH(int, typed_sites);
    QFETCH(int, typed_gap);
    QFETCH(QString, saved_sites);
    QFETCH(QString, saved_gap);
    Workspace ws;
    if (!file.isEmpty()) {
        postrix::WriteFileAtomically(ws.store.file(), file.toStdString());
    }
    postrix::Settings settings;
    auto form = Open(ws, settings);
    auto& sites = Child<QSpinBox>(*form, "ParallelSitesSpin");
    auto& gap = Child<QSpinBox>(*form, "HostGapSpin");

    QCOMPARE(sites.minimum(), 1);
    QCOMPARE(sites.maximum(), postrix::kMaxParallelSites);
    QCOMPARE(gap.minimum(), 0);
    QCOMPARE(gap.maximum(), postrix::kMaxHostGapMs);
    QCOMPARE(gap.suffix(), QString(" ms"));
    for (QSpinBox* spin : {&sites, &gap}) {
        // The widest value fits whole.
        QString const widest = QString::number(spin->maximum()) + spin->suffix();
        // The suffix counts towards the width, so the text measured for the gap is its largest
        // number followed by " ms".
        QVERIFY2(spin->width() > spin->fontMetrics().horizontalAdvance(widest), qPrintable(widest));
    }
    QCOMPARE(sites.value(), shown_sites);
    QCOMPARE(gap.value(), shown_gap);
    // The gap spaces out connections of sites posted at once: with one at a time it does not apply.
    QCOMPARE(gap.isEnabled(), shown_sites > 1);

    // Sites must be typed before the gap. In the row with four at once the dialog opens with one
    // site and the gap field disabled; typing 4 enables it, and only then can it take 250.
    if (typed_sites > 0) {
        TypeOver(sites, typed_sites);
        QCOMPARE(sites.value(), typed_sites);
        QCOMPARE(gap.isEnabled(), typed_sites > 1);
    }
    if (typed_gap >= 0) {
        TypeOver(gap, typed_gap);
        QCOMPARE(gap.value(), typed_gap);
    }
    QTest::mouseClick(&Child<QPushButton>(*form, "OkBtn"), Qt::LeftButton);
    QVERIFY(!form->isVisible());

    auto const saved = ws.SettingsFile();
    QVERIFY(saved.has_value());
    for (auto const& [key, expected] :
         {std::pair{"ParallelSites=", saved_sites}, {"HostGapMs=", saved_gap}}) {
        // The line breaks on both sides make this match a whole line, so an expected 16 is not
        // satisfied by 160.
        std::string const line = "\r\n" + std::string(key) + expected.toStdString() + "\r\n";
        // Looks for the key at the start of a line with any value after it. Where the key must be
        // absent, even a default value written out counts as a failure.
        bool const has_key = saved->find(std::string("\n") + key) != std::string::npos;
        QVERIFY2(expected.isEmpty() ? !has_key : saved->find(line) != std::string::npos, saved->c_str());
    }
    postrix::Settings const stored = ws.store.LoadSettings();
    // The form is hidden but not destroyed, so its controls can still be read. The caller's object
    // and the reloaded file must both agree with what they show.
    QCOMPARE(settings.ParallelSites, sites.value());
    QCOMPARE(settings.HostGapMs, gap.value());
    QCOMPARE(stored.ParallelSites, sites.value());
    QCOMPARE(stored.HostGapMs, gap.value());
}

void TestSettingsForm::TheUpdateLimitShowsAndSaves() {
    Workspace ws;
    postrix::WriteFileAtomically(ws.store.file(), "[SETTINGS]\r\nUpdateLimitMB=200\r\n");
    postrix::Settings settings;
    auto form = Open(ws, settings);
    auto& limit = Child<QSpinBox>(*form, "UpdateLimitSpin");
    QCOMPARE(limit.value(), 200);
    QCOMPARE(limit.minimum(), 1);
    QCOMPARE(limit.maximum(), postrix::kMaxUpdateLimitMB);
    QCOMPARE(limit.suffix(), QString(" MB"));

    TypeOver(limit, 128);
    QTest::mouseClick(&Child<QPushButton>(*form, "OkBtn"), Qt::LeftButton);
    QVERIFY(!form->isVisible());
    auto const saved = ws.SettingsFile();
    QVERIFY(saved.has_value());
    QVERIFY2(saved->find("\r\nUpdateLimitMB=128\r\n") != std::string::npos, saved->c_str());
    QCOMPARE(settings.UpdateLimitMB, 128);
    QCOMPARE(ws.store.LoadSettings().UpdateLimitMB, 128);
}

void TestSettingsForm::ProxyPortMustBeANumberFrom1To65535_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused
    // 0 and 65536 lie just outside the range on either side. The others are not whole numbers in
    // plain digits or, like "-1", fall below it. Each text is also the name of its row.
    for (char const* refused : {"8a0x81", "0", "65536", "", "-1", "80 80"}) {
        QTest::newRow(refused) << refused << QString();
    }
    QTest::newRow("1") << "1"
                       << "1";
    QTest::newRow("8080") << "8080"
                          << "8080";
    QTest::newRow("65535") << "65535"
                           << "65535";
    // The number is stored, not the text as typed: " 03128 " loses its blanks and its leading zero
    // and is saved as 3128.
    QTest::newRow("blanks and a leading zero") << " 03128 "
                                               << "3128";
}

void TestSettingsForm::ProxyPortMustBeANumberFrom1To65535() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Workspace ws;
    postrix::Settings settings;
    auto form = Open(ws, settings);
    auto& port = Child<QLineEdit>(*form, "portedit");
    // The field opens with 80, so the row with empty text really clears it and does not just leave
    // it untouched.
    TypeOver(port, typed);
    // A valid change beside the port. When the port is refused, this one must not be saved either,
    // which the checks for a missing file and default settings confirm.
    TypeOver(Child<QLineEdit>(*form, "smtpedit"), "smtp.example.net");

    QString caption;
    QString text;
    // The watch is set for accepted ports too, so an unexpected box is closed and its text
    // reported instead of blocking the test. Those rows pass the smaller number, since no box
    // should come.
    WhenModalShown<QMessageBox>(
        [&](QMessageBox& box) {
            caption = box.windowTitle();
            text = box.text();
            box.accept();
        },
        stored.isEmpty() ? 5000 : 500);
    QTest::mouseClick(&Child<QPushButton>(*form, "OkBtn"), Qt::LeftButton);

    if (stored.isEmpty()) {
        QCOMPARE(caption, QString("Postrix"));
        QCOMPARE(text, QString("Proxy Port must be a whole number from 1 to 65535."));
        QVERIFY(form->isVisible());
        // Focus must be back on the port field, although the server name was typed last, so that
        // the user can correct the entry at once.
        QCOMPARE(form->focusWidget(), static_cast<QWidget*>(&port));
        QCOMPARE(port.text(), typed);
        QVERIFY(!std::filesystem::exists(ws.store.file()));
        QCOMPARE(settings, postrix::Settings{});
    } else {
        // An empty text means the watch never met a box. If it did, the failure prints what the
        // box said.
        QVERIFY2(text.isEmpty(), qPrintable(text));
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QCOMPARE(QString::fromStdString(settings.PORT), stored);
        QCOMPARE(QString::fromStdString(ws.store.LoadSettings().PORT), stored);
    }
}

void TestSettingsForm::SecureMailSettingsRoundTripAndALogOnNeedsTls() {
    Workspace ws;
    postrix::Settings settings;
    auto form = Open(ws, settings);
    auto& security = Child<QComboBox>(*form, "SmtpSecurityCombo");
    QCOMPARE(security.currentText(), QString("None (port 25)"));
    postrix::test::SavePicture(*form, QStringLiteral("tls-settings"));

    TypeOver(Child<QLineEdit>(*form, "SmtpUserEdit"), "jo@example.net");
    TypeOver(Child<QLineEdit>(*form, "SmtpPasswordEdit"), "m@il pass");
    TypeOver(Child<QLineEdit>(*form, "CaFileEdit"), "/etc/company-ca.pem");
    QCOMPARE(Child<QLineEdit>(*form, "SmtpPasswordEdit").echoMode(), QLineEdit::Password);

    // A user name over plain SMTP would send the password in the clear: Ok says so and stays open.
    QString text;
    WhenModalShown<QMessageBox>([&](QMessageBox& box) {
        text = box.text();
        box.accept();
    });
    QTest::mouseClick(&Child<QPushButton>(*form, "OkBtn"), Qt::LeftButton);
    QCOMPARE(text, QString::fromUtf8(postrix::msg::kSmtpLogonNeedsTls));
    QVERIFY(form->isVisible());
    QVERIFY(!std::filesystem::exists(ws.store.file()));

    security.setCurrentIndex(1);
    QTest::mouseClick(&Child<QPushButton>(*form, "OkBtn"), Qt::LeftButton);
    QVERIFY(!form->isVisible());
    postrix::Settings const stored = ws.store.LoadSettings();
    QCOMPARE(stored.SMTPSECURITY, std::string("starttls"));
    QCOMPARE(stored.SMTPUSER, std::string("jo@example.net"));
    QCOMPARE(stored.SMTPPASSWORD, std::string("m@il pass"));
    QCOMPARE(stored.CAFILE, std::string("/etc/company-ca.pem"));
    QVERIFY(ws.SettingsFile()->find("m@il") == std::string::npos);

    // Opened again, the dialog shows what was stored.
    auto again = Open(ws, settings);
    QCOMPARE(Child<QComboBox>(*again, "SmtpSecurityCombo").currentText(), QString("STARTTLS (port 587)"));
    QCOMPARE(Child<QLineEdit>(*again, "SmtpPasswordEdit").text(), QString("m@il pass"));
}

// Supplies main(), creates the QApplication that widgets need and runs the slots. The class with
// Q_OBJECT is defined in this source file and not in a header, so the moc output has to be
// included after it.
QTEST_MAIN(TestSettingsForm)
#include "test_settings_form.moc"
