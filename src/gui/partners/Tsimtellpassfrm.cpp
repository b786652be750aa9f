#include "gui/partners/Tsimtellpassfrm.h"

#include "QtText.h"
#include "ui_Tsimtellpassfrm.h"

#include "core/app/Endpoints.h"
#include "core/app/Session.h"
#include "core/net/CurlMailClient.h"
#include "core/partners/SimtelMessages.h"
#include "core/partners/SimtelRequest.h"
#include "core/ports/Prompts.h"
#include "core/submit/MailChannel.h"
#include "core/workspace/FileErrors.h"
#include "gui/app/BusyCursor.h"

#include <QEventLoop>
#include <QMouseEvent>
#include <QThread>

#include <algorithm>

namespace postrix::gui {
namespace {

int NameWarnings(const QString& text) {
    return static_cast<int>(text.count(QLatin1Char('.')) + text.count(QLatin1Char('(')));
}

template <typename E> E Ticked(const std::vector<QCheckBox*>& group, E fallback) {
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (group[i]->isChecked()) {
            return static_cast<E>(i);
        }
    }
    return fallback;
}

} // namespace

Tsimtellpassfrm::Tsimtellpassfrm(postrix::Session& session, postrix::Prompts& prompts,
                                 MailClientFactory mail_client, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::Tsimtellpassfrm>()), session_(session), prompts_(prompts),
      mail_client_(std::move(mail_client)) {
    ui_->setupUi(this);
    // In the order of SimtelPlatform and SimtelStatus.
    uploaded_ = {ui_->SimUpYes, ui_->SimUpNo};
    platforms_ = {ui_->win95, ui_->win31, ui_->msdos, ui_->winnt};
    statuses_ = {ui_->share, ui_->free, ui_->demo, ui_->pd};

    ui_->Edit3->setText(ToQt(session_.settings.SMTP));
    ui_->Edit2->setText(ToQt(session_.settings.EMAIL));
    ui_->Edit1->setText(ToQt(session_.settings.NAME));
    name_warnings_ = NameWarnings(ui_->Edit1->text());

    for (auto* group : {&uploaded_, &statuses_}) {
        for (QCheckBox* box : *group) {
            connect(box, &QCheckBox::clicked, this, [this, box, group] { Pick(box, *group); });
        }
    }
    for (QCheckBox* box : platforms_) {
        connect(box, &QCheckBox::clicked, this, [this, box] { PlatformClick(box); });
    }
    ui_->SimUpLbl->installEventFilter(this);
    connect(ui_->Edit1, &QLineEdit::textEdited, this, &Tsimtellpassfrm::Edit1Edited);
    connect(ui_->okbox, &QCheckBox::toggled, this, &Tsimtellpassfrm::okboxClick);
    connect(ui_->Button1, &QPushButton::clicked, this, &Tsimtellpassfrm::Button1Click);
    connect(ui_->Button2, &QPushButton::clicked, this, &Tsimtellpassfrm::Button2Click);

    ui_->PasswordPanel->setVisible(ui_->okbox->isChecked());
    FitHeight();
}

Tsimtellpassfrm::~Tsimtellpassfrm() = default;

void Tsimtellpassfrm::FitHeight() {
    layout()->activate();
    int const wanted = ui_->okbox->isChecked() ? kTallHeight : kShortHeight;
    // Larger fonts need more room than the starting height: the form then takes what its layout needs.
    resize(width(), std::max(wanted, minimumSize().height()));
}

void Tsimtellpassfrm::okboxClick() {
    ui_->PasswordPanel->setVisible(ui_->okbox->isChecked());
    FitHeight();
}

void Tsimtellpassfrm::Edit1Edited(const QString& text) {
    int const warnings = NameWarnings(text);
    bool const added = warnings > name_warnings_;
    name_warnings_ = warnings;
    if (added) {
        prompts_.message(postrix::msg::kSimtelInvalidNameChar);
    }
}

bool Tsimtellpassfrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->SimUpLbl && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Pick(ui_->SimUpNo, uploaded_);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tsimtellpassfrm::Pick(QCheckBox* picked, const std::vector<QCheckBox*>& group) {
    for (QCheckBox* box : group) {
        box->setChecked(box == picked);
    }
}

