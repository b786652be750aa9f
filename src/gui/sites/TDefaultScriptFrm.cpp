#include "gui/sites/TDefaultScriptFrm.h"

#include "ui_TDefaultScriptFrm.h"

#include "core/ports/Messages.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/LineFile.h"
#include "gui/sites/MemoText.h"

#include <QTimer>

#include <array>

namespace postrix::gui {

TDefaultScriptFrm::TDefaultScriptFrm(const SiteLibrary& library, Prompts& prompts, int kind, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TDefaultScriptFrm>()), prompts_(prompts),
      file_(library.DefaultScriptFile(kind)) {
    ui_->setupUi(this);
    ShowAsStoredLines(*ui_->DefaultScriptMemo);
    static constexpr std::array<const char*, 3> kHeadings = {"Default FTP Script", "Default NEW EMAIL Script",
                                                             "Default UPDATE EMAIL Script"};
    ui_->HeadLbl->setText(QString::fromLatin1(kHeadings.at(static_cast<std::size_t>(kind))));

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

    // Closing any other way than with "Save Script" leaves the file as it was.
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
    try {
        SaveLineList(file_, MemoLines(*ui_->DefaultScriptMemo));
    } catch (const WriteError& error) {
        // The editor stays open with the text, so the save can be tried again.
        prompts_.message(error.what());
        return;
    }
    accept();
}

} // namespace postrix::gui
