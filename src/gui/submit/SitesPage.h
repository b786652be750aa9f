// SitesPage: the Sites tab, where the user picks the application's sites, New or Update, and categories.
#pragma once

#include "core/app/Session.h"
#include "core/ports/Clock.h"
#include "core/ports/Prompts.h"
#include "core/ports/Shell.h"

#include <QString>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QMenu;
class QPoint;

namespace Ui {
class SitesPage;
}

namespace postrix::gui {

class SiteRowsModel;

class SitesPage : public QWidget {
    Q_OBJECT

public:
    // The page edits session.selection, asks through prompts and opens addresses through shell for as long as
    // it lives.
    SitesPage(Session& session, Prompts& prompts, Shell& shell, QWidget* parent = nullptr);
    ~SitesPage() override;

    // The session has rebuilt its rows: the grid shows them, the first row selected and in the editor.
    void ShowRows();
    // The session has counted the rows to post.
    void ShowCounts();
    // Grid lines on or off with the check box to match, without storing the choice (the window's first
    // showing applies the stored one).
    void ShowGridLines(bool on);
    // The page has come to the front with rows to work on.
    void FocusGrid();
    // The row selected, in the editor and focused (a run stopped on it).
    void ShowRow(int row);
    // "Set Last Post Date To NOW" asks this clock for the day (tests fix it).
    void SetClock(const Clock& clock);

signals:
    // "View in Site Builder" (the grid's menu and Enter): the main window shows this site there.
    void siteBuilderRequested(const QString& site);
    // Save worked: the line the main window's status bar shows for a few seconds.
    void statusMessage(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Bulk = SiteSelectionList::Bulk;
    using From = SiteSelectionList::From;

    // The selected row, or -1 with no rows or none selected.
    int SelectedRow() const;
    // Every selected row, in the list's order.
    std::vector<std::size_t> SelectedRows() const;
    void SelectRow(int row);
    // Tells the grid that cells of rows first..last changed; the editor follows the selected row.
    void RowsEdited(int first, int last);
    void FitColumns();
    // The Site column as wide as its longest name, or wider to fill the grid's width the others leave.
    void StretchSiteColumn();
    void ShowSelectedRow();
    // Fills a category combo from the site's category file when the row uses that list; false when the
    // file could not be read.
    bool ShowCategory(int which, std::size_t row);
    void SetCategoryEnabled(QLabel* label, QComboBox* combo, bool enabled);

    void SiteGridChange();
    void SiteGridUpBtnClick();
    void SiteGridDownBtnClick();
    void SubmitNewRadioClick();
    void ChooseSubmit(From from);
    void DoPostCheckBoxClick();
    // Space: Post flipped on every selected row at once, with the refusal shown once.
    void TogglePostOfSelectedRows();
    void ChoosePost(From from);
    void CatComboChange(int which);
    void SiteGridCatChange();
    void GridAllBtnsClick(Bulk command);
    void SiteGridPopupMenuPopup(const QPoint& pos);
    void SG_PopUp_ToPostClick();
    void SG_PopUp_AsPostClick();
    void SG_PopUp_ChangePostDateClick();
    void SG_PopUp_GoToSiteBuilderClick();
    void AppSiteGoUrlBtnClick();
    void AppSiteChangeBtnClick();
    void UseGridLinesChkClick(bool checked);

    const std::unique_ptr<Ui::SitesPage> ui_;
    Session& session_;
    Prompts& prompts_;
    Shell& shell_;
    SiteRowsModel* model_ = nullptr; // owned by the page
    QMenu* popup_ = nullptr;         // SiteGridPopupMenu, owned by the page
    SystemClock system_clock_;
    const Clock* clock_ = &system_clock_;
    int site_width_ = 0;    // the Site column's width for its longest name
    bool building_ = false; // the grid is being filled: selection changes are not the user's
};

} // namespace postrix::gui
