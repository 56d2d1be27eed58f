#include "common/staging_list.h"

namespace dede {

std::size_t StagingList::add_row() {
    rows_.emplace_back(columns_.size());
    changed(Change::RowAdded, rows_.size() - 1);
    return rows_.size() - 1;
}

void StagingList::set_cell(std::size_t row, std::size_t column, std::string text) {
    if (row >= rows_.size() || column >= columns_.size()) return;
    rows_[row][column] = std::move(text);
    changed(Change::CellChanged, row, column);
}

const std::string& StagingList::cell(std::size_t row, std::size_t column) const {
    static const std::string empty;
    if (row >= rows_.size() || column >= rows_[row].size()) return empty;
    return rows_[row][column];
}

void StagingList::clear() {
    rows_.clear();
    changed(Change::Reset);
}

void StagingList::replace_rows(std::vector<Row> rows) {
    for (Row& row : rows) row.resize(columns_.size());
    rows_ = std::move(rows);
    changed(Change::Reset);
}

void StagingList::reorder(const std::vector<std::size_t>& order) {
    // The rows move, their cells stay where they are: a row costs three
    // pointers here, however long its body.
    std::vector<Row> rows;
    rows.reserve(rows_.size());
    for (std::size_t from : order) rows.push_back(std::move(rows_[from]));
    rows_ = std::move(rows);
    changed(Change::Reset);
}

}  // namespace dede
