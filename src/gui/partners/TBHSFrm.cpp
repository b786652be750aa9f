#include "gui/partners/TBHSFrm.h"

#include "QtText.h"
#include "ui_TBHSFrm.h"

#include "gui/partners/TBHSNewAccountFrm.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace postrix::gui {
namespace {

enum Column { kCompanyColumn, kNumberColumn };

} // namespace

TBHSFrm::TBHSFrm(Session& session, Prompts& prompts, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TBHSFrm>()), session_(session), prompts_(prompts),
      endpoints_(ReadEndpoints(session.gwide().RootDir())) {
    ui_->setupUi(this);
    ui_->PleaseWaitPanel->hide();
    ui_->UseSelectedBtn->setEnabled(false);
    ui_->AccountList->header()->setSectionResizeMode(kCompanyColumn, QHeaderView::Stretch);
    ui_->AccountList->header()->setSectionResizeMode(kNumberColumn, QHeaderView::ResizeToContents);
    ui_->AccountList->header()->setStretchLastSection(false);
    connect(ui_->BrowseBtn, &QPushButton::clicked, this, &TBHSFrm::BrowseBtnClick);
    connect(ui_->GetNewAccountBtn, &QPushButton::clicked, this, &TBHSFrm::GetNewAccountBtnClick);
    connect(ui_->UseSelectedBtn, &QPushButton::clicked, this, &TBHSFrm::UseSelectedBtnClick);
    connect(ui_->CancelBtn, &QPushButton::clicked, this, &TBHSFrm::reject);
    connect(ui_->AccountList, &QTreeWidget::itemDoubleClicked, this, &TBHSFrm::AccountListDblClick);
}

TBHSFrm::~TBHSFrm() {
    abort_ = true;
}

void TBHSFrm::reject() {
    abort_ = true;
    QDialog::reject();
}

// The list, or while a request runs the wait panel in its place.
void TBHSFrm::ShowList(bool busy) {
    ui_->PleaseWaitPanel->setVisible(busy);
    ui_->AccountList->setVisible(!busy);
    ui_->BrowseBtn->setEnabled(!busy);
    ui_->GetNewAccountBtn->setEnabled(!busy);
}

void TBHSFrm::BrowseBtnClick() {
    if (prompts_.ask(bhs::kConnectedQuestion, Buttons::YesNo) != Answer::Yes) {
        return;
    }
    ShowList(true);
    ui_->Statlbl->setText(ToQt(bhs::kConnecting));
    abort_ = false;
    bhs::Progress progress{[this](std::string_view text) {
                               request_.Post([this, text = ToQt(text)] { ui_->Statlbl->setText(text); });
                           },
                           [this] { return abort_.load(); }};
    request_.Start([this, progress] { reply_ = bhs::FetchAccountList(client_, endpoints_, progress); },
                   [this] { BrowseFinished(); });
}

void TBHSFrm::BrowseFinished() {
    if (abort_) {
        return; // cancelled: the dialog has closed
    }
    ui_->Statlbl->setText(ToQt(bhs::kParsing));
    std::vector<bhs::Account> const accounts =
        reply_.ok ? bhs::ParseAccountList(reply_.body) : std::vector<bhs::Account>{};
    if (accounts.empty()) {
        prompts_.showErrorForm("", bhs::kCouldNotConnect);
        ShowList(false);
        reject();
        return;
    }
    ui_->AccountList->clear();
    for (const bhs::Account& account : accounts) {
        new QTreeWidgetItem(ui_->AccountList, {ToQt(account.company), ToQt(account.number)});
    }
    ui_->AccountList->setCurrentItem(ui_->AccountList->topLevelItem(0));
    ui_->UseSelectedBtn->setEnabled(true);
    ShowList(false);
}

void TBHSFrm::AccountListDblClick(QTreeWidgetItem* item) {
    if (item != nullptr) {
        prompts_.message("Id = " + item->text(kNumberColumn).toStdString());
    }
}

void TBHSFrm::UseSelectedBtnClick() {
    QTreeWidgetItem const* item = ui_->AccountList->currentItem();
    if (item == nullptr) {
        return;
    }
    if (!bhs::ConfirmAccountName(prompts_, item->text(kCompanyColumn).toStdString(),
                                 session_.catalogue.companyName())) {
        return;
    }
    Store(item->text(kNumberColumn).toStdString());
}

void TBHSFrm::GetNewAccountBtnClick() {
    std::string number;
    {
        TBHSNewAccountFrm dialog(session_, prompts_, this);
        dialog.exec();
        number = dialog.AccountNumber();
    }
    if (number.empty()) {
        prompts_.showErrorForm("", bhs::kCouldNotAssign);
        reject();
        return;
    }
    Store(number);
}

void TBHSFrm::Store(const std::string& number) {
    bhs::StoreAccountNumber(session_.prompts(), session_.catalogue, number);
    accept();
}

} // namespace postrix::gui
