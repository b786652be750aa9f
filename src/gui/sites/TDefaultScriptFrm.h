// TDefaultScriptFrm: the editor of one of the publisher's three default scripts (FTP, e-mail New, e-mail
// Update), which the Site Builder's "Default Script" buttons copy into a site.
#pragma once

#include "core/ports/Prompts.h"
#include "core/sites/EngineBuilder.h"

#include <QDialog>
#include <QString>

#include <filesystem>
#include <memory>
#include <string>

namespace Ui {
class TDefaultScriptFrm;
}

namespace postrix::gui {

class TDefaultScriptFrm : public QDialog {
    Q_OBJECT

public:
    // kind: 0 FTP, 1 e-mail New, 2 e-mail Update. The script is read from its file in the data folder;
    // a missing file is reported once the editor is on screen, and the editor starts empty.
    TDefaultScriptFrm(const TEngBuild& engine, Prompts& prompts, int kind, QWidget* parent = nullptr);
    ~TDefaultScriptFrm() override;

    // Escape and the close box: edits are not dropped without a question (Yes saves first, Cancel stays).
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ReportMissingFile();
    void SaveBtnClick();
    bool Save();

    const std::unique_ptr<Ui::TDefaultScriptFrm> ui_;
    Prompts& prompts_;
    std::filesystem::path file_;
    int kind_;
    QString loaded_;      // the memo's text as loaded, to tell whether the user edited it
    std::string problem_; // why the file could not be loaded; empty when it was
    bool shown_ = false;
};

} // namespace postrix::gui
