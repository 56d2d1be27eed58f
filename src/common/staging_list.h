#pragma once
// A staging list: rows of UTF-8 text cells with a fixed number of columns.
// Reading a cell that does not exist gives empty text.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dede {

struct StagingColumn {
    std::string_view header;
    int width;
};

class StagingList {
public:
    using Row = std::vector<std::string>;

    explicit StagingList(std::vector<StagingColumn> columns) : columns_(std::move(columns)) {}

    const std::vector<StagingColumn>& columns() const { return columns_; }
    std::size_t column_count() const { return columns_.size(); }
    std::size_t row_count() const { return rows_.size(); }

    // Appends a row of empty cells and returns its position.
    std::size_t add_row();
    // A column outside the list leaves the row unchanged.
    void set_cell(std::size_t row, std::size_t column, std::string text);
    const std::string& cell(std::size_t row, std::size_t column) const;
    void clear();

    const std::vector<Row>& rows() const;
    // Replaces all rows at once; rows are padded to the column count.
    void replace_rows(std::vector<Row> rows);

    // A new order of the rows: row i becomes the row that was at `from[i]`;
    // `to` is the way back. Both are worked out apart from the list, so that
    // may happen on another thread. `from` holds each position once.
    struct RowOrder {
        explicit RowOrder(std::vector<std::size_t> from);
        std::vector<std::size_t> from;
        std::vector<std::size_t> to;
    };
    // Puts the rows in a new order without copying a cell.
    void reorder(const std::vector<std::size_t>& order);
    // The same over several calls, so that the window's events can run
    // between them: continue_reorder moves up to `rows` more rows, and says
    // true once the list is in its new order (the views then hear a reset).
    // Until then the list reads in its old order; any change meanwhile, or a
    // read of rows(), puts the moved rows back first and ends the move.
    void begin_reorder(RowOrder order);
    bool continue_reorder(std::size_t rows);
    bool reordering() const { return moving_.has_value(); }

    // Grows with every change, so that work spread over several turns of the
    // window's events can tell whether the list changed meanwhile.
    std::uint64_t change_count() const { return changes_; }

    // Views (the window's table models) hear about every change.
    enum class Change { RowAdded, CellChanged, Reset };
    using Listener = std::function<void(Change, std::size_t row, std::size_t column)>;
    void set_listener(Listener listener) { listener_ = std::move(listener); }

private:
    void changed(Change change, std::size_t row = 0, std::size_t column = 0) {
        ++changes_;
        if (listener_) listener_(change, row, column);
    }

    // Ends a move in progress, each moved row back in its place.
    void put_back() const;

    std::vector<StagingColumn> columns_;
    // Mutable for put_back(): a read of rows() ends a move, the content unchanged.
    mutable std::vector<Row> rows_;
    // A move in progress: its order, and the rows already moved, in their new order.
    mutable std::optional<RowOrder> moving_;
    mutable std::vector<Row> moved_;
    Listener listener_;
    std::uint64_t changes_ = 0;
};

}  // namespace dede
