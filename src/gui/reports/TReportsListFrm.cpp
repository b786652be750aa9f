#include "gui/reports/TReportsListFrm.h"

#include "QtText.h"
#include "core/ports/Messages.h"

#include "ui_TReportsListFrm.h"

#include <QListWidget>
#include <QPushButton>

namespace postrix::gui {
TReportsListFrm::TReportsListFrm(const std::filesystem::path& reports_dir, Prompts& prompts, Shell& shell,
                                 QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TReportsListFrm>()), folders_(reports_dir), prompts_(prompts),
      shell_(shell) {
    ui_->setupUi(this);
    ui_->UpBtn->setEnabled(false);
    connect(ui_->GoBtn, &QPushButton::clicked, this, &TReportsListFrm::GoBtnClick);
    connect(ui_->UpBtn, &QPushButton::clicked, this, &TReportsListFrm::UpBtnClick);
    connect(ui_->DeleteBtn, &QPushButton::clicked, this, &TReportsListFrm::DeleteBtnClick);
    connect(ui_->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->RepListBox, &QListWidget::itemDoubleClicked, this, &TReportsListFrm::GoBtnClick);
    ListApplications();
}

TReportsListFrm::~TReportsListFrm() = default;

void TReportsListFrm::ViewReports(const std::filesystem::path& reports_dir, Prompts& prompts, Shell& shell,
                                  QWidget* parent) {
    TReportsListFrm dialog(reports_dir, prompts, shell, parent);
    if (dialog.IsEmpty()) {
        prompts.beep();
        prompts.message(msg::kNoReports);
        return;
    }
    dialog.exec();
}

void TReportsListFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    SelectFirst();
}

void TReportsListFrm::ListApplications() {
    run_level_ = false;
    ui_->LevelLbl->setText(tr("Applications:"));
    ShowNames(folders_.Applications());
}

void TReportsListFrm::ShowNames(const std::vector<std::string>& names) {
    empty_ = names.empty();
    ui_->RepListBox->clear();
    for (const auto& name : names) {
        ui_->RepListBox->addItem(ToQt(name));
    }
    SelectFirst();
}

void TReportsListFrm::SelectFirst() {
    if (ui_->RepListBox->count() > 0) {
        ui_->RepListBox->setCurrentRow(0);
    }
}

std::string TReportsListFrm::Selected() const {
    QListWidgetItem const* item = ui_->RepListBox->currentItem();
    return item != nullptr && item->isSelected() ? item->text().toStdString() : std::string();
}

void TReportsListFrm::GoBtnClick() {
    std::string const selected = Selected();
    if (selected.empty()) {
        return;
    }
    ui_->UpBtn->setEnabled(true);
    if (run_level_) {
        shell_.OpenUrl(folders_.MainReportUrl(application_, selected));
        accept();
        return;
    }
    application_ = selected;
    auto const runs = folders_.Runs(application_);
    if (runs.empty()) {
        prompts_.beep();
        prompts_.message(msg::kNoReports);
        ListApplications();
        return;
    }
    run_level_ = true;
    ui_->LevelLbl->setText(tr("Runs of %1:").arg(ToQt(application_)));
    ShowNames(runs);
}

void TReportsListFrm::UpBtnClick() {
    ui_->UpBtn->setEnabled(false);
    ListApplications();
}

void TReportsListFrm::DeleteBtnClick() {
    std::string const selected = Selected();
    if (selected.empty()) {
        return;
    }
    if (run_level_) {
        DeleteRun(selected);
    } else {
        DeleteApplication(selected);
    }
}

void TReportsListFrm::DeleteRun(const std::string& run) {
    if (prompts_.ask(msg::kDeleteReport, Buttons::YesNo) != Answer::Yes) {
        return;
    }
    folders_.DeleteRun(application_, run);
    auto const runs = folders_.Runs(application_);
    if (runs.empty()) {
        UpBtnClick();
        return;
    }
    ShowNames(runs);
}

void TReportsListFrm::DeleteApplication(const std::string& application) {
    if (prompts_.ask(msg::kDeleteAppReports, Buttons::YesNo) != Answer::Yes) {
        return;
    }
    folders_.DeleteApplication(application);
    ListApplications();
    if (empty_) {
        reject();
    }
}

} // namespace postrix::gui
