// The "ERROR" box, and the boxes the core's questions and messages reach through QtPrompts.
#include "GuiTestSupport.h"

#include "gui/app/QtPrompts.h"
#include "gui/app/TErrorForm.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <string>

using namespace postrix::gui;
using postrix::test::Child;
using postrix::test::WhenModalShown;

class TestErrorForm : public QObject {
    Q_OBJECT

private slots:
    void ShowsEachTextInItsPlace_data();
    void ShowsEachTextInItsPlace();
    void IsAFixedAlwaysOnTopBoxWithOkAsDefault();
    void LongMessagesWrapInsteadOfWideningTheBox();
    void ShowErrorFormShowsTheBoxUntilOkAndThenDestroysIt();
    void AskMapsButtonsAndTheCloseBox_data();
    void AskMapsButtonsAndTheCloseBox();
    void MessageIsAPlainOkBox();
    void EnterGivesTheDefaultAnswer_data();
    void EnterGivesTheDefaultAnswer();
};

void TestErrorForm::ShowsEachTextInItsPlace_data() {
    QTest::addColumn<QString>("instruction");
    QTest::addColumn<QString>("shown");
    QTest::newRow("given") << "Pick another name."
                           << "Pick another name.";
    QTest::newRow("empty") << ""
                           << "Please click OK to continue...";
}

void TestErrorForm::ShowsEachTextInItsPlace() {
    QFETCH(QString, instruction);
    QFETCH(QString, shown);
    TErrorForm form("Duplicate Site", "A site called \"Tucows\" already exists.", instruction);

    QCOMPARE(form.windowTitle(), QString("ERROR"));
    QCOMPARE(Child<QLabel>(form, "LblLine1").text(), QString("Duplicate Site"));
    QCOMPARE(Child<QLabel>(form, "LblLine2").text(), QString("A site called \"Tucows\" already exists."));
    QCOMPARE(Child<QLabel>(form, "InstructionLbl").text(), shown);
}

