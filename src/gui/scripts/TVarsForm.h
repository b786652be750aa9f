// TVarsForm: the window listing the template variables, which types the chosen one into the control the
// user was editing in the main window. It stays open beside the main window until closed.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TVarsForm;
}

namespace postrix::gui {

class TVarsForm : public QWidget {
    Q_OBJECT

public:
    // main_window: the window whose active control receives the variables; it owns this window.
    explicit TVarsForm(QWidget* main_window);
    ~TVarsForm() override;

    // Shows the window (centred the first time) and brings it to the front without blocking anything.
    void ShowVariables();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UseBtnClick();
    void VarListBoxDblClick();

    const std::unique_ptr<Ui::TVarsForm> ui_;
    QWidget* main_window_;
    bool placed_ = false;
};

} // namespace postrix::gui
