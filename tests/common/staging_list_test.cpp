/*
 * Checks a list of rows and columns that tells a listener about its changes, and above all how its
 * rows are put in a new order. That happens in one call, or in slices through begin_reorder() and
 * repeated continue_reorder() calls. Until the last slice, readers have to see the old order, and
 * other work on the list ends the move and puts the rows back.
 */
#include "common/staging_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace dede {
namespace {

TEST(StagingList, CellsOutsideTheListReadEmptyAndAreNotWritten) {
    StagingList list({{"a", 10}, {"b", 10}});
    const auto row = list.add_row();
    list.set_cell(row, 1, "x");
    // Two columns make 0 and 1 the valid indexes, so this write is dropped without an error.
    list.set_cell(row, 2, "ignored");
    EXPECT_EQ(list.cell(row, 1), "x");
    EXPECT_EQ(list.cell(row, 2), "");
    EXPECT_EQ(list.cell(5, 0), "");
    int changes = 0;
    // Set only now, so the row and cell changes above are not counted and clear() has to account
    // for the single call.
    list.set_listener([&](StagingList::Change change, std::size_t, std::size_t) {
        EXPECT_EQ(change, StagingList::Change::Reset);
        ++changes;
    });
    list.clear();
    EXPECT_EQ(list.row_count(), 0u);
    EXPECT_EQ(changes, 1);
}

TEST(StagingList, ReorderMovesWholeRowsAndTellsTheViews) {
    // Each entry names the old row that moves to that place: {1, 2, 3, 4, 0} puts old row 1 first
    // and old row 0 last. The set covers no movement, a reversal, one long cycle, two separate
    // cycles, and a swap among rows that stay put.
    const std::vector<std::vector<std::size_t>> orders = {
        {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {1, 2, 3, 4, 0}, {2, 0, 1, 4, 3}, {0, 4, 2, 3, 1}};
    for (const auto& order : orders) {
        StagingList list({{"a", 10}, {"b", 10}});
        for (int i = 0; i < 5; ++i) {
            const auto row = list.add_row();
            list.set_cell(row, 0, std::to_string(i));
            list.set_cell(row, 1, "b" + std::to_string(i));
        }
        int resets = 0;
        list.set_listener([&](StagingList::Change change, std::size_t, std::size_t) {
            resets += change == StagingList::Change::Reset;
        });
        const auto changes = list.change_count();
        list.reorder(order);
        for (std::size_t row = 0; row < order.size(); ++row) {
            EXPECT_EQ(list.cell(row, 0), std::to_string(order[row]));
            EXPECT_EQ(list.cell(row, 1), "b" + std::to_string(order[row]));
        }
        // One reset for the whole move, even for the order that changes nothing.
        EXPECT_EQ(resets, 1);
        EXPECT_GT(list.change_count(), changes);
    }
}

// A list of five rows, cell 0 holding the row's first position.
StagingList numbered_rows() {
    StagingList list({{"a", 10}});
    for (int i = 0; i < 5; ++i) list.set_cell(list.add_row(), 0, std::to_string(i));
    return list;
}

std::vector<std::string> column_a(const StagingList& list) {
    std::vector<std::string> cells;
    for (std::size_t row = 0; row < list.row_count(); ++row) cells.push_back(list.cell(row, 0));
    return cells;
}

// A move in slices reads in the old order until its last slice, and a change
// in between finds every row back in its old place.
TEST(StagingList, AMoveInSlicesShowsTheOldOrderUntilItEnds) {
    const std::vector<std::string> old_order = {"0", "1", "2", "3", "4"};
    StagingList list = numbered_rows();
    int resets = 0;
    list.set_listener([&](StagingList::Change change, std::size_t, std::size_t) {
        resets += change == StagingList::Change::Reset;
    });
    const auto changes = list.change_count();
    list.begin_reorder(StagingList::RowOrder({3, 0, 4, 1, 2}));
    // With five rows and slices of two, two calls cover four rows and return false; the third does
    // the last row and returns true.
    for (int slice = 0; slice < 2; ++slice) {
        EXPECT_FALSE(list.continue_reorder(2));
        EXPECT_TRUE(list.reordering());
        EXPECT_EQ(column_a(list), old_order) << slice;
    }
    // Unfinished slices are not counted as changes, so views have no reason to redraw yet.
    EXPECT_EQ(list.change_count(), changes);
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(list.continue_reorder(2));
    EXPECT_FALSE(list.reordering());
    EXPECT_EQ(column_a(list), (std::vector<std::string>{"3", "0", "4", "1", "2"}));
    EXPECT_EQ(resets, 1);

    // What ends a move halfway: each leaves the rows as they were, plus its own change.
    struct Case {
        const char* name;
        std::function<void(StagingList&)> change;
        std::vector<std::string> after;
    };
    // The rows() case changes nothing, yet asking for the rows themselves ends the move too. The
    // last case gives its order in terms of the old places, so the result is a plain reversal, not
    // one of the half-moved rows.
    const std::vector<Case> cases = {
        {"add_row",
         [](StagingList& l) { l.set_cell(l.add_row(), 0, "new"); },
         {"0", "1", "2", "3", "4", "new"}},
        {"set_cell", [](StagingList& l) { l.set_cell(3, 0, "x"); }, {"0", "1", "2", "x", "4"}},
        {"rows", [](StagingList& l) { EXPECT_EQ(l.rows()[3], StagingList::Row{"3"}); }, old_order},
        {"clear", [](StagingList& l) { l.clear(); }, {}},
        {"replace_rows", [](StagingList& l) { l.replace_rows({{"r"}}); }, {"r"}},
        {"another order",
         [](StagingList& l) {
             l.reorder({4, 3, 2, 1, 0});
         },
         {"4", "3", "2", "1", "0"}},
    };
    for (const Case& c : cases) {
        StagingList halfway = numbered_rows();
        halfway.begin_reorder(StagingList::RowOrder({4, 2, 0, 3, 1}));
        // Three of five rows are done, so the move is truly halfway when the change comes.
        EXPECT_FALSE(halfway.continue_reorder(3));
        c.change(halfway);
        EXPECT_FALSE(halfway.reordering()) << c.name;
        // With no move under way this is false as well, so false alone does not mean that more
        // slices are needed; reordering() tells the two apart.
        EXPECT_FALSE(halfway.continue_reorder(5)) << c.name;
        EXPECT_EQ(column_a(halfway), c.after) << c.name;
    }

    // An order worked out for another number of rows is not begun.
    StagingList other = numbered_rows();
    // Two entries cannot place five rows, so the order is ignored and the rows stay as they are.
    other.begin_reorder(StagingList::RowOrder({1, 0}));
    EXPECT_FALSE(other.reordering());
    EXPECT_EQ(column_a(other), old_order);
}

}  // namespace
}  // namespace dede
