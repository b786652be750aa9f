// SiteBuilderPage: the Site Builder tab, a view over the current site definition that also creates, saves
// and deletes sites and puts the default scripts into a site's scripts.
#pragma once

#include "core/app/Session.h"
#include "core/ports/Prompts.h"
#include "core/sites/SiteDefinition.h"

#include <QWidget>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace Ui {
class SiteBuilderPage;
}

namespace postrix::gui {

class SiteBuilderPage : public QWidget {
    Q_OBJECT

public:
    // The page works on the session's Site Builder and asks through prompts for as long as it lives.
    SiteBuilderPage(Session& session, Prompts& prompts, QWidget* parent = nullptr);
    ~SiteBuilderPage() override;

    // Fills every control from the session: the site list and its selection, the current site, and the
    // controls enabled by its check boxes.
    void ShowSite();

    // The page has come to the front: with no site shown yet, the library's first site is selected and
    // loaded; otherwise the page shows the session's current site again.
    void ActivatedByTab();

    // Selects and loads the named site as picking it from the site list does; a name the library does not
    // list changes nothing.
    void SelectSiteByName(const QString& name);

signals:
    // The "Variable List" item of a template control's menu: the variables window belongs to the main
    // window, which shows it.
    void variableListRequested();
    // Save Site worked: the line the main window's status bar shows for a few seconds.
    void statusMessage(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Reaction = void (SiteBuilderPage::*)();

    void BindEdit(QLineEdit* edit, std::string& field);
    void BindCheck(QCheckBox* check, bool& field, Reaction reaction);
    void BindChoice(std::initializer_list<std::pair<QAbstractButton*, int>> buttons, int& field);
    void BindPlacement();
    void BindLines(QPlainTextEdit* memo, std::vector<std::string>& lines);
    void BindScript(QPlainTextEdit* memo, ScriptKind kind);
    void ApplyEnablingRules();

    // Runs one of the session's operations: a failed write is reported, the page shows the outcome.
    bool Run(const std::function<void()>& operation); // false when the operation failed

    void EngineInfoChanged();
    // The label under the remote path: the name the application's file would be uploaded under.
    void ShowRemoteName();
    void EB_SiteNameComboChange(int index);
    void EB_AddNewSiteBtnClick();
    void EB_UpdateSiteBtnClick();
    void EB_DeleteSiteBtnClick();
    void EB_ReactFromCheckBox();
    void EB_UseZipFileChkClick();
    void EB_IncludeInZipChkClick(Placement clicked);
    void Eb_ScriptDefaultBtnClick(int kind, QPlainTextEdit* memo);
    void EB_MatchUpFieldsClick();
    void ScriptCheckClick(ScriptKind kind);
    void Mnu_ScriptClick();
    void Mnu_ContributeClick();
    void ContributeBtnClick();
    // Saves unsaved edits of the shown site, then offers it to the publisher; a sent site hides the button.
    void Contribute();

    const std::unique_ptr<Ui::SiteBuilderPage> ui_;
    Session& session_;
    Prompts& prompts_;
    QButtonGroup* placement_ = nullptr; // owned by the page
    std::vector<std::function<void()>> fills_;
    std::array<QPlainTextEdit*, kScriptKinds> script_memos_{}; // the editor of each script kind
};

} // namespace postrix::gui
