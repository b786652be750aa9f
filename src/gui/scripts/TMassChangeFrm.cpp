#include "gui/scripts/TMassChangeFrm.h"

#include "ui_TMassChangeFrm.h"

#include "core/scripts/Variables.h"

namespace postrix::gui {

TMassChangeFrm::TMassChangeFrm(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TMassChangeFrm>()) {
    ui_->setupUi(this);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    for (VariableInfo const& variable : kVariables) {
        QString const name = QLatin1Char('%') + QString::fromLatin1(variable.name) + QLatin1Char('%');
        ui_->ComboFrom->addItem(name);
        ui_->ComboTo->addItem(name);
    }
    ui_->ComboFrom->setCurrentIndex(0);
    // What is typed is what is searched for: completing "%COMP" to "%COMPNAME%" would change other text.
    ui_->ComboFrom->setCompleter(nullptr);
    ui_->ComboTo->setCurrentIndex(0);

    connect(ui_->ReplaceBtn, &QPushButton::clicked, this, &TMassChangeFrm::ReplaceBtnClick);
    connect(ui_->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TMassChangeFrm::~TMassChangeFrm() = default;

void TMassChangeFrm::ReplaceBtnClick() {
    QString const from = ui_->ComboFrom->currentText();
    QString const to = ui_->ComboTo->currentText();
    // Greyed at once, so a second click cannot start a second pass over the files.
    ui_->ReplaceBtn->setEnabled(false);
    ui_->CancelBtn->setEnabled(false);
    if (from.isEmpty() || from == to) {
        reject();
        return;
    }
    confirmed_ = MassChangePair{from.toStdString(), to.toStdString()};
    accept();
}

} // namespace postrix::gui
