#include "gui/scripts/TScriptCheckFrm.h"

#include "ui_TScriptCheckFrm.h"

#include "core/scripts/ScriptCheck.h"
#include "core/workspace/LineFile.h"
#include "gui/sites/MemoText.h"

namespace postrix::gui {

TScriptCheckFrm::TScriptCheckFrm(const QString& shown, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TScriptCheckFrm>()) {
    ui_->setupUi(this);
    ShowAsStoredLines(*ui_->ScriptMemo);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    ui_->ScriptMemo->setPlainText(shown);
    connect(ui_->Button1, &QPushButton::clicked, this, &QDialog::accept);
}

TScriptCheckFrm::~TScriptCheckFrm() = default;

void TestScript(const ExpansionInputs& inputs, std::string_view script, QWidget* parent) {
    Expanded const expanded = ExpandText(inputs, script, ExpansionMode::Test);
    std::string const shown = expanded.ok ? expanded.text : ScriptErrorText(expanded.error);
    TScriptCheckFrm dialog(MemoText(SplitLines(shown)), parent);
    dialog.exec();
}

} // namespace postrix::gui
