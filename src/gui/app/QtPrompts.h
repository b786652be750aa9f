// The core's questions, messages, error box and name prompt, answered with modal Qt dialogs.
#pragma once

#include "core/ports/Prompts.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace postrix::gui {

class QtPrompts : public postrix::Prompts {
public:
    // The dialogs are centred over parent; with none they stand alone, centred on the screen.
    explicit QtPrompts(QWidget* parent);

    void setParent(QWidget* parent) { parent_ = parent; }

    postrix::Answer ask(std::string_view text, postrix::Buttons buttons) override;
    postrix::Answer askDefaultNo(std::string_view text) override;
    void message(std::string_view text) override;
    void beep() override;
    void showErrorForm(std::string_view title, std::string_view message,
                       std::string_view instruction) override;
    std::optional<std::string> promptForName(std::string_view caption) override;
    void withdrawQuestion() override;

private:
    postrix::Answer Question(std::string_view text, postrix::Buttons buttons,
                             QMessageBox::StandardButton default_button);

    // A parent that goes away leaves the dialogs without one instead of with a dangling pointer.
    QPointer<QWidget> parent_;
    // The question being asked, the innermost when one was asked while another was open.
    QPointer<QMessageBox> question_;
};

} // namespace postrix::gui
