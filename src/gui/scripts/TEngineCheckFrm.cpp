#include "gui/scripts/TEngineCheckFrm.h"

#include "QtText.h"
#include "ui_TEngineCheckFrm.h"

#include "core/ports/Clock.h"
#include "core/ports/Messages.h"
#include "core/scripts/MassChange.h"
#include "core/workspace/LineFile.h"
#include "gui/app/BusyCursor.h"
#include "gui/scripts/TMassChangeFrm.h"
#include "gui/sites/MemoText.h"

#include <QFile>

#include <filesystem>

namespace postrix::gui {
namespace {

QString PathText(const std::filesystem::path& path) {
    return QFile::decodeName(path.c_str());
}

std::filesystem::path TextPath(const QString& text) {
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

} // namespace

TEngineCheckFrm::TEngineCheckFrm(TEngBuild& engine, Prompts& prompts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui_(std::make_unique<Ui::TEngineCheckFrm>()), engine_(engine), prompts_(prompts) {
    ui_->setupUi(this);
    ShowAsStoredLines(*ui_->EditMemo);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    // The panel keeps its place over the editor while hidden, so showing it needs no new layout pass and
    // it can be painted at once, before the check holds the event loop up.
    QSizePolicy panel_policy = ui_->LoadPanel->sizePolicy();
    panel_policy.setRetainSizeWhenHidden(true);
    ui_->LoadPanel->setSizePolicy(panel_policy);
    ui_->LoadPanel->hide();
    ui_->BeginCheckBtn->setFocus(); // nothing else can be done before a check

    connect(ui_->BeginCheckBtn, &QPushButton::clicked, this, &TEngineCheckFrm::CheckAllScripts);
    connect(ui_->LoadScriptBtn, &QPushButton::clicked, this, &TEngineCheckFrm::LoadSelectedScript);
    connect(ui_->ErrorList, &QTreeWidget::itemDoubleClicked, this, &TEngineCheckFrm::LoadSelectedScript);
    connect(ui_->SaveScriptBtn, &QPushButton::clicked, this, &TEngineCheckFrm::SaveEditedScript);
    connect(ui_->MassChangeBtn, &QPushButton::clicked, this, &TEngineCheckFrm::MassChange);
    connect(ui_->ExitBtn, &QPushButton::clicked, this, &QDialog::accept);
}

TEngineCheckFrm::~TEngineCheckFrm() = default;

void TEngineCheckFrm::reject() {}

void TEngineCheckFrm::SetChecking(bool checking) {
    ui_->BeginCheckBtn->setEnabled(!checking);
    ui_->ErrorList->setEnabled(!checking);
    ui_->ExitBtn->setEnabled(!checking);
    if (checking) {
        ui_->LoadScriptBtn->setEnabled(false);
    }
    ui_->LoadPanel->setVisible(checking);
    // The pass runs without returning to the event loop; the user sees this state before it starts.
    repaint();
}

void TEngineCheckFrm::CheckAllScripts() {
    SetChecking(true);
    ui_->ErrorList->clear();
    ui_->EditMemo->clear();
    try {
        std::vector<ScriptProblem> problems;
        {
            BusyCursor const busy;
            problems = postrix::CheckAllScripts(engine_);
        }
        ShowProblems(problems);
    } catch (const std::exception& error) {
        // A script file that cannot be read; nothing may unwind through Qt's event loop.
        prompts_.message(error.what());
    }
    SetChecking(false);
}

void TEngineCheckFrm::ShowProblems(const std::vector<ScriptProblem>& problems) {
    if (problems.empty()) {
        prompts_.message(msg::kNoScriptErrors);
        return;
    }
    // Each entry keeps its stored form, "site±Error! -> [text]±path"; the columns are its three parts.
    for (ScriptProblem const& problem : problems) {
        auto* item = new QTreeWidgetItem(
            ui_->ErrorList, {ToQt(problem.site), ToQt(problem.ErrorColumn()), PathText(problem.file)});
        item->setData(0, Qt::UserRole, ToQt(problem.ListEntry()));
    }
    // Site names and error texts are short; the path takes what room is left.
    ui_->ErrorList->resizeColumnToContents(0);
    ui_->ErrorList->resizeColumnToContents(1);
    ui_->ErrorList->setCurrentItem(ui_->ErrorList->topLevelItem(0));
    ui_->LoadScriptBtn->setEnabled(true);
    LoadSelectedScript();
}

void TEngineCheckFrm::LoadSelectedScript() {
    QList<QTreeWidgetItem*> const selected = ui_->ErrorList->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    QString const file = selected.front()->text(2);
    ui_->FileNameEdit->setText(file);
    try {
        ui_->EditMemo->setPlainText(MemoText(LoadLineList(TextPath(file))));
    } catch (const std::exception& error) {
        prompts_.message(error.what());
    }
}

void TEngineCheckFrm::SaveEditedScript() {
    QString const file = ui_->FileNameEdit->text();
    if (file.isEmpty()) {
        return;
    }
    try {
        SaveLineList(TextPath(file), MemoLines(*ui_->EditMemo));
    } catch (const std::exception& error) {
        prompts_.message(error.what());
    }
}

void TEngineCheckFrm::MassChange() {
    std::optional<MassChangePlan> plan;
    bool undone = false;
    {
        TMassChangeFrm form(engine_, prompts_, this);
        form.exec();
        plan = form.Confirmed();
        undone = form.Undone();
    }
    if (undone) {
        CheckAllScripts();
        return;
    }
    if (!plan) {
        return;
    }
    ui_->LoadPanel->show();
    ui_->LoadPanel->repaint();
    try {
        BusyCursor const busy;
        SystemClock const system_clock;
        Clock const& clock = engine_.sources.clock ? *engine_.sources.clock : system_clock;
        ApplyMassChange(engine_, *plan, clock.Now());
    } catch (const std::exception& error) {
        ui_->LoadPanel->hide();
        prompts_.message(error.what());
        return;
    }
    ui_->LoadPanel->hide();
    prompts_.message(msg::kMassChangeDone);
    CheckAllScripts();
}

} // namespace postrix::gui
