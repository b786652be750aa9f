// The pre-flight check's result: a table of the problems, row by row, with where to fix each.
#pragma once

#include "core/submit/Preflight.h"

#include <QDialog>

#include <memory>

class QTreeWidget;

namespace Ui {
class PreflightForm;
}

namespace postrix::gui {

// Fills a three-column problem table (Site, Problem, Where to fix) of a form; the application's own
// problems show "(application)" as their site.
void FillProblemTable(QTreeWidget& table, const PreflightReport& report);

// The one-line summary above the table.
QString PreflightSummary(const PreflightReport& report);

class PreflightForm : public QDialog {
    Q_OBJECT

public:
    explicit PreflightForm(const PreflightReport& report, QWidget* parent = nullptr);
    ~PreflightForm() override;

private:
    const std::unique_ptr<Ui::PreflightForm> ui_;
};

} // namespace postrix::gui
