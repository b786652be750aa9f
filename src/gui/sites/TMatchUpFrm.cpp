#include "gui/sites/TMatchUpFrm.h"

#include "QtText.h"
#include "ui_TMatchUpFrm.h"

#include "core/catalogue/AppRecord.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <algorithm>
#include <span>

namespace postrix::gui {
namespace {

// The pick-list values the translations stand for, in the translations' order: each row is labelled
// with the name the application's pick list shows.
std::array<std::string_view, kTranslations> RowLabels() {
    std::array<std::string_view, kTranslations> labels{};
    auto out = labels.begin();
    for (auto const& list :
         {std::span<const std::string_view>(kPlatforms), std::span<const std::string_view>(kDistStatuses),
          std::span<const std::string_view>(kStatuses), std::span<const std::string_view>(kInstallers)}) {
        out = std::copy(list.begin(), list.end(), out);
    }
    return labels;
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
    auto const labels = RowLabels();
    for (std::size_t i = 0; i < kTranslations; ++i) {
        if (auto* label = qobject_cast<QLabel*>(ui_->TranslationsForm->labelForField(edits_[i]))) {
            label->setText(ToQt(labels[i]));
        }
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

TMatchUpFrm::~TMatchUpFrm() = default;

void TMatchUpFrm::done(int result) {
    // Ok, the close box and Escape all end here: each keeps what the edits hold.
    for (std::size_t i = 0; i < kTranslations; ++i) {
        translations_[i] = edits_[i]->text().toStdString();
    }
    QDialog::done(result);
}

} // namespace postrix::gui
