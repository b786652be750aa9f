#include "gui/app/TSiteEntryFrm.h"

#include "ui_TSiteEntryFrm.h"

namespace postrix::gui {

TSiteEntryFrm::TSiteEntryFrm(const QString& caption, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TSiteEntryFrm>()) {
    ui_->setupUi(this);
    setWindowTitle(caption);
    // Not every desktop shows a dialog's title; what the prompt asks for also stands above the edit.
    ui_->PromptLbl->setText(caption.endsWith(QLatin1Char(':')) ? caption : caption + QLatin1Char(':'));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    ui_->Edit1->setFocus();

    // Enter in the edit reaches the default button, so it ends the prompt with Ok.
    connect(ui_->OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TSiteEntryFrm::~TSiteEntryFrm() = default;

QString TSiteEntryFrm::text() const {
    return ui_->Edit1->text();
}

} // namespace postrix::gui
