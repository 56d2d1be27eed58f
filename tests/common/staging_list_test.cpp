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

}  // namespace
}  // namespace dede
