// TScriptCheckFrm: what one of the current site's scripts expands to, or why it does not, as the Site
// Builder's "Test Script" buttons show it.
#pragma once

#include "core/scripts/Expansion.h"

#include <QDialog>

#include <memory>
#include <string_view>

namespace Ui {
class TScriptCheckFrm;
}

namespace postrix::gui {

class TScriptCheckFrm : public QDialog {
    Q_OBJECT

public:
    // shown: the text the memo holds, line breaks included.
    explicit TScriptCheckFrm(const QString& shown, QWidget* parent = nullptr);
    ~TScriptCheckFrm() override;

private:
    const std::unique_ptr<Ui::TScriptCheckFrm> ui_;
};

// Expands script (the editor's text, CR LF after every line) in Test mode and shows the outcome modally:
// the expanded text, or "Script Error! -> [...]" when the expansion failed. Never fails otherwise.
void TestScript(const ExpansionInputs& inputs, std::string_view script, QWidget* parent);

} // namespace postrix::gui
