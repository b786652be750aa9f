#include "sites/MatchUpForm.h"

#include "ui_MatchUpForm.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace postrix::gui {
namespace {

QString ToQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Indexes of "MUF_Windows95", "MUF_WindowsNT" and "MUF_Windows95NT" in the stored order.
constexpr std::array<std::size_t, 3> kWindows9xNT = {1, 2, 3};

} // namespace

TMatchUpFrm::TMatchUpFrm(Translations& translations, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TMatchUpFrm>()), translations_(translations) {
    ui_->setupUi(this);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    edits_ = {ui_->Windows31Edit,
              ui_->Windows95Edit,
              ui_->WindowsNTEdit,
              ui_->Windows95NTEdit,
              ui_->AuthorEdit,
              ui_->DistributorEdit,
              ui_->DealerEdit,
              ui_->UserEdit,
              ui_->FeatureLimitDemoEdit,
              ui_->TimeLimitDemoEdit,
              ui_->PublicDomainEdit,
              ui_->FreewareEdit,
              ui_->SharewareEdit,
              ui_->BetaEdit,
              ui_->NoInstallFeatureEdit,
              ui_->InstallFeatureOnlyEdit,
              ui_->UnInstallFeatureOnlyEdit,
              ui_->InstallUninstallEdit};

    bool const set_up = std::all_of(kWindows9xNT.begin(), kWindows9xNT.end(),
                                    [&](std::size_t i) { return !translations_[i].empty(); });
    for (std::size_t i = 0; i < kTranslations; ++i) {
        edits_[i]->setText(
            ToQt(set_up ? std::string_view(translations_[i]) : kTranslationKeys[i].untranslated));
        edits_[i]->setCursorPosition(0);
    }

    connect(ui_->OkBtn, &QPushButton::clicked, this, &QDialog::accept);

    adjustSize();
    if (QScreen const* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Defined here because destroying ui_ needs the complete Ui type, which the header only declares.
TMatchUpFrm::~TMatchUpFrm() = default;

// The copy comes before the base call, so the caller's array is current when exec() returns.
void TMatchUpFrm::done(int result) {
    // Ok, the close box and Escape all end here: each keeps what the edits hold.
    for (std::size_t i = 0; i < kTranslations; ++i) {
        translations_[i] = edits_[i]->text().toStdString();
    }
    QDialog::done(result);
}

} // namespace postrix::gui
