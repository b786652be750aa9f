#include "gui/partners/TBHSNewAccountFrm.h"

#include "QtText.h"
#include "ui_TBHSNewAccountFrm.h"

#include <QPushButton>

namespace postrix::gui {
TBHSNewAccountFrm::TBHSNewAccountFrm(Session& session, Prompts& prompts, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TBHSNewAccountFrm>()), prompts_(prompts),
      endpoints_(ReadEndpoints(session.gwide().RootDir())) {
    ui_->setupUi(this);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    ui_->StatPanel->hide();
    // In the order of bhs::Field.
    edits_ = {ui_->CompanyNameEdit,  ui_->Address1Edit, ui_->Address2Edit, ui_->CityEdit,
              ui_->StateCountryEdit, ui_->ZipCodeEdit,  ui_->PhoneEdit,    ui_->EmailEdit,
              ui_->FTPEdit,          ui_->WebEdit};
    bhs::AccountForm const prefill =
        bhs::PrefillForm(session.catalogue.companyName(), session.catalogue.company());
    for (std::size_t i = 0; i < bhs::kFieldCount; ++i) {
        edits_[i]->setMaxLength(static_cast<int>(bhs::kFields[i].max_length));
        edits_[i]->setText(ToQt(prefill[i]));
    }
    connect(ui_->RequestAccountBtn, &QPushButton::clicked, this, &TBHSNewAccountFrm::RequestAccountBtnClick);
    connect(ui_->CancelBtn, &QPushButton::clicked, this, &TBHSNewAccountFrm::reject);
}

TBHSNewAccountFrm::~TBHSNewAccountFrm() {
    abort_ = true;
}

void TBHSNewAccountFrm::reject() {
    abort_ = true;
    QDialog::reject();
}

bhs::AccountForm TBHSNewAccountFrm::FormFromEdits() const {
    bhs::AccountForm form;
    for (std::size_t i = 0; i < bhs::kFieldCount; ++i) {
        form[i] = edits_[i]->text().toStdString();
    }
    return form;
}

void TBHSNewAccountFrm::RequestAccountBtnClick() {
    bhs::AccountForm form = FormFromEdits();
    if (!bhs::HasRequiredFields(form)) {
        prompts_.showErrorForm("", bhs::kFillAllFields);
        return;
    }
    if (prompts_.ask(bhs::kConnectedQuestion, Buttons::YesNo) != Answer::Yes) {
        return;
    }
    ui_->StatPanel->show();
    ui_->RequestAccountBtn->setEnabled(false);
    number_.clear();
    bhs::FillDefaults(form);
    for (std::size_t i = 0; i < bhs::kFieldCount; ++i) {
        edits_[i]->setText(ToQt(form[i]));
    }
    body_ = bhs::NewAccountBody(form);
    abort_ = false;
    bhs::Progress progress{[this](std::string_view text) {
                               request_.Post([this, text = ToQt(text)] { ui_->Statlbl->setText(text); });
                           },
                           [this] { return abort_.load(); }};
    request_.Start(
        [this, progress] { reply_ = bhs::RequestNewAccount(client_, endpoints_, body_, progress); },
        [this] { Finished(); });
}

void TBHSNewAccountFrm::Finished() {
    ui_->RequestAccountBtn->setEnabled(true);
    if (abort_) {
        return; // the dialog was cancelled meanwhile and has closed
    }
    if (!reply_.ok) {
        prompts_.showErrorForm("", bhs::kCouldNotConnect);
        reject();
        return;
    }
    number_ = bhs::ParseNewAccountNumber(reply_.body);
    accept();
}

} // namespace postrix::gui
