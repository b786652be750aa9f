// TMassChangeFrm: asks which text to replace by which variable in every stored script, shows which scripts
// that would change before anything is written, and undoes the last change.
#pragma once

#include "core/ports/Prompts.h"
#include "core/scripts/MassChange.h"

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class TMassChangeFrm;
}

namespace postrix::gui {

class TMassChangeFrm : public QDialog {
    Q_OBJECT

public:
    TMassChangeFrm(const TEngBuild& engine, Prompts& prompts, QWidget* parent = nullptr);
    ~TMassChangeFrm() override;

    // The change "Replace" confirmed, as planned when it was clicked; nothing after "Cancel", the close box,
    // an empty From, or an undo.
    const std::optional<MassChangePlan>& Confirmed() const { return confirmed_; }
    // Whether "Undo Last Mass Change" put scripts back before the form closed.
    bool Undone() const { return undone_; }

private:
    void ShowPlan();
    void ReplaceBtnClick();
    void UndoBtnClick();

    const std::unique_ptr<Ui::TMassChangeFrm> ui_;
    const TEngBuild& engine_;
    Prompts& prompts_;
    std::optional<MassChangePlan> confirmed_;
    bool undone_ = false;
};

} // namespace postrix::gui
