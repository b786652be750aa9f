#include "gui/catalogue/FitColumns.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>

namespace postrix::gui {

void FitColumns(QTreeWidget* table, int value_column) {
    table->setTextElideMode(Qt::ElideMiddle);
    QHeaderView* header = table->header();
    header->setStretchLastSection(false);
    int const cap = std::max(200, table->parentWidget()->width() / 3);
    for (int column = 0; column < table->columnCount(); ++column) {
        if (column == value_column) {
            header->setSectionResizeMode(column, QHeaderView::Stretch);
            continue;
        }
        table->resizeColumnToContents(column);
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        table->setColumnWidth(column, std::min(table->columnWidth(column), cap));
    }
    for (int row = 0; row < table->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = table->topLevelItem(row);
        for (int column = 0; column < table->columnCount(); ++column) {
            if (item->toolTip(column).isEmpty()) {
                item->setToolTip(column, item->text(column));
            }
        }
    }
}

} // namespace postrix::gui
