// The PAD import's summary: what the file filled, mapped, could not fit or had no place for, and what was
// mended in it. Before an update it asks ("Update" / "Cancel"); after a new import it only shows ("Close").
#pragma once

#include "core/catalogue/PadCatalogue.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <string>

namespace Ui {
class TPadImportFrm;
}

namespace postrix::gui {

class TPadImportFrm : public QDialog {
    Q_OBJECT

public:
    enum class Mode { ConfirmUpdate, Done };
    TPadImportFrm(const PadImportPlan& plan, const QString& file, Mode mode, QWidget* parent = nullptr);
    ~TPadImportFrm() override;

    // The user-facing name of a record field ("shortdesc" -> "Short Description").
    static QString FieldLabel(const std::string& record_field);

private:
    const std::unique_ptr<Ui::TPadImportFrm> ui_;
};

} // namespace postrix::gui
