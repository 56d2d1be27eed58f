/*
 * Holds the rows and tells the listener about a change once it is made. A reorder can be spread
 * over several calls: begin_reorder stores the order, continue_reorder moves rows from rows_ into
 * moved_, and the last step swaps the two. Until then cell() reads from whichever vector holds the
 * row, while methods that change the rows or hand them all out call put_back() first.
 */
#include "common/staging_list.h"

#include <algorithm>

namespace dede {

std::size_t StagingList::add_row() {
    put_back();
    rows_.emplace_back(columns_.size());
    changed(Change::RowAdded, rows_.size() - 1);
    return rows_.size() - 1;
}

void StagingList::set_cell(std::size_t row, std::size_t column, std::string text) {
    if (row >= rows_.size() || column >= columns_.size()) return;
    put_back();
    rows_[row][column] = std::move(text);
    changed(Change::CellChanged, row, column);
}

const std::string& StagingList::cell(std::size_t row, std::size_t column) const {
    static const std::string empty;
    if (row >= rows_.size()) return empty;
    // With from = {2, 0, 1}, to is {1, 2, 0}. After one row has moved, old row 2 has to = 0, below
    // 1, and is read from moved_[0]; old row 0 has to = 1 and is still in rows_.
    const Row& cells = moving_ && moving_->to[row] < moved_.size() ? moved_[moving_->to[row]] : rows_[row];
    return column < cells.size() ? cells[column] : empty;
}

const std::vector<StagingList::Row>& StagingList::rows() const {
    put_back();
    return rows_;
}

void StagingList::clear() {
    put_back();
    rows_.clear();
    changed(Change::Reset);
}

void StagingList::replace_rows(std::vector<Row> rows) {
    put_back();
    // A row longer than the column count is cut, not only a short one padded.
    for (Row& row : rows) row.resize(columns_.size());
    rows_ = std::move(rows);
    changed(Change::Reset);
}

StagingList::RowOrder::RowOrder(std::vector<std::size_t> order) : from(std::move(order)), to(from.size()) {
    for (std::size_t row = 0; row < from.size(); ++row) to[from[row]] = row;
}

void StagingList::reorder(const std::vector<std::size_t>& order) {
    begin_reorder(RowOrder(order));
    continue_reorder(order.size());
}

void StagingList::begin_reorder(RowOrder order) {
    put_back();
    if (order.from.size() != rows_.size()) return;  // an order for other rows
    moved_.reserve(rows_.size());
    moving_ = std::move(order);
}

bool StagingList::continue_reorder(std::size_t rows) {
    if (!moving_) return false;
    // The rows move, their cells stay where they are: a row costs three
    // pointers here, however long its body.
    const std::vector<std::size_t>& from = moving_->from;
    const std::size_t end = std::min(from.size(), moved_.size() + rows);
    for (std::size_t row = moved_.size(); row < end; ++row) moved_.push_back(std::move(rows_[from[row]]));
    if (moved_.size() < from.size()) return false;
    rows_.swap(moved_);
    moved_ = {};
    moving_.reset();
    changed(Change::Reset);
    return true;
}

void StagingList::put_back() const {
    if (!moving_) return;
    // The listener is not called and changes_ stays: cell() gave the same content all along.
    for (std::size_t row = 0; row < moved_.size(); ++row) rows_[moving_->from[row]] = std::move(moved_[row]);
    moved_ = {};
    moving_.reset();
}

}  // namespace dede
