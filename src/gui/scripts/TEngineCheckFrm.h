// TEngineCheckFrm: the Engine Checker, which expands every stored script of every site, lists those that
// fail, lets the user edit and save one, and replaces a variable in all of them (Mass Change).
#pragma once

#include "core/ports/Prompts.h"
#include "core/scripts/ScriptCheck.h"
#include "core/sites/SiteLibrary.h"

#include <QDialog>

#include <memory>
#include <vector>

namespace Ui {
class TEngineCheckFrm;
}

namespace postrix::gui {

class TEngineCheckFrm : public QDialog {
    Q_OBJECT

public:
    // Checks the scripts of `library` over `inputs` (the current application, company and site); asks
    // through prompts.
    TEngineCheckFrm(const SiteLibrary& library, ExpansionInputs inputs, Prompts& prompts,
                    QWidget* parent = nullptr);
    ~TEngineCheckFrm() override;

    // "Begin Checking": fills the error list; the first failing script is loaded for editing.
    void CheckAllScripts();
    // The selected entry's file into the editor.
    void LoadSelectedScript();
    // The editor's lines into the loaded file, each ending CR LF.
    void SaveEditedScript();
    // Asks for the pair, replaces it in every script, then checks them all again.
    void MassChange();

    // Only "Exit" closes the checker: Escape and the window manager's close are refused.
    void reject() override;

private:
    void ShowProblems(const std::vector<ScriptProblem>& problems);
    // Steps 1 and 4 of a check: controls greyed and the waiting panel shown, or the other way round.
    void SetChecking(bool checking);

    const std::unique_ptr<Ui::TEngineCheckFrm> ui_;
    const SiteLibrary& library_;
    const ExpansionInputs inputs_;
    Prompts& prompts_;
};

} // namespace postrix::gui
