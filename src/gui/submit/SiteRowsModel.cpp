#include "gui/submit/SiteRowsModel.h"

namespace postrix::gui {
namespace {

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignCenter;

// What a one-letter column means, over its heading and its cells alike; nothing for a column named in words.
QVariant TipOf(SiteColumn column) {
    std::string_view const tip = ColumnTip(column);
    if (tip.empty()) {
        return {};
    }
    return QString::fromUtf8(tip.data(), static_cast<qsizetype>(tip.size()));
}

} // namespace

const std::array<SiteRowsModel::Column, kSiteColumns.size()> SiteRowsModel::kColumns = {{
    {SiteColumn::Site, kLeft},
    {SiteColumn::Type, kLeft},
    {SiteColumn::Submit, kLeft},
    {SiteColumn::Category1, kLeft},
    {SiteColumn::Category2, kCentre},
    {SiteColumn::H, kCentre},
    {SiteColumn::F, kCentre},
    {SiteColumn::Z, kCentre},
    {SiteColumn::E, kCentre},
    {SiteColumn::LastPost, kLeft},
    {SiteColumn::Post, kCentre},
}};

SiteRowsModel::SiteRowsModel(const std::vector<SiteSelection>& rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows), count_(static_cast<int>(rows.size())) {}

int SiteRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

int SiteRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kColumns.size());
}

QVariant SiteRowsModel::data(const QModelIndex& index, int role) const {
    auto const row = static_cast<std::size_t>(index.row());
    auto const column = static_cast<std::size_t>(index.column());
    if (!index.isValid() || row >= rows_.size() || column >= kColumns.size()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole: {
        std::string const text = CellText(rows_[row], kColumns[column].cell);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(kColumns[column].alignment);
    case Qt::ToolTipRole:
        return TipOf(kColumns[column].cell);
    default:
        return {};
    }
}

QVariant SiteRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(kColumns.size())) {
        return {};
    }
    Column const& column = kColumns[static_cast<std::size_t>(section)];
    switch (role) {
    case Qt::DisplayRole: {
        std::string_view const caption = ColumnCaption(column.cell);
        return QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size()));
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.alignment);
    case Qt::ToolTipRole:
        return TipOf(column.cell);
    default:
        return {};
    }
}

Qt::ItemFlags SiteRowsModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void SiteRowsModel::Reload() {
    beginResetModel();
    // The count changes between the begin and end calls, as Qt requires, so views do not see a new
    // size unannounced.
    count_ = static_cast<int>(rows_.size());
    endResetModel();
}

void SiteRowsModel::RowsChanged(int first, int last) {
    // Both ends are inclusive. With 5 rows, 0 to 4 is accepted; 0 to 5 is ignored, and so is 0 to
    // -1, the range of an empty table.
    if (first > last || first < 0 || last >= count_) {
        return;
    }
    emit dataChanged(index(first, 0), index(last, columnCount() - 1), {Qt::DisplayRole});
}

} // namespace postrix::gui
