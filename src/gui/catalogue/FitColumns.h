// The column widths of the PAD dialogs' tables, which hold long values beside short names.
#pragma once

class QTreeWidget;

namespace postrix::gui {

// Every column as wide as its texts up to a third of the table, but the one holding the values, which takes
// what is left. Long texts are elided in the middle; every cell's whole text is in its tooltip.
void FitColumns(QTreeWidget* table, int value_column);

} // namespace postrix::gui
