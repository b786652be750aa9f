#include "gui/app/TErrorForm.h"

#include "ui_TErrorForm.h"

#include "core/ports/Messages.h"

#include <QStyle>

namespace postrix::gui {

TErrorForm::TErrorForm(const QString& title, const QString& message, const QString& instruction,
                       QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TErrorForm>()) {
    ui_->setupUi(this);
    // It must not hide behind the window whose action failed, whatever has the focus.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    int const icon_size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    ui_->ErrorIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(icon_size));

    ui_->LblLine1->setText(title);
    ui_->LblLine2->setText(message);
    ui_->InstructionLbl->setText(instruction.isEmpty() ? QString::fromUtf8(postrix::msg::kErrorInstruction)
                                                       : instruction);

    connect(ui_->OkBtn, &QPushButton::clicked, this, &QDialog::accept);
}

TErrorForm::~TErrorForm() = default;

} // namespace postrix::gui
