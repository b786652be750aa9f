// SiteRowsModel: the Sites page's grid as a read-only table over the session's site rows.
#pragma once

#include "core/submit/SiteSelection.h"

#include <QAbstractTableModel>

#include <array>
#include <vector>

namespace postrix::gui {

class SiteRowsModel : public QAbstractTableModel {
public:
    struct Column {
        SiteColumn cell;
        Qt::Alignment alignment;
    };
    static const std::array<Column, kSiteColumns.size()> kColumns;

    // The model reads rows for as long as it lives; Reload and RowsChanged tell it when they changed.
    explicit SiteRowsModel(const std::vector<SiteSelection>& rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The rows were replaced: the views start again from the first row.
    void Reload();
    // The cells of rows first..last changed in place.
    void RowsChanged(int first, int last);

private:
    const std::vector<SiteSelection>& rows_;
    // The number of rows the views were last told of. The vector can be replaced before the model hears of
    // it (a rebuild that shows a message runs the event loop), so cells are looked up with a bounds check.
    int count_ = 0;
};

} // namespace postrix::gui
