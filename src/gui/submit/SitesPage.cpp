#include "gui/submit/SitesPage.h"

#include "QtText.h"
#include "ui_SitesPage.h"

#include "core/ports/Messages.h"
#include "core/sites/SiteDefinition.h"
#include "gui/app/BusyCursor.h"
#include "gui/submit/SiteRowsModel.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSignalBlocker>

#include <algorithm>
#include <string_view>
#include <vector>

namespace postrix::gui {
namespace {

using namespace postrix::msg;

// The context menu's first three captions name what choosing them would do to the selected row.
constexpr std::string_view kSetPostToYes = "Set Post To YES";
constexpr std::string_view kSetPostToNo = "Set Post To NO";
constexpr std::string_view kSetAsPostNew = "Set as Post NEW";
constexpr std::string_view kSetAsPostUpdate = "Set as Post UPDATE";
constexpr std::string_view kSetDateToUnknown = "Set Last Post Date To Unknown";
constexpr std::string_view kSetDateToNow = "Set Last Post Date To NOW";

// A category combo shows whether it can be used by its colour as well: white open, silver closed.
const QColor kOpenColour = Qt::white;
const QColor kClosedColour = QColor(192, 192, 192);

// The grid's first column, the one that takes the room the others leave.
constexpr int kSiteSection = 0;

// Shift is not excluded, so Shift+A is typing, while Ctrl+C is not. Arrow keys have no text and
// Enter's is not printable, so both still reach the combo.
bool IsTyping(const QKeyEvent& key) {
    return !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
           !key.text().isEmpty() && key.text().front().isPrint();
}

} // namespace

SitesPage::SitesPage(Session& session, Prompts& prompts, Shell& shell, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::SitesPage>()), session_(session), prompts_(prompts),
      shell_(shell) {
    ui_->setupUi(this);

    // The grid reads the session's rows in place: filling it costs nothing per row, however long the
    // library, and every row is one line high without measuring it.
    model_ = new SiteRowsModel(session_.selection.rows(), this);
    QTableView* grid = ui_->SiteGrid;
    grid->setModel(model_);
    // The one-letter columns are narrower than Qt's default minimum.
    grid->horizontalHeader()->setMinimumSectionSize(8);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    QPalette white = grid->palette();
    white.setColor(QPalette::Base, Qt::white);
    grid->setPalette(white);

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("SiteGridPopupMenu"));
    popup_->addAction(ui_->SG_PopUp_ToPost);
    popup_->addAction(ui_->SG_PopUp_AsPost);
    popup_->addAction(ui_->SG_PopUp_ChangePostDate);
    popup_->addSeparator();
    popup_->addAction(ui_->SG_PopUp_GoToSiteBuilder);
    popup_->addAction(ui_->SG_PopUp_GoToURL);

    SetCategoryEnabled(ui_->Cat1Label, ui_->CatCombo1, false);
    SetCategoryEnabled(ui_->Cat2Label, ui_->CatCombo2, false);
    // A row whose category is still to be chosen shows so in the editor, with no category picked.
    ui_->CatCombo1->setPlaceholderText(ToQt(kNotSet));
    ui_->CatCombo2->setPlaceholderText(ToQt(kNotSet));
    // A category is chosen from its list, never typed (eventFilter).
    ui_->CatCombo1->installEventFilter(this);
    ui_->CatCombo2->installEventFilter(this);
    grid->installEventFilter(this); // Enter: SiteGridKeyDown; Space flips Post
    // The Site column takes the room the others leave as the grid grows.
    grid->viewport()->installEventFilter(this);

    connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, &SitesPage::SiteGridChange);
    connect(grid, &QAbstractItemView::doubleClicked, this, &SitesPage::AppSiteGoUrlBtnClick);
    connect(grid, &QWidget::customContextMenuRequested, this, &SitesPage::SiteGridPopupMenuPopup);
    connect(ui_->UseGridLinesChk, &QCheckBox::clicked, this, &SitesPage::UseGridLinesChkClick);
    connect(ui_->SiteGridUpBtn, &QToolButton::clicked, this, &SitesPage::SiteGridUpBtnClick);
    connect(ui_->SiteGridDownBtn, &QToolButton::clicked, this, &SitesPage::SiteGridDownBtnClick);
    connect(ui_->SubmitNewRadio, &QRadioButton::clicked, this, &SitesPage::SubmitNewRadioClick);
    connect(ui_->SubmitUpdateRadio, &QRadioButton::clicked, this, &SitesPage::SubmitNewRadioClick);
    connect(ui_->DoPostCheckBox, &QCheckBox::clicked, this, &SitesPage::DoPostCheckBoxClick);
    connect(ui_->CatCombo1, &QComboBox::activated, this, [this] { CatComboChange(1); });
    connect(ui_->CatCombo2, &QComboBox::activated, this, [this] { CatComboChange(2); });
    connect(ui_->CatCombo1, &QComboBox::activated, this, &SitesPage::SiteGridCatChange);
    connect(ui_->CatCombo2, &QComboBox::activated, this, &SitesPage::SiteGridCatChange);
    connect(ui_->AllToNewBtn, &QPushButton::clicked, this, [this] { GridAllBtnsClick(Bulk::AllNew); });
    connect(ui_->AllToUpdateBtn, &QPushButton::clicked, this, [this] { GridAllBtnsClick(Bulk::AllUpdate); });
    connect(ui_->AllToPostBtn, &QPushButton::clicked, this, [this] { GridAllBtnsClick(Bulk::AllPost); });
    connect(ui_->AllToNoPostBtn, &QPushButton::clicked, this, [this] { GridAllBtnsClick(Bulk::AllNoPost); });
    connect(ui_->ftponly, &QPushButton::clicked, this, [this] { GridAllBtnsClick(Bulk::FtpOnly); });
    connect(ui_->AppSiteGoUrlBtn, &QPushButton::clicked, this, &SitesPage::AppSiteGoUrlBtnClick);
    connect(ui_->AppSiteChangeBtn, &QPushButton::clicked, this, &SitesPage::AppSiteChangeBtnClick);
    connect(ui_->SG_PopUp_ToPost, &QAction::triggered, this, &SitesPage::SG_PopUp_ToPostClick);
    connect(ui_->SG_PopUp_AsPost, &QAction::triggered, this, &SitesPage::SG_PopUp_AsPostClick);
    connect(ui_->SG_PopUp_ChangePostDate, &QAction::triggered, this,
            &SitesPage::SG_PopUp_ChangePostDateClick);
    connect(ui_->SG_PopUp_GoToSiteBuilder, &QAction::triggered, this,
            &SitesPage::SG_PopUp_GoToSiteBuilderClick);
    connect(ui_->SG_PopUp_GoToURL, &QAction::triggered, this, &SitesPage::AppSiteGoUrlBtnClick);

    ShowRows();
    ShowCounts();
}

SitesPage::~SitesPage() = default;

void SitesPage::SetClock(const Clock& clock) {
    // Only the address is kept, so the clock must outlive its use by the page.
    clock_ = &clock;
}

bool SitesPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto const* key = static_cast<QKeyEvent*>(event);
        if (watched == ui_->SiteGrid && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            SG_PopUp_GoToSiteBuilderClick();
            return true;
        }
        // Ctrl+Space keeps its meaning in a list: it adds the current row to the selection or takes it out.
        if (watched == ui_->SiteGrid && key->key() == Qt::Key_Space &&
            !(key->modifiers() & ~Qt::KeypadModifier)) {
            TogglePostOfSelectedRows();
            return true;
        }
        if ((watched == ui_->CatCombo1 || watched == ui_->CatCombo2) && IsTyping(*key)) {
            return true;
        }
    }
    if (event->type() == QEvent::Resize && watched == ui_->SiteGrid->viewport()) {
        StretchSiteColumn();
    }
    return QWidget::eventFilter(watched, event);
}

int SitesPage::SelectedRow() const {
    QItemSelectionModel const& selection = *ui_->SiteGrid->selectionModel();
    QModelIndexList const selected = selection.selectedRows();
    if (selected.isEmpty()) {
        return -1;
    }
    // Of several selected rows, the editor shows the one the user came to last.
    QModelIndex const current = selection.currentIndex();
    int const row =
        current.isValid() && selection.isRowSelected(current.row()) ? current.row() : selected.front().row();
    return static_cast<std::size_t>(row) < session_.selection.size() ? row : -1;
}

