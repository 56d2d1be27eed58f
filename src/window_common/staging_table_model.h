#pragma once
// Shows a staging list in a QTableView. The model follows the list's changes
// row by row, so a query of 100,000 rows stays smooth on screen.

#include <QAbstractTableModel>

#include "common/staging_list.h"

namespace dede {

class StagingTableModel : public QAbstractTableModel {
public:
    StagingTableModel(StagingList& list, QObject* parent = nullptr);
    ~StagingTableModel() override;

    StagingList& list() const { return list_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void on_change(StagingList::Change change, std::size_t row, std::size_t column);

    StagingList& list_;
    int shown_rows_ = 0;
};

}  // namespace dede
