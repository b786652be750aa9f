#include "gui/sites/TContributeFrm.h"

#include "ui_TContributeFrm.h"

#include "gui/app/BusyCursor.h"

#include <QPushButton>

namespace postrix::gui {

TContributeFrm::TContributeFrm(Session& session, Prompts& prompts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui_(std::make_unique<Ui::TContributeFrm>()), session_(session), prompts_(prompts),
      endpoints_(ReadEndpoints(session.gwide().RootDir())), site_(session.siteBuilder.site().name) {
    ui_->setupUi(this);
    // Before anything is sent the user sees which files go, and that the log-on typed for the site stays.
    std::string const notice = ContributionNotice(session.engine, site_);
    ui_->Label3->setText(QString::fromUtf8(notice.data(), static_cast<qsizetype>(notice.size())));
    ui_->Panel1->hide();
    connect(ui_->SubmitBtn, &QPushButton::clicked, this, &TContributeFrm::SubmitBtnClick);
    connect(ui_->CancelBtn, &QPushButton::clicked, this, &TContributeFrm::reject);
}

TContributeFrm::~TContributeFrm() = default;

void TContributeFrm::reject() {
    if (!sending_.Running()) {
        QDialog::reject();
    }
}

void TContributeFrm::SubmitBtnClick() {
    company_ = session_.catalogue.company();
    if (!HasContributionContact(company_)) {
        prompts_.beep();
        prompts_.message(ContributionMessage({ContributionOutcome::NoContact, {}, {}}));
        QDialog::reject();
        return;
    }
    busy_ = std::make_unique<BusyCursor>();
    ui_->CancelBtn->setEnabled(false);
    ui_->SubmitBtn->setEnabled(false);
    ui_->Label1->hide();
    ui_->Label2->hide();
    ui_->Label3->hide();
    ui_->Panel1->show();
    // The workspace's folders never change while the program runs, so the sending thread may find the
    // site's files through the session's library.
    sending_.Start([this] { result_ = Contribute(session_.engine, site_, company_, endpoints_, client_); },
                   [this] { Finished(); });
}

void TContributeFrm::Finished() {
    busy_.reset();
    prompts_.beep();
    prompts_.message(ContributionMessage(result_));
    done(result_.outcome == ContributionOutcome::Sent ? QDialog::Accepted : QDialog::Rejected);
}

} // namespace postrix::gui
