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
    // Each cycle of the permutation is walked once, moving rows (not their
    // cells), so no copy of the list is made.
    std::vector<bool> placed(rows_.size());
    for (std::size_t start = 0; start < rows_.size() && start < order.size(); ++start) {
        if (placed[start]) continue;
        Row first = std::move(rows_[start]);
        std::size_t at = start;
        while (order[at] != start) {
            rows_[at] = std::move(rows_[order[at]]);
            placed[at] = true;
            at = order[at];
        }
        rows_[at] = std::move(first);
        placed[at] = true;
    }
    changed(Change::Reset);
}

}  // namespace dede
