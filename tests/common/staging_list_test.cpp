#include "common/staging_list.h"

#include <gtest/gtest.h>

namespace dede {
namespace {

TEST(StagingList, CellsOutsideTheListReadEmptyAndAreNotWritten) {
    StagingList list({{"a", 10}, {"b", 10}});
    const auto row = list.add_row();
    list.set_cell(row, 1, "x");
    list.set_cell(row, 2, "ignored");
    EXPECT_EQ(list.cell(row, 1), "x");
    EXPECT_EQ(list.cell(row, 2), "");
    EXPECT_EQ(list.cell(5, 0), "");
    int changes = 0;
    list.set_listener([&](StagingList::Change change, std::size_t, std::size_t) {
        EXPECT_EQ(change, StagingList::Change::Reset);
        ++changes;
    });
    list.clear();
    EXPECT_EQ(list.row_count(), 0u);
    EXPECT_EQ(changes, 1);
}

TEST(StagingList, ReorderMovesWholeRowsAndTellsTheViews) {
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
        EXPECT_EQ(resets, 1);
        EXPECT_GT(list.change_count(), changes);
    }
}

}  // namespace
}  // namespace dede
