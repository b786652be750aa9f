// TReportsListFrm: the report browser, walking the application folders and their run folders under the
// workspace's reports folder; it opens a run's main page in the web browser and deletes reports.
#pragma once

#include "core/ports/Prompts.h"
#include "core/ports/Shell.h"
#include "core/reports/ReportFolders.h"

#include <QDialog>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TReportsListFrm;
}

namespace postrix::gui {

class TReportsListFrm : public QDialog {
    Q_OBJECT

public:
    // Lists the application folders at once; questions go through prompts, the page through shell.
    TReportsListFrm(const std::filesystem::path& reports_dir, Prompts& prompts, Shell& shell,
                    QWidget* parent = nullptr);
    ~TReportsListFrm() override;

    // The first listing found no application folder.
    bool IsEmpty() const { return empty_; }

    // View Reports: the browser, modal; or, with no application folder at all, only "No Reports Found".
    static void ViewReports(const std::filesystem::path& reports_dir, Prompts& prompts, Shell& shell,
                            QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void GoBtnClick();
    void UpBtnClick();
    void DeleteBtnClick();
    void DeleteRun(const std::string& run);
    void DeleteApplication(const std::string& application);
    void ListApplications();
    void ShowNames(const std::vector<std::string>& names);
    void SelectFirst();
    // The selected item's folder name, empty when none is selected.
    std::string Selected() const;

    const std::unique_ptr<Ui::TReportsListFrm> ui_;
    ReportFolders folders_;
    Prompts& prompts_;
    Shell& shell_;
    bool run_level_ = false;  // listing the run folders of application_
    std::string application_; // the application folder chosen with GO
    bool empty_ = false;
};

} // namespace postrix::gui
