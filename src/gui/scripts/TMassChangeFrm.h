// TMassChangeFrm: asks which text to replace by which variable in every stored script.
#pragma once

#include <QDialog>

#include <memory>
#include <optional>
#include <string>

namespace Ui {
class TMassChangeFrm;
}

namespace postrix::gui {

struct MassChangePair {
    std::string from; // any typed text
    std::string to;   // always one of the variables, with its percent signs
};

class TMassChangeFrm : public QDialog {
    Q_OBJECT

public:
    explicit TMassChangeFrm(QWidget* parent = nullptr);
    ~TMassChangeFrm() override;

    // The pair "Replace" confirmed; nothing after "Cancel", the close box, or a pair that would change
    // nothing (From empty or equal to To).
    const std::optional<MassChangePair>& Confirmed() const { return confirmed_; }

private:
    void ReplaceBtnClick();

    const std::unique_ptr<Ui::TMassChangeFrm> ui_;
    std::optional<MassChangePair> confirmed_;
};

} // namespace postrix::gui
