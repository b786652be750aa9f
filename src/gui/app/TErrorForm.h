// The "ERROR" box: a maroon title, the word-wrapped message and an instruction beside its Ok button.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TErrorForm;
}

namespace postrix::gui {

class TErrorForm : public QDialog {
    Q_OBJECT

  public:
    // An empty instruction shows the standard "Please click OK to continue...".
    TErrorForm(const QString& title, const QString& message, const QString& instruction,
               QWidget* parent = nullptr);
    ~TErrorForm() override;

  private:
    const std::unique_ptr<Ui::TErrorForm> ui_;
};

} // namespace postrix::gui
