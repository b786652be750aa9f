// The one-line name prompt, on its own and as the core reaches it through QtPrompts::promptForName.
#include "GuiTestSupport.h"

#include "gui/app/QtPrompts.h"
#include "gui/app/TSiteEntryFrm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <optional>
#include <string>

using namespace postrix::gui;
using postrix::test::Child;
using postrix::test::WhenModalShown;

// Makes the optional string usable in a QVariant, which addColumn and QFETCH rely on to carry the
// "expected" column.
Q_DECLARE_METATYPE(std::optional<std::string>)

class TestSiteEntryForm : public QObject {
    Q_OBJECT

private slots:
    void ShowsTheCaptionAnEmptyEditAndOkAsDefault();
    void SaysInsideWhatItAsksFor();
    void EndsWithTheTypedTextOrNothing_data();
    void EndsWithTheTypedTextOrNothing();
};

void TestSiteEntryForm::ShowsTheCaptionAnEmptyEditAndOkAsDefault() {
    TSiteEntryFrm form("New Site Name");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QCOMPARE(form.windowTitle(), QString("New Site Name"));
    // Equal minimum and maximum sizes mean that the user cannot resize the form.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(Child<QLineEdit>(form, "Edit1").text().isEmpty());
    QCOMPARE(form.text(), QString());
    auto& ok = Child<QPushButton>(form, "OkBtn");
    QCOMPARE(ok.text(), QString("Ok"));
    QVERIFY(ok.isDefault());
    QCOMPARE(Child<QPushButton>(form, "CancelBtn").text(), QString("Cancel"));
}

void TestSiteEntryForm::SaysInsideWhatItAsksFor() {
    // The callers' captions: application and company names without a colon, a site's with one.
    for (auto const& [caption, shown] : {std::pair{"New Application Name", "New Application Name:"},
                                         std::pair{"New Company Name", "New Company Name:"},
                                         std::pair{"New Site Name:", "New Site Name:"}}) {
        // Given "New Site Name" the label reads "New Site Name:", while "New Site Name:" stays as
        // it is, so the colon is added once and not doubled.
        TSiteEntryFrm form(caption);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto& label = Child<QLabel>(form, "PromptLbl");
        QCOMPARE(label.text(), QString(shown));
        QVERIFY(label.isVisible());
        // Compares addresses: the label's buddy has to be this very edit, which is what lets a
        // mnemonic or screen reader tie the two together.
        QCOMPARE(label.buddy(), &Child<QLineEdit>(form, "Edit1"));
        postrix::test::ExpectNothingClipped(form);
    }
}

void TestSiteEntryForm::EndsWithTheTypedTextOrNothing_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how"); // "ok", "enter", "cancel", "escape"
    QTest::addColumn<std::optional<std::string>>("expected");
    QTest::newRow("ok button") << "Download.com"
                               << "ok" << std::optional<std::string>("Download.com");
    QTest::newRow("enter in the edit") << "Tucows"
                                       << "enter" << std::optional<std::string>("Tucows");
    QTest::newRow("blanks kept as typed") << "  My Site "
                                          << "ok" << std::optional<std::string>("  My Site ");
    QTest::newRow("non-ASCII as UTF-8") << "Café Söft"
                                        << "ok" << std::optional<std::string>("Café Söft");
    // An accepted but empty prompt yields an optional that holds "", which differs from the empty
    // optional of the two cancelled rows below.
    QTest::newRow("nothing typed") << ""
                                   << "ok" << std::optional<std::string>("");
    // Text is typed before cancelling, so the row proves that the typed name is dropped and not
    // merely that there was none.
    QTest::newRow("cancel button") << "Tucows"
                                   << "cancel" << std::optional<std::string>();
    QTest::newRow("escape") << "Tucows"
                            << "escape" << std::optional<std::string>();
}

void TestSiteEntryForm::EndsWithTheTypedTextOrNothing() {
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(std::optional<std::string>, expected);
    QtPrompts prompts(nullptr);
    // Filled while the form is open, since the form belongs to the call of promptForName and is
    // out of reach once that has returned.
    QString caption;
    // The handler has to be in place before promptForName runs: that call waits on the modal form,
    // and one of the four clicks or keys below is what ends it.
    WhenModalShown<TSiteEntryFrm>([&](TSiteEntryFrm& form) {
        caption = form.windowTitle();
        auto& edit = Child<QLineEdit>(form, "Edit1");
        postrix::test::TypeText(edit, typed);
        if (how == "ok") {
            QTest::mouseClick(&Child<QPushButton>(form, "OkBtn"), Qt::LeftButton);
        } else if (how == "enter") {
            QTest::keyClick(&edit, Qt::Key_Return);
        } else if (how == "cancel") {
            QTest::mouseClick(&Child<QPushButton>(form, "CancelBtn"), Qt::LeftButton);
        } else {
            // Any "how" other than "ok", "enter" or "cancel" lands here, so a misspelt value in
            // the data table would be tested as Escape.
            QTest::keyClick(&edit, Qt::Key_Escape);
        }
    });

    auto const name = prompts.promptForName("Enter the company's name");

    QCOMPARE(caption, QString("Enter the company's name"));
    // Compares the optional as a whole, so both its being set and its bytes count; blanks and
    // UTF-8 text must come back unaltered.
    QCOMPARE(name, expected);
}

QTEST_MAIN(TestSiteEntryForm)
#include "test_site_entry_form.moc"
