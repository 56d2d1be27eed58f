// The "排序" button on the content list.

#include "source/content_sort.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "source/source_operations.h"
#include "source/staging_layouts.h"
#include "support/memory_form.h"

namespace dede {
namespace {

using testing::MemoryForm;

struct SortTest : ::testing::Test {
    SortTest() {
        form.add_list(std::string(kContentList), content_list_columns());
        form.buttons["按钮15"] = {"排序", true};
    }
    StagingList& list() { return form.staging_list(kContentList); }
    // A row whose id cell is `id` and whose title tells it apart.
    void add(const std::string& id, const std::string& title) {
        const std::size_t row = list().add_row();
        list().set_cell(row, content_col::kItemId, id);
        list().set_cell(row, content_col::kTitle, title);
    }
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (std::size_t row = 0; row < list().row_count(); ++row)
            out.push_back(list().cell(row, content_col::kTitle));
        return out;
    }
    MemoryForm form;
};

TEST(SortKey, ReadsLikeAtofAfterFolding) {
    struct Case {
        const char* text;
        double value;
    };
    for (const Case& c : {Case{"10", 10}, Case{"", 0}, Case{"abc", 0}, Case{"12abc", 12}, Case{"１２", 12},
                          Case{"－３", -3}, Case{"　7", 7}, Case{" 2.5e1x", 25}, Case{"0x10", 16},
                          Case{"nan", 0}, Case{"+4", 4}, Case{"1.5", 1.5}}) {
        EXPECT_DOUBLE_EQ(sort_key_value(c.text), c.value) << c.text;
    }
}

TEST_F(SortTest, EmptyListStillReportsSuccess) {
    sort_content_list(form);
    EXPECT_EQ(list().row_count(), 0u);
    EXPECT_EQ(form.messages, std::vector<std::string>{"排序成功"});
    EXPECT_EQ(form.button_history, (std::vector<std::string>{"排序中… (disabled)", "排序"}));
}

TEST_F(SortTest, NumbersNotTextsAndEqualKeysReversed) {
    add("10", "ten");
    add("9", "nine");
    add("", "empty-a");
    add("100", "hundred");
    add("9", "nine-again");
    add("x", "text");
    add("１２", "twelve-wide");
    add("12abc", "twelve-letters");
    sort_content_list(form);
    EXPECT_EQ(titles(), (std::vector<std::string>{"text", "empty-a", "nine-again", "nine", "ten",
                                                  "twelve-letters", "twelve-wide", "hundred"}));
    EXPECT_EQ(form.messages, std::vector<std::string>{"排序成功"});
    EXPECT_EQ(form.buttons["按钮15"].caption, "排序");
    EXPECT_TRUE(form.buttons["按钮15"].enabled);
}

TEST_F(SortTest, EveryCellMovesWithItsRow) {
    for (const char* id : {"3", "1", "2"}) {
        const std::size_t row = list().add_row();
        for (std::size_t column = 0; column < list().column_count(); ++column) {
            list().set_cell(row, column, std::string(id) + "-" + std::to_string(column));
        }
        list().set_cell(row, content_col::kItemId, id);
    }
    sort_content_list(form);
    for (std::size_t row = 0; row < 3; ++row) {
        const std::string id = std::to_string(row + 1);
        EXPECT_EQ(list().cell(row, content_col::kItemId), id);
        for (std::size_t column = 0; column < list().column_count(); ++column) {
            if (column != content_col::kItemId) {
                EXPECT_EQ(list().cell(row, column), id + "-" + std::to_string(column));
            }
        }
    }
}

// The order must be exactly the one of repeatedly picking the smallest
// remaining key, the later of equal keys first.
TEST_F(SortTest, MatchesSelectionOrderOnManyDuplicates) {
    std::vector<std::pair<double, int>> reference;
    for (int i = 0; i < 500; ++i) {
        const int id = (i * 37) % 23;
        add(std::to_string(id), std::to_string(i));
        reference.emplace_back(id, i);
    }
    std::vector<std::string> expected;
    while (!reference.empty()) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < reference.size(); ++i) {
            if (reference[best].first - reference[i].first >= -0.0000001) best = i;
        }
        expected.push_back(std::to_string(reference[best].second));
        reference.erase(reference.begin() + static_cast<long>(best));
    }
    sort_content_list(form);
    EXPECT_EQ(titles(), expected);
}