std::vector<std::size_t> SitesPage::SelectedRows() const {
    std::vector<std::size_t> rows;
    for (QModelIndex const& index : ui_->SiteGrid->selectionModel()->selectedRows()) {
        if (auto const row = static_cast<std::size_t>(index.row()); row < session_.selection.size()) {
            rows.push_back(row);
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void SitesPage::SelectRow(int row) {
    QModelIndex const index = model_->index(row, 0);
    // Makes the row current and selects it in one step. When that changes the selection,
    // SiteGridChange fills the editor, unless building_ is set.
    ui_->SiteGrid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
    ui_->SiteGrid->scrollTo(index);
}

// The last step of an edit, called once the cells in first..last hold their new values. It reads
// them again for the grid, the column widths and the editor.
void SitesPage::RowsEdited(int first, int last) {
    model_->RowsChanged(first, last);
    FitColumns();
    // The grid's change event: the editor shows the selected row's cells again.
    int const selected = SelectedRow();
    if (selected >= first && selected <= last) {
        SiteGridChange();
    }
}

void SitesPage::ShowRows() {
    {
        QScopedValueRollback const building(building_, true);
        model_->Reload();
        FitColumns();
        ui_->SiteGridCountLbl->setText(QString::number(session_.selection.size()));
        if (session_.selection.empty()) {
            // Nothing to edit: the editor keeps no category of a site that is no longer shown.
            for (QComboBox* combo : {ui_->CatCombo1, ui_->CatCombo2}) {
                QSignalBlocker const block(combo);
                combo->clear();
            }
            SetCategoryEnabled(ui_->Cat1Label, ui_->CatCombo1, false);
            SetCategoryEnabled(ui_->Cat2Label, ui_->CatCombo2, false);
            ui_->DoPostCheckBox->setChecked(false);
            return;
        }
        SelectRow(0);
        // A rebuild also happens behind other pages (choosing an application); only a grid the user sees
        // takes the focus.
        if (ui_->SiteGrid->isVisible()) {
            ui_->SiteGrid->setFocus();
        }
        ShowSelectedRow();
    }
}

void SitesPage::FitColumns() {
    // Every cell whole, a site's name and a category label above all; the grid scrolls sideways when the
    // window is too narrow for all of them.
    ui_->SiteGrid->resizeColumnsToContents();
    site_width_ = ui_->SiteGrid->horizontalHeader()->sectionSize(kSiteSection);
    StretchSiteColumn();
}

void SitesPage::StretchSiteColumn() {
    QHeaderView& header = *ui_->SiteGrid->horizontalHeader();
    int const others = header.length() - header.sectionSize(kSiteSection);
    header.resizeSection(kSiteSection, std::max(site_width_, ui_->SiteGrid->viewport()->width() - others));
}

void SitesPage::ShowCounts() {
    ui_->TotalToPostLbl->setText(QString::number(session_.selection.counts().total));
}

// Shows the setting without storing it; storing is done by UseGridLinesChkClick.
void SitesPage::ShowGridLines(bool on) {
    QSignalBlocker const block(ui_->UseGridLinesChk);
    ui_->UseGridLinesChk->setChecked(on);
    ui_->SiteGrid->setShowGrid(on);
}

void SitesPage::ShowRow(int row) {
    SelectRow(row);
    FocusGrid();
}

void SitesPage::FocusGrid() {
    ui_->SiteGrid->setFocus();
}

void SitesPage::SetCategoryEnabled(QLabel* label, QComboBox* combo, bool enabled) {
    label->setEnabled(enabled);
    combo->setEnabled(enabled);
    QPalette colours = combo->palette();
    QColor const colour = enabled ? kOpenColour : kClosedColour;
    // Base and Button get the same colour because styles differ in which of them they paint a
    // combo with.
    colours.setColor(QPalette::Base, colour);
    colours.setColor(QPalette::Button, colour);
    combo->setPalette(colours);
}

bool SitesPage::ShowCategory(int which, std::size_t row) {
    QLabel* label = which == 1 ? ui_->Cat1Label : ui_->Cat2Label;
    QComboBox* combo = which == 1 ? ui_->CatCombo1 : ui_->CatCombo2;
    CategoryChoices const choices = session_.selection.Choices(row, which);
    if (choices.kind == CategoryChoices::Kind::Unreadable) {
        return false;
    }
    if (choices.kind != CategoryChoices::Kind::Labels) {
        return true;
    }
    QStringList labels;
    for (auto const& text : choices.labels) {
        labels << ToQt(text);
    }
    QSignalBlocker const block(combo);
    combo->addItems(labels);
    // None chosen: the combo shows "NOT SET!".
    combo->setCurrentIndex(choices.chosen ? static_cast<int>(*choices.chosen) : -1);
    SetCategoryEnabled(label, combo, true);
    return true;
}

void SitesPage::ShowSelectedRow() {
    int const row = SelectedRow();
    if (row < 0) {
        return;
    }
    auto const at = static_cast<std::size_t>(row);
    // Turning a radio on is its click: the row holds the radio's value.
    if (session_.selection.SettleSubmit(at)) {
        model_->RowsChanged(row, row);
    }
    bool const is_new = SubmissionOf(session_.selection.rows()[at].Submit) == Submission::New;
    (is_new ? ui_->SubmitNewRadio : ui_->SubmitUpdateRadio)->setChecked(true);

    for (QComboBox* combo : {ui_->CatCombo1, ui_->CatCombo2}) {
        QSignalBlocker const block(combo);
        combo->clear();
    }
    SetCategoryEnabled(ui_->Cat1Label, ui_->CatCombo1, false);
    SetCategoryEnabled(ui_->Cat2Label, ui_->CatCombo2, false);
    // An unreadable category file leaves the editor as far as it got.
    if (!ShowCategory(1, at) || !ShowCategory(2, at)) {
        return;
    }
    ui_->DoPostCheckBox->setChecked(IsMarked(session_.selection.rows()[at].Post));
}

void SitesPage::SiteGridChange() {
    if (building_) {
        return;
    }
    ShowSelectedRow();
}

void SitesPage::SiteGridUpBtnClick() {
    int const row = SelectedRow();
    if (row < 0) {
        return;
    }
    int const count = static_cast<int>(session_.selection.size());
    SelectRow(row == 0 ? count - 1 : row - 1);
    ui_->SiteGrid->setFocus();
}

void SitesPage::SiteGridDownBtnClick() {
    int const row = SelectedRow();
    if (row < 0) {
        return;
    }
    int const count = static_cast<int>(session_.selection.size());
    SelectRow(row == count - 1 ? 0 : row + 1);
    ui_->SiteGrid->setFocus();
}

void SitesPage::SubmitNewRadioClick() {
    ChooseSubmit(From::Editor);
}

void SitesPage::ChooseSubmit(From from) {
    int const row = SelectedRow();
    if (row < 0) {
        return;
    }
    session_.selection.SetSubmit(static_cast<std::size_t>(row), ui_->SubmitNewRadio->isChecked(), from);
    RowsEdited(row, row);
    ui_->SiteGrid->setFocus();
}

void SitesPage::DoPostCheckBoxClick() {
    ChoosePost(From::Editor);
}

void SitesPage::ChoosePost(From from) {
    int const row = SelectedRow();
    if (row < 0) {
        return;
    }
    if (auto const refused = session_.selection.SetPost(static_cast<std::size_t>(row),
                                                        ui_->DoPostCheckBox->isChecked(), from)) {
        prompts_.beep();
        prompts_.message(*refused);
        ui_->DoPostCheckBox->setChecked(false);
        return;
    }
    RowsEdited(row, row);
    ui_->SiteGrid->setFocus();
}

void SitesPage::TogglePostOfSelectedRows() {
    std::vector<std::size_t> const rows = SelectedRows();
    if (rows.empty()) {
        return;
    }
    if (auto const refused = session_.selection.TogglePost(rows)) {
        prompts_.beep();
        prompts_.message(*refused);
    }
    RowsEdited(static_cast<int>(rows.front()), static_cast<int>(rows.back()));
}

void SitesPage::CatComboChange(int which) {
    QComboBox const* combo = which == 1 ? ui_->CatCombo1 : ui_->CatCombo2;
    int const row = SelectedRow();
    if (row < 0 || !session_.selection.ChooseCategory(static_cast<std::size_t>(row), which,
                                                      combo->currentText().toStdString())) {
        return;
    }
    RowsEdited(row, row);
    ui_->SiteGrid->setFocus();
}

void SitesPage::SiteGridCatChange() {
    session_.selection.MarkChanged();
}

void SitesPage::GridAllBtnsClick(Bulk command) {
    if (session_.selection.empty()) {
        return;
    }
    if (prompts_.ask(SiteSelectionList::Question(command), Buttons::YesNo) != Answer::Yes) {
        ui_->SiteGrid->setFocus();
        return;
    }
    {
        BusyCursor const busy;
        session_.selection.Apply(command);
    }
    RowsEdited(0, static_cast<int>(session_.selection.size()) - 1);
    ui_->SiteGrid->setFocus();
}

void SitesPage::SiteGridPopupMenuPopup(const QPoint& pos) {
    if (int const row = SelectedRow(); row >= 0) {
        SiteSelection const& cells = session_.selection.rows()[static_cast<std::size_t>(row)];
        ui_->SG_PopUp_AsPost->setText(
            ToQt(SubmissionOf(cells.Submit) == Submission::Update ? kSetAsPostNew : kSetAsPostUpdate));
        ui_->SG_PopUp_ToPost->setText(ToQt(!IsMarked(cells.Post) ? kSetPostToYes : kSetPostToNo));
        ui_->SG_PopUp_ChangePostDate->setText(ToQt(cells.LastPost ? kSetDateToUnknown : kSetDateToNow));
    }
    popup_->popup(ui_->SiteGrid->viewport()->mapToGlobal(pos));
}

void SitesPage::SG_PopUp_ToPostClick() {
    if (SelectedRow() < 0) {
        return;
    }
    BusyCursor const busy;
    ui_->DoPostCheckBox->setChecked(!ui_->DoPostCheckBox->isChecked());
    ChoosePost(From::Menu);
}

void SitesPage::SG_PopUp_AsPostClick() {
    if (SelectedRow() < 0) {
        return;
    }
    (ui_->SubmitNewRadio->isChecked() ? ui_->SubmitUpdateRadio : ui_->SubmitNewRadio)->setChecked(true);
    ChooseSubmit(From::Menu);
}

void SitesPage::SG_PopUp_ChangePostDateClick() {
    int const row = SelectedRow();
    if (row < 0) {
        return;
    }
    session_.selection.FlipLastPost(static_cast<std::size_t>(row), *clock_);
    RowsEdited(row, row);
    ui_->SiteGrid->setFocus();
}

void SitesPage::SG_PopUp_GoToSiteBuilderClick() {
    if (int const row = SelectedRow(); row >= 0) {
        emit siteBuilderRequested(ToQt(session_.selection.rows()[static_cast<std::size_t>(row)].Site));
    }
}

void SitesPage::AppSiteGoUrlBtnClick() {
    int const row = SelectedRow();
    if (row < 0) {
        return;
    }
    std::string url;
    try {
        url = session_.library.ReadSiteSettings(session_.selection.rows()[static_cast<std::size_t>(row)].Site)
                  .SITES_WEB_URL;
    } catch (const std::exception&) {
        // An unreadable profile has no address either.
    }
    if (url.empty()) {
        prompts_.message(kNoUrl);
        return;
    }
    shell_.OpenUrl(url);
}

void SitesPage::AppSiteChangeBtnClick() {
    if (session_.selection.empty()) {
        return;
    }
    try {
        BusyCursor const busy;
        session_.selection.Save(session_.catalogue.appName());
    } catch (const std::exception& error) {
        // A failed write (WriteError) above all; nothing may unwind through Qt's event loop.
        prompts_.message(error.what());
        return;
    }
    emit statusMessage(ToQt(msg::SavedSiteChoices(session_.catalogue.appName())));
}

void SitesPage::UseGridLinesChkClick(bool checked) {
    ui_->SiteGrid->setShowGrid(checked);
    // The grid and the session take the choice before it is written, so after a failed save it
    // still holds in memory.
    session_.settings.UseGridLines = checked;
    try {
        session_.settingsStore().SaveGridLines(checked);
    } catch (const std::exception& error) {
        prompts_.message(error.what());
    }
}

} // namespace postrix::gui
