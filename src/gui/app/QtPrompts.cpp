#include "gui/app/QtPrompts.h"

#include "QtText.h"
#include "core/ports/Messages.h"
#include "gui/app/BusyCursor.h"
#include "gui/app/TErrorForm.h"
#include "gui/app/TSiteEntryFrm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace postrix::gui {

namespace {

// The prompts show dialogs, which only the user-interface thread may do (a run's threads have their own
// silent prompts).
void AssertWindowThread() {
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
}

QString Caption() {
    return ToQt(postrix::msg::kProgramTitle);
}

} // namespace

QtPrompts::QtPrompts(QWidget* parent) : parent_(parent) {}

postrix::Answer QtPrompts::ask(std::string_view text, postrix::Buttons buttons) {
    return Question(text, buttons, QMessageBox::Yes);
}

postrix::Answer QtPrompts::askDefaultNo(std::string_view text) {
    return Question(text, postrix::Buttons::YesNo, QMessageBox::No);
}

postrix::Answer QtPrompts::Question(std::string_view text, postrix::Buttons buttons,
                                    QMessageBox::StandardButton default_button) {
    AssertWindowThread();
    QApplication::beep();
    bool const can_cancel = buttons == postrix::Buttons::YesNoCancel;
    QMessageBox::StandardButtons shown = QMessageBox::Yes | QMessageBox::No;
    if (can_cancel) {
        shown |= QMessageBox::Cancel;
    }
    // A question may come in the middle of a busy operation: it is answered with the normal pointer.
    OverrideCursor const pointer(Qt::ArrowCursor);
    QMessageBox box(QMessageBox::Question, Caption(), ToQt(text), shown, parent_);
    box.setDefaultButton(default_button);
    // The close box and Escape mean "Cancel" where there is one, otherwise "No".
    box.setEscapeButton(can_cancel ? QMessageBox::Cancel : QMessageBox::No);
    QPointer<QMessageBox> const outer = question_;
    question_ = &box;
    int const answer = box.exec();
    question_ = outer;
    switch (answer) {
    case QMessageBox::Yes:
        return postrix::Answer::Yes;
    case QMessageBox::No:
        return postrix::Answer::No;
    default:
        return can_cancel ? postrix::Answer::Cancel : postrix::Answer::No;
    }
}

void QtPrompts::withdrawQuestion() {
    AssertWindowThread();
    if (question_ != nullptr && question_->escapeButton() != nullptr) {
        question_->escapeButton()->click();
    }
}

void QtPrompts::message(std::string_view text) {
    AssertWindowThread();
    OverrideCursor const pointer(Qt::ArrowCursor);
    QMessageBox box(QMessageBox::Information, Caption(), ToQt(text), QMessageBox::Ok, parent_);
    box.exec();
}

void QtPrompts::beep() {
    AssertWindowThread();
    QApplication::beep();
}

void QtPrompts::showErrorForm(std::string_view title, std::string_view message,
                              std::string_view instruction) {
    AssertWindowThread();
    QApplication::beep();
    TErrorForm form(ToQt(title), ToQt(message), ToQt(instruction), parent_);
    form.exec();
}

std::optional<std::string> QtPrompts::promptForName(std::string_view caption) {
    AssertWindowThread();
    TSiteEntryFrm form(ToQt(caption), parent_);
    if (form.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return form.text().toStdString();
}

} // namespace postrix::gui
