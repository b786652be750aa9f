#include "gui/workspace/TSettingsForm.h"

#include "QtText.h"
#include "ui_TSettingsForm.h"

#include "core/app/Publisher.h"
#include "core/ports/Messages.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/Settings.h"
#include "gui/app/Hints.h"

#include <QFileDialog>
#include <QMessageBox>

#include <array>

namespace postrix::gui {

namespace {

// The "SMTPSECURITY" values in the order of the Mail Security choices.
constexpr std::array<const char*, 3> kSecurityValues{"none", "starttls", "tls"};

int SecurityIndex(const std::string& value) {
    QString const lower = ToQt(value).toLower();
    for (std::size_t i = 0; i < kSecurityValues.size(); ++i) {
        if (lower == kSecurityValues[i] || (i == 0 && lower.isEmpty())) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

TSettingsForm::TSettingsForm(const postrix::SettingsStore& store, postrix::Settings& settings,
                             QWidget* parent, std::string_view reason)
    : QDialog(parent), ui_(std::make_unique<Ui::TSettingsForm>()), store_(store), settings_(settings) {
    ui_->setupUi(this);
    ui_->ReasonLbl->setText(ToQt(reason));
    ui_->ReasonLbl->setVisible(!reason.empty());
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // The Settings fields share their help page with the Sites page; F1 looks this up from the focus.
    setProperty("helpContext", static_cast<int>(postrix::kHelpSites));

    // The limits are the core's, so the dialog never offers a value a load would change.
    ui_->ParallelSitesSpin->setRange(1, postrix::kMaxParallelSites);
    ui_->HostGapSpin->setRange(0, postrix::kMaxHostGapMs);
    ui_->UpdateLimitSpin->setRange(1, postrix::kMaxUpdateLimitMB);
    connect(ui_->ParallelSitesSpin, &QSpinBox::valueChanged, this, &TSettingsForm::ParallelSitesSpinChange);

    store_.ReadDialogSettings(settings_);
    FillControls();
    if (!reason.empty()) {
        // The user was sent here for the mail settings: the first one missing takes the typing.
        for (QLineEdit* edit : {ui_->smtpedit, ui_->emailedit, ui_->nameedit}) {
            if (edit->text().isEmpty()) {
                edit->setFocus();
                break;
            }
        }
    }

    connect(ui_->OkBtn, &QPushButton::clicked, this, &TSettingsForm::OkBtnClick);
    connect(ui_->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->CaFileBtn, &QToolButton::clicked, this, &TSettingsForm::CaFileBtnClick);
}

TSettingsForm::~TSettingsForm() = default;

void TSettingsForm::FillControls() {
    ui_->HTTPproxyServerEdit->setText(ToQt(settings_.PROXY));
    ui_->HTTPproxyUserNameEdit->setText(ToQt(settings_.PROXYUSERNAME));
    ui_->HTTPproxyPasswordEdit->setText(ToQt(settings_.PROXYPASSWORD));
    ui_->portedit->setText(ToQt(settings_.PORT));
    ui_->MaxRetrySpin->setValue(settings_.FTPRetries);
    ui_->PassiveChk->setChecked(settings_.FTPPassiveMode);
    ui_->HTTPTimeOutSpin->setValue(settings_.HTTPTimeOut);
    ui_->ShowHintsChk->setChecked(settings_.ShowHints);
    ui_->ResetToNOChk->setChecked(settings_.ResetToNoPost);
    ui_->SkipPostedChk->setChecked(settings_.SkipPostedSites);
    ui_->PreflightChk->setChecked(settings_.PreflightCheck);
    ui_->ParallelSitesSpin->setValue(settings_.ParallelSites);
    ui_->HostGapSpin->setValue(settings_.HostGapMs);
    ui_->UpdateLimitSpin->setValue(settings_.UpdateLimitMB);
    ParallelSitesSpinChange(ui_->ParallelSitesSpin->value());
    ui_->smtpedit->setText(ToQt(settings_.SMTP));
    ui_->emailedit->setText(ToQt(settings_.EMAIL));
    ui_->nameedit->setText(ToQt(settings_.NAME));
    int index = SecurityIndex(settings_.SMTPSECURITY);
    if (index < 0) {
        // A value the program does not know stays as the file has it until the user picks another.
        ui_->SmtpSecurityCombo->addItem(ToQt(settings_.SMTPSECURITY));
        index = ui_->SmtpSecurityCombo->count() - 1;
    }
    ui_->SmtpSecurityCombo->setCurrentIndex(index);
    ui_->SmtpUserEdit->setText(ToQt(settings_.SMTPUSER));
    ui_->SmtpPasswordEdit->setText(ToQt(settings_.SMTPPASSWORD));
    ui_->CaFileEdit->setText(ToQt(settings_.CAFILE));
}

void TSettingsForm::CopyControlsToSettings() {
    settings_.PROXY = FromQt(ui_->HTTPproxyServerEdit->text());
    settings_.PROXYUSERNAME = FromQt(ui_->HTTPproxyUserNameEdit->text());
    settings_.PROXYPASSWORD = FromQt(ui_->HTTPproxyPasswordEdit->text());
    settings_.PORT = FromQt(ui_->portedit->text());
    settings_.FTPRetries = ui_->MaxRetrySpin->value();
    settings_.FTPPassiveMode = ui_->PassiveChk->isChecked();
    settings_.HTTPTimeOut = ui_->HTTPTimeOutSpin->value();
    settings_.ShowHints = ui_->ShowHintsChk->isChecked();
    settings_.ResetToNoPost = ui_->ResetToNOChk->isChecked();
    settings_.SkipPostedSites = ui_->SkipPostedChk->isChecked();
    settings_.PreflightCheck = ui_->PreflightChk->isChecked();
    settings_.ParallelSites = ui_->ParallelSitesSpin->value();
    settings_.HostGapMs = ui_->HostGapSpin->value();
    settings_.UpdateLimitMB = ui_->UpdateLimitSpin->value();
    settings_.SMTP = FromQt(ui_->smtpedit->text());
    settings_.EMAIL = FromQt(ui_->emailedit->text());
    settings_.NAME = FromQt(ui_->nameedit->text());
    int const index = ui_->SmtpSecurityCombo->currentIndex();
    settings_.SMTPSECURITY = index >= 0 && index < static_cast<int>(kSecurityValues.size())
                                 ? kSecurityValues[static_cast<std::size_t>(index)]
                                 : FromQt(ui_->SmtpSecurityCombo->currentText());
    settings_.SMTPUSER = FromQt(ui_->SmtpUserEdit->text());
    settings_.SMTPPASSWORD = FromQt(ui_->SmtpPasswordEdit->text());
    settings_.CAFILE = FromQt(ui_->CaFileEdit->text());
}

void TSettingsForm::ParallelSitesSpinChange(int sites) {
    // One site at a time never opens two connections at once: the gap has nothing to space out.
    bool const parallel = sites > 1;
    ui_->HostGapSpin->setEnabled(parallel);
    ui_->HostGapLbl->setEnabled(parallel);
}

bool TSettingsForm::PortAccepted() {
    auto const port = postrix::ParseProxyPort(FromQt(ui_->portedit->text()));
    if (!port) {
        QMessageBox::warning(this, QString::fromUtf8(postrix::msg::kProgramTitle),
                             QString::fromUtf8(postrix::msg::kBadProxyPort));
        ui_->portedit->setFocus();
        ui_->portedit->selectAll();
        return false;
    }
    // Stored as the plain number, whatever blanks or leading zeros were typed around it.
    ui_->portedit->setText(QString::number(*port));
    return true;
}

bool TSettingsForm::SecurityAccepted() {
    if (ui_->SmtpUserEdit->text().isEmpty() || ui_->SmtpSecurityCombo->currentIndex() != 0) {
        return true;
    }
    QMessageBox::warning(this, QString::fromUtf8(postrix::msg::kProgramTitle),
                         QString::fromUtf8(postrix::msg::kSmtpLogonNeedsTls));
    ui_->SmtpSecurityCombo->setFocus();
    return false;
}

void TSettingsForm::CaFileBtnClick() {
    QString const file = QFileDialog::getOpenFileName(this, tr("Extra CA File"), ui_->CaFileEdit->text(),
                                                      tr("Certificates (*.pem *.crt);;All files (*)"));
    if (!file.isEmpty()) {
        ui_->CaFileEdit->setText(file);
    }
}

void TSettingsForm::OkBtnClick() {
    if (!PortAccepted() || !SecurityAccepted()) {
        return;
    }
    CopyControlsToSettings();
    SetHintsShown(settings_.ShowHints);
    try {
        store_.SaveSettings(settings_);
    } catch (const postrix::WriteError& error) {
        // The program goes on with what did reach the disk; the controls keep the user's values, so
        // Ok can be tried again once the file is writable, and Cancel leaves settings matching the files.
        store_.ReadDialogSettings(settings_);
        SetHintsShown(settings_.ShowHints);
        QMessageBox::warning(this, QString::fromUtf8(postrix::msg::kProgramTitle),
                             QString::fromUtf8(error.what()));
        return;
    }
    accept();
}

} // namespace postrix::gui