// Another button clicked while the sort lets the window handle events runs
// inside it: the rows a query adds then stay, the rows a clear removes stay
// removed.
TEST_F(SortTest, ListChangesMadeDuringTheSortAreKept) {
    for (const char* id : {"3", "1", "2"}) add(id, id);
    int added = 0;
    form.on_process_events = [&] { add("0", "added" + std::to_string(++added)); };
    sort_content_list(form);
    form.on_process_events = nullptr;
    ASSERT_GT(added, 0);
    EXPECT_EQ(list().row_count(), 3u + static_cast<std::size_t>(added));
    for (int i = 1; i <= added; ++i) {
        const std::vector<std::string> now = titles();
        EXPECT_NE(std::find(now.begin(), now.end(), "added" + std::to_string(i)), now.end()) << i;
    }

    form.on_process_events = [&] { list().clear(); };
    sort_content_list(form);
    EXPECT_EQ(list().row_count(), 0u);
}

// A long list is read in slices with events between them; a row added by
// those events makes the sort read the list again, so the row is sorted too.
TEST_F(SortTest, ARowAddedWhileTheKeysAreReadIsSortedToo) {
    constexpr int kRows = 3000;
    for (int i = 0; i < kRows; ++i) add(std::to_string((i * 7919) % kRows + 1), "");
    int calls = 0;
    form.on_process_events = [&] {
        if (++calls == 2) add("0", "added");
    };
    sort_content_list(form);
    form.on_process_events = nullptr;
    ASSERT_EQ(list().row_count(), std::size_t{kRows + 1});
    EXPECT_EQ(list().cell(0, content_col::kTitle), "added");
    for (int row = 1; row <= kRows; ++row)
        ASSERT_EQ(list().cell(static_cast<std::size_t>(row), content_col::kItemId), std::to_string(row));
}

// The rows move into their new order in slices with events between them; a
// row added then finds the list in its old order, and the sort starts over.
TEST_F(SortTest, ARowAddedWhileTheRowsMoveIsSortedToo) {
    constexpr int kRows = 40000;
    for (int i = 0; i < kRows; ++i) add(std::to_string((i * 7919) % kRows + 1), "");
    bool added = false;
    form.on_process_events = [&] {
        if (added || !list().reordering()) return;
        // The first row has moved out already, yet reads as before.
        EXPECT_EQ(list().cell(0, content_col::kItemId), "1");
        add("0", "added");
        added = true;
    };
    sort_content_list(form);
    form.on_process_events = nullptr;
    ASSERT_TRUE(added);
    ASSERT_EQ(list().row_count(), std::size_t{kRows + 1});
    EXPECT_EQ(list().cell(0, content_col::kTitle), "added");
    for (int row = 1; row <= kRows; ++row)
        ASSERT_EQ(list().cell(static_cast<std::size_t>(row), content_col::kItemId), std::to_string(row));
    EXPECT_EQ(form.messages, std::vector<std::string>{"排序成功"});
}

TEST(ClearContentList, EmptiesOnlyTheContentList) {
    MemoryForm form;
    form.add_list(std::string(kContentList), content_list_columns());
    form.add_list(std::string(kTagList), tag_list_columns());
    form.staging_list(kContentList).add_row();
    form.staging_list(kTagList).add_row();
    clear_content_list(form);
    EXPECT_EQ(form.staging_list(kContentList).row_count(), 0u);
    EXPECT_EQ(form.staging_list(kTagList).row_count(), 1u);
    EXPECT_EQ(form.messages, std::vector<std::string>{"清除成功"});
}

}  // namespace
}  // namespace dede
