#include "gui/app/TAboutBox.h"
#include "gui/app/Resources.h"

#include "ui_TAboutBox.h"

#include "core/app/ProductVersion.h"
#include "core/app/Publisher.h"
#include "core/ports/Shell.h"

#include <QFontMetrics>
#include <QPixmap>

namespace postrix::gui {

TAboutBox::TAboutBox(postrix::Shell& shell, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui_(std::make_unique<Ui::TAboutBox>()), shell_(shell) {
    ui_->setupUi(this);
    // The pictures are compiled into the static GUI library, whose resource object the linker would
    // otherwise leave out; registering twice is harmless.
    InitResources();
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    ui_->Version->setText(
        QStringLiteral("Version ") +
        QString::fromUtf8(kProductVersion.data(), static_cast<qsizetype>(kProductVersion.size())));

    QPixmap const picture = Picture(QStringLiteral(":/images/about.png"), devicePixelRatioF());
    QSizeF const shown = picture.deviceIndependentSize();
    ui_->ProgramIcon->setPixmap(shown.width() > 100 || shown.height() > 100
                                    ? picture.scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                    : picture);

    connect(ui_->QuillmarkWebBtn, &QPushButton::clicked, this, &TAboutBox::QuillmarkWebBtnClick);
    connect(ui_->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->DBtn, &QPushButton::clicked, this, &TAboutBox::DBtnClick);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::ShowWorkspace(const std::filesystem::path& workspace) {
    // A path has no spaces to wrap at: a long one is shortened in the middle, where its folders are least
    // telling, and the whole path stays in the tip and can be selected and copied.
    QString const path = QString::fromStdString(workspace.string());
    QLabel* const label = ui_->WorkspacePath;
    label->setText(label->fontMetrics().elidedText(path, Qt::ElideMiddle, label->minimumWidth()));
    label->setToolTip(path);
}

void TAboutBox::QuillmarkWebBtnClick() {
    // The box stays open: the user may still want to read it or go on to the checker.
    shell_.OpenUrl(postrix::kPublisherHomePage);
}

void TAboutBox::DBtnClick() {
    engine_checker_requested_ = true;
    accept();
}

} // namespace postrix::gui
