/*
 * Presents a staging list to Qt views without copying its cells. The constructor registers
 * on_change() as the list's listener; from then on a change in the list arrives there and leaves
 * as the matching Qt model signal, while data() and headerData() read the list when a view asks.
 * The row count that views see is the cached shown_rows_, refreshed only between a begin call and
 * its end call. The destructor clears the listener, so the list has to outlive the model.
 */
#include "window_common/staging_table_model.h"

#include "window_common/qt_text.h"

namespace dede {

StagingTableModel::StagingTableModel(StagingList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list), shown_rows_(static_cast<int>(list.row_count())) {
    list_.set_listener([this](StagingList::Change change, std::size_t row, std::size_t column) {
        on_change(change, row, column);
    });
}

StagingTableModel::~StagingTableModel() { list_.set_listener({}); }

void StagingTableModel::on_change(StagingList::Change change, std::size_t row, std::size_t column) {
    switch (change) {
        case StagingList::Change::RowAdded:
            // The new row is announced at the end: with 3 rows shown it is row 3, and the count
            // then becomes 4. Qt expects rowCount() to give the old number until beginInsertRows()
            // has returned.
            beginInsertRows({}, shown_rows_, shown_rows_);
            shown_rows_ = static_cast<int>(list_.row_count());
            endInsertRows();
            break;
        case StagingList::Change::CellChanged: {
            const QModelIndex cell = index(static_cast<int>(row), static_cast<int>(column));
            emit dataChanged(cell, cell, {Qt::DisplayRole});
            break;
        }
        case StagingList::Change::Reset:
            beginResetModel();
            shown_rows_ = static_cast<int>(list_.row_count());
            endResetModel();
            break;
    }
}

int StagingTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown_rows_;
}

int StagingTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list_.column_count());
}

QVariant StagingTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return qt_text(
        list_.cell(static_cast<std::size_t>(index.row()), static_cast<std::size_t>(index.column())));
}

QVariant StagingTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Rows count from 0 in the model and from 1 on screen.
    if (orientation == Qt::Vertical) return section + 1;
    const auto& columns = list_.columns();
    if (section < 0 || static_cast<std::size_t>(section) >= columns.size()) return {};
    const std::string_view header = columns[static_cast<std::size_t>(section)].header;
    return qt_text(header);
}

}  // namespace dede
