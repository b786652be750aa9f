#include "gui/sites/TDefaultScriptFrm.h"

#include "QtText.h"
#include "ui_TDefaultScriptFrm.h"

#include "core/ports/Messages.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/LineFile.h"
#include "gui/sites/MemoText.h"

#include <QTimer>

namespace postrix::gui {

TDefaultScriptFrm::TDefaultScriptFrm(const TEngBuild& engine, Prompts& prompts, int kind, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TDefaultScriptFrm>()), prompts_(prompts),
      file_(engine.DefaultScriptFile(kind)), kind_(kind) {
    ui_->setupUi(this);
    ShowAsStoredLines(*ui_->DefaultScriptMemo);
    ui_->HeadLbl->setText(ToQt(msg::kDefaultScriptHeadings.at(static_cast<std::size_t>(kind))));

    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) {
        problem_ = file_.string();
    } else {
        try {
            ui_->DefaultScriptMemo->setPlainText(MemoText(LoadLineList(file_)));
        } catch (const ReadError& error) {
            problem_ = error.what();
        }
    }

    loaded_ = EditorText(*ui_->DefaultScriptMemo);

    connect(ui_->SaveBtn, &QPushButton::clicked, this, &TDefaultScriptFrm::SaveBtnClick);
}

TDefaultScriptFrm::~TDefaultScriptFrm() = default;

void TDefaultScriptFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shown_ && !problem_.empty()) {
        // After the editor is on screen, so the message stands over the (empty) editor it is about.
        QTimer::singleShot(0, this, &TDefaultScriptFrm::ReportMissingFile);
    }
    shown_ = true;
}

void TDefaultScriptFrm::ReportMissingFile() {
    prompts_.showErrorForm(msg::kDefaultScriptNotFound, problem_);
}

void TDefaultScriptFrm::SaveBtnClick() {
    if (Save()) {
        accept();
    }
}

bool TDefaultScriptFrm::Save() {
    try {
        SaveLineList(file_, MemoLines(*ui_->DefaultScriptMemo));
    } catch (const WriteError& error) {
        // The editor stays open with the text, so the save can be tried again.
        prompts_.message(error.what());
        return false;
    }
    return true;
}

void TDefaultScriptFrm::reject() {
    if (EditorText(*ui_->DefaultScriptMemo) != loaded_) {
        std::string_view const heading = msg::kDefaultScriptHeadings.at(static_cast<std::size_t>(kind_));
        switch (prompts_.ask(msg::WouldYouLikeToSave(heading), Buttons::YesNoCancel)) {
        case Answer::Yes:
            if (!Save()) {
                return;
            }
            break;
        case Answer::No:
            break;
        case Answer::Cancel:
            return;
        }
    }
    QDialog::reject();
}

} // namespace postrix::gui
