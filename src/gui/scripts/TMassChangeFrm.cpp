#include "gui/scripts/TMassChangeFrm.h"

#include "QtText.h"
#include "ui_TMassChangeFrm.h"

#include "core/ports/Messages.h"
#include "core/scripts/Variables.h"

#include <QFile>

namespace postrix::gui {

TMassChangeFrm::TMassChangeFrm(const TEngBuild& engine, Prompts& prompts, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TMassChangeFrm>()), engine_(engine), prompts_(prompts) {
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
    ui_->UndoBtn->setEnabled(LastMassChangeBackup(engine_.gwide()).has_value());
    ShowPlan();

    connect(ui_->ComboFrom, &QComboBox::currentTextChanged, this, &TMassChangeFrm::ShowPlan);
    connect(ui_->ComboTo, &QComboBox::currentTextChanged, this, &TMassChangeFrm::ShowPlan);
    connect(ui_->ReplaceBtn, &QPushButton::clicked, this, &TMassChangeFrm::ReplaceBtnClick);
    connect(ui_->UndoBtn, &QPushButton::clicked, this, &TMassChangeFrm::UndoBtnClick);
    connect(ui_->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TMassChangeFrm::~TMassChangeFrm() = default;

// The scripts the pair in the combos would change, read afresh from the files at every change of either.
void TMassChangeFrm::ShowPlan() {
    ui_->PreviewList->clear();
    std::string const from = ui_->ComboFrom->currentText().toStdString();
    std::string const to = ui_->ComboTo->currentText().toStdString();
    if (auto const refusal = MassChangeRefusal(from, to)) {
        ui_->PreviewLbl->setText(ToQt(*refusal));
        return;
    }
    if (from.empty()) {
        ui_->PreviewLbl->clear();
        return;
    }
    try {
        MassChangePlan const plan = PlanMassChange(engine_, from, to);
        if (plan.scripts.empty()) {
            ui_->PreviewLbl->setText(ToQt(msg::MassChangeNothingFound(from)));
            return;
        }
        ui_->PreviewLbl->setText(ToQt(msg::MassChangeSummary(plan.scripts.size(), plan.SiteCount())));
        for (MassChangeScript const& script : plan.scripts) {
            new QTreeWidgetItem(ui_->PreviewList,
                                {ToQt(script.site), QFile::decodeName(script.file.filename().c_str()),
                                 QString::number(script.replacements)});
        }
        ui_->PreviewList->resizeColumnToContents(0);
        ui_->PreviewList->resizeColumnToContents(1);
    } catch (const std::exception& error) {
        ui_->PreviewLbl->setText(ToQt(error.what()));
    }
}

void TMassChangeFrm::ReplaceBtnClick() {
    std::string const from = ui_->ComboFrom->currentText().toStdString();
    std::string const to = ui_->ComboTo->currentText().toStdString();
    if (auto const refusal = MassChangeRefusal(from, to)) {
        // Said, and the form stays for another choice.
        prompts_.message(*refusal);
        return;
    }
    // Greyed at once, so a second click cannot start a second pass over the files.
    ui_->ReplaceBtn->setEnabled(false);
    ui_->CancelBtn->setEnabled(false);
    if (from.empty()) {
        reject();
        return;
    }
    try {
        confirmed_ = PlanMassChange(engine_, from, to);
    } catch (const std::exception& error) {
        prompts_.message(error.what());
        reject();
        return;
    }
    accept();
}

void TMassChangeFrm::UndoBtnClick() {
    MassChangeUndo undo;
    try {
        undo = UndoLastMassChange(engine_.gwide());
    } catch (const std::exception& error) {
        prompts_.message(error.what());
        return;
    }
    switch (undo.outcome) {
    case MassChangeUndo::Outcome::Undone:
        prompts_.message(msg::kMassChangeUndone);
        undone_ = true;
        accept();
        return;
    case MassChangeUndo::Outcome::NothingToUndo:
        prompts_.message(msg::kNoMassChangeToUndo);
        break;
    case MassChangeUndo::Outcome::ChangedSince:
        prompts_.message(msg::MassChangeUndoRefused(undo.changed_file.filename().string()));
        break;
    }
    ui_->UndoBtn->setEnabled(LastMassChangeBackup(engine_.gwide()).has_value());
}

} // namespace postrix::gui
