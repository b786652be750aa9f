// The pre-flight check's result: a table of the problems, row by row, with where to fix each.
#pragma once

#include "submit/Preflight.h"

#include <QDialog>

class QTreeWidget;

namespace postrix::gui {

// The problems as a three-column table (Site, Problem, Where to fix); the application's own problems show
// "(application)" as their site.
QTreeWidget* MakeProblemTable(const PreflightReport& report, QWidget* parent);

// The one-line summary above the table.
QString PreflightSummary(const PreflightReport& report);

class PreflightForm : public QDialog {
    Q_OBJECT

public:
    explicit PreflightForm(const PreflightReport& report, QWidget* parent = nullptr);
};

} // namespace postrix::gui
