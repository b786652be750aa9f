// The fields a PAD export would write against the PAD rules: "Export Anyway" writes the file regardless.
#pragma once

#include "core/catalogue/PadCatalogue.h"

#include <QDialog>

#include <memory>
#include <vector>

namespace Ui {
class TPadCheckFrm;
}

namespace postrix::gui {

class TPadCheckFrm : public QDialog {
    Q_OBJECT

public:
    TPadCheckFrm(const std::vector<PadViolation>& violations, QWidget* parent = nullptr);
    ~TPadCheckFrm() override;

private:
    const std::unique_ptr<Ui::TPadCheckFrm> ui_;
};

} // namespace postrix::gui
