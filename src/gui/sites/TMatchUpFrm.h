// TMatchUpFrm: the Field Translations dialog, which edits what one site calls each pick-list value.
#pragma once

#include "core/sites/SiteDefinition.h"

#include <QDialog>

#include <array>
#include <memory>
#include <string>

class QLineEdit;

namespace Ui {
class TMatchUpFrm;
}

namespace postrix::gui {

class TMatchUpFrm : public QDialog {
    Q_OBJECT

public:
    using Translations = std::array<std::string, kTranslations>;

    // The edits start from translations when the three Windows 95/NT ones are all filled in (a site that
    // lacks one of them never had its translations set up), else from the untranslated texts. However the
    // dialog closes, the edits' texts become the translations.
    explicit TMatchUpFrm(Translations& translations, QWidget* parent = nullptr);
    ~TMatchUpFrm() override;

    void done(int result) override;

private:
    const std::unique_ptr<Ui::TMatchUpFrm> ui_;
    Translations& translations_;
    std::array<QLineEdit*, kTranslations> edits_{};
};

} // namespace postrix::gui