void Tsimtellpassfrm::PlatformClick(QCheckBox* picked) {
    Pick(picked, platforms_);
    if (picked == ui_->msdos || picked == ui_->winnt) {
        prompts_.message(picked == ui_->msdos ? postrix::msg::kSimtelNoMsDos : postrix::msg::kSimtelNoWinNt);
        Pick(ui_->win95, platforms_);
    }
}

postrix::SimtelRequest Tsimtellpassfrm::Request() const {
    postrix::SimtelRequest request;
    request.name = FromQt(ui_->Edit1->text());
    request.email = FromQt(ui_->Edit2->text());
    request.smtp = FromQt(ui_->Edit3->text());
    request.homepage = FromQt(ui_->Edit6->text());
    request.app_name = FromQt(ui_->Edit5->text());
    request.description = FromQt(ui_->Memo1->toPlainText());
    request.uploaded_before = ui_->SimUpYes->isChecked();
    request.platform = Ticked(platforms_, postrix::SimtelPlatform::Win95);
    request.status = Ticked(statuses_, postrix::SimtelStatus::Shareware);
    request.author = ui_->authorcheck->isChecked();
    return request;
}

postrix::MailResult Tsimtellpassfrm::Send(const postrix::MailMessage& mail) {
    postrix::MailResult result;
    std::unique_ptr<postrix::MailClient> client =
        mail_client_ ? mail_client_() : std::make_unique<postrix::CurlMailClient>();
    BusyCursor busy;
    sending_ = true;
    setEnabled(false);
    QEventLoop wait;
    QThread* const thread = QThread::create([&] { result = client->Send(mail); });
    connect(thread, &QThread::finished, &wait, &QEventLoop::quit);
    thread->start();
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    delete thread;
    setEnabled(true);
    sending_ = false;
    return result;
}

void Tsimtellpassfrm::Button1Click() {
    postrix::SimtelRequest request = Request();
    if (auto const refusal = postrix::CheckSimtelRequest(request)) {
        prompts_.message(*refusal);
        return;
    }
    // The memo shows what goes out: the description as wrapped for the mail.
    QString wrapped = ToQt(postrix::WrappedDescription(request.description));
    wrapped.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (wrapped.endsWith(QLatin1Char('\n'))) {
        wrapped.chop(1);
    }
    ui_->Memo1->setPlainText(wrapped);

    postrix::MailMessage mail =
        postrix::SimtelRequestMail(request, postrix::ReadEndpoints(session_.gwide().RootDir()));
    // A server that stops answering must not hold the form for good.
    mail.stall_seconds = std::max(1, session_.settings.HTTPTimeOut);
    // The user's own server gets its security and log-on, as submissions do; those never go to another.
    if (mail.server == session_.settings.SMTP) {
        if (std::string const unusable = postrix::SmtpTransportFrom(session_.settings, mail.transport);
            !unusable.empty()) {
            prompts_.message(unusable);
            return;
        }
    }
    postrix::MailResult const result = Send(mail);
    if (!result.ok) {
        prompts_.message(result.error);
        return;
    }
    prompts_.message(postrix::msg::kSimtelRequestSent);
    try {
        postrix::SimtelRequestSent(session_.selection, session_.settings, session_.settingsStore(), request);
    } catch (const postrix::WriteError& e) {
        // The request went: the form's work is done even when the settings could not be kept.
        prompts_.message(e.what());
    }
    accept();
}

void Tsimtellpassfrm::Button2Click() {
    try {
        postrix::AcceptSimtelPassword(session_.selection, session_.SimtelPassword, session_.gwide(),
                                      FromQt(ui_->Edit4->text()));
    } catch (const postrix::WriteError& e) {
        prompts_.message(e.what());
        return;
    }
    accept();
}

void Tsimtellpassfrm::reject() {
    if (sending_) {
        return;
    }
    if (ui_->Edit4->text().isEmpty()) {
        postrix::UnmarkSimtelRows(session_.selection);
    }
    QDialog::reject();
}

} // namespace postrix::gui