void TestErrorForm::IsAFixedAlwaysOnTopBoxWithOkAsDefault() {
    TErrorForm form("Title", "Message", "");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(form.minimumSize(), form.maximumSize());

    auto& ok = Child<QPushButton>(form, "OkBtn");
    QCOMPARE(ok.text(), QString("&Ok"));
    QVERIFY(ok.isDefault());

    // The title stands out in maroon.
    auto& title = Child<QLabel>(form, "LblLine1");
    QCOMPARE(title.palette().color(title.foregroundRole()), QColor(0x80, 0x00, 0x00));

    // The instruction is right-aligned and sits on the button's row, to its left.
    auto& instruction = Child<QLabel>(form, "InstructionLbl");
    QVERIFY(instruction.alignment().testFlag(Qt::AlignRight));
    QVERIFY(instruction.geometry().right() < ok.geometry().left());
    QVERIFY(instruction.geometry().bottom() >= ok.geometry().top());
    QVERIFY(instruction.geometry().top() <= ok.geometry().bottom());

    QTest::keyClick(&form, Qt::Key_Return);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

void TestErrorForm::LongMessagesWrapInsteadOfWideningTheBox() {
    QString const message =
        QString("The file could not be written because the folder is read-only. ").repeated(6);
    TErrorForm form("Unable to save", message, "");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    auto& line2 = Child<QLabel>(form, "LblLine2");
    QVERIFY(line2.wordWrap());
    QVERIFY2(form.width() < 700, qPrintable(QString::number(form.width())));
    QVERIFY(line2.height() >= 3 * line2.fontMetrics().lineSpacing());
}

void TestErrorForm::ShowErrorFormShowsTheBoxUntilOkAndThenDestroysIt() {
    QWidget owner;
    QtPrompts prompts(&owner);
    QString title;
    QString message;
    QString instruction;
    WhenModalShown<TErrorForm>([&](TErrorForm& form) {
        title = Child<QLabel>(form, "LblLine1").text();
        message = Child<QLabel>(form, "LblLine2").text();
        instruction = Child<QLabel>(form, "InstructionLbl").text();
        QTest::mouseClick(&Child<QPushButton>(form, "OkBtn"), Qt::LeftButton);
    });

    prompts.showErrorForm("Ünïcode title", "Line one — and more", "");

    QCOMPARE(title, QString("Ünïcode title"));
    QCOMPARE(message, QString("Line one — and more"));
    QCOMPARE(instruction, QString("Please click OK to continue..."));
    QVERIFY(owner.findChildren<TErrorForm*>().isEmpty());
}

void TestErrorForm::AskMapsButtonsAndTheCloseBox_data() {
    QTest::addColumn<bool>("with_cancel");
    QTest::addColumn<int>("click"); // the button to click; NoButton stands for the close box
    QTest::addColumn<int>("expected");
    using postrix::Answer;
    QTest::newRow("yes") << false << int(QMessageBox::Yes) << int(Answer::Yes);
    QTest::newRow("no") << false << int(QMessageBox::No) << int(Answer::No);
    QTest::newRow("close box without cancel is no") << false << int(QMessageBox::NoButton) << int(Answer::No);
    QTest::newRow("yes of three") << true << int(QMessageBox::Yes) << int(Answer::Yes);
    QTest::newRow("no of three") << true << int(QMessageBox::No) << int(Answer::No);
    QTest::newRow("cancel") << true << int(QMessageBox::Cancel) << int(Answer::Cancel);
    QTest::newRow("close box with cancel is cancel")
        << true << int(QMessageBox::NoButton) << int(Answer::Cancel);
}

void TestErrorForm::AskMapsButtonsAndTheCloseBox() {
    QFETCH(bool, with_cancel);
    QFETCH(int, click);
    QFETCH(int, expected);
    QtPrompts prompts(nullptr);
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons;
    WhenModalShown<QMessageBox>([&](QMessageBox& box) {
        caption = box.windowTitle();
        text = box.text();
        buttons = box.standardButtons();
        if (click == QMessageBox::NoButton) {
            box.close();
        } else {
            QTest::mouseClick(box.button(QMessageBox::StandardButton(click)), Qt::LeftButton);
        }
    });

    auto const answer = prompts.ask("Would you like to save Widget Pro?",
                                    with_cancel ? postrix::Buttons::YesNoCancel : postrix::Buttons::YesNo);

    QCOMPARE(caption, QString("Postrix"));
    QCOMPARE(text, QString("Would you like to save Widget Pro?"));
    QCOMPARE(buttons, with_cancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                                  : QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(int(answer), expected);
}

void TestErrorForm::EnterGivesTheDefaultAnswer_data() {
    QTest::addColumn<bool>("default_no");
    QTest::addColumn<int>("default_button");
    QTest::addColumn<int>("expected");
    using postrix::Answer;
    QTest::newRow("a question") << false << int(QMessageBox::Yes) << int(Answer::Yes);
    QTest::newRow("a delete question") << true << int(QMessageBox::No) << int(Answer::No);
}

void TestErrorForm::EnterGivesTheDefaultAnswer() {
    QFETCH(bool, default_no);
    QFETCH(int, default_button);
    QFETCH(int, expected);
    QtPrompts prompts(nullptr);
    QString text;
    QMessageBox::StandardButtons buttons;
    QAbstractButton* shown_default = nullptr;
    QAbstractButton* wanted_default = nullptr;
    WhenModalShown<QMessageBox>([&](QMessageBox& box) {
        text = box.text();
        buttons = box.standardButtons();
        shown_default = box.defaultButton();
        wanted_default = box.button(QMessageBox::StandardButton(default_button));
        postrix::test::SavePicture(box, default_no ? "question-default-no" : "question-default-yes");
        QTest::keyClick(&box, Qt::Key_Return);
    });

    std::string const question = "Delete the application \"Zip Tool\"?";
    auto const answer =
        default_no ? prompts.askDefaultNo(question) : prompts.ask(question, postrix::Buttons::YesNo);

    QCOMPARE(text, QString("Delete the application \"Zip Tool\"?"));
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(wanted_default != nullptr);
    QCOMPARE(shown_default, wanted_default);
    QCOMPARE(int(answer), expected);
}

void TestErrorForm::MessageIsAPlainOkBox() {
    QtPrompts prompts(nullptr);
    QString caption;
    QString text;
    qsizetype button_count = 0;
    WhenModalShown<QMessageBox>([&](QMessageBox& box) {
        caption = box.windowTitle();
        text = box.text();
        button_count = box.buttons().size();
        QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
    });

    prompts.message("Submission Process Done.");

    QCOMPARE(caption, QString("Postrix"));
    QCOMPARE(text, QString("Submission Process Done."));
    QCOMPARE(button_count, qsizetype(1));
}

QTEST_MAIN(TestErrorForm)
#include "test_error_form.moc"
