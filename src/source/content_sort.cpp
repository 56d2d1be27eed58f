#include "source/content_sort.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "common/form.h"
#include "common/platform.h"
#include "common/staging_list.h"
#include "common/text.h"
#include "source/source_operations.h"
#include "source/staging_layouts.h"

namespace dede {

double sort_key_value(std::string_view text) {
    // The window may run under a locale whose decimal mark is not ".".
    const std::string folded = fold_full_width(text);
    const double value = platform::c_strtod(folded.c_str());
    return std::isnan(value) ? 0.0 : value;
}

namespace {

// Rows read, and rows moved into their new order, between two turns of the
// window's events.
constexpr std::size_t kKeySlice = 1024;
constexpr std::size_t kMoveSlice = 16384;

// The rows' keys, read in slices with the window's events between them;
// nothing when the list changed meanwhile (a query or a clear run from those
// events).
std::optional<std::vector<double>> read_keys(Form& form, const StagingList& list) {
    const std::uint64_t changes = list.change_count();
    std::vector<double> keys;
    keys.reserve(list.row_count());
    for (std::size_t row = 0; row < list.row_count(); ++row) {
        keys.push_back(sort_key_value(list.cell(row, content_col::kItemId)));
        if ((row + 1) % kKeySlice != 0) continue;
        form.process_events();
        if (list.change_count() != changes) return std::nullopt;
    }
    return keys;
}

}  // namespace

void sort_content_list(Form& form) {
    form.set_button("按钮15", "排序中…", false);
    form.process_events();
    StagingList& list = form.staging_list(kContentList);
    // The order is worked out while the window goes on; it is applied only to
    // the list it was worked out for: a list changed meanwhile is read again.
    for (bool sorted = list.row_count() == 0; !sorted;) {
        const std::uint64_t changes = list.change_count();
        std::optional<std::vector<double>> keys = read_keys(form, list);
        if (!keys) continue;
        std::optional<StagingList::RowOrder> row_order;
        form.run_aside([&] {
            std::vector<std::size_t> order(keys->size());
            std::iota(order.begin(), order.end(), std::size_t{0});
            // Ascending ids; of equal ids the later row comes first, the
            // order the rows have always come out in.
            std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                return (*keys)[a] != (*keys)[b] ? (*keys)[a] < (*keys)[b] : a > b;
            });
            row_order.emplace(std::move(order));
        });
        if (list.change_count() != changes) continue;
        // The rows move in slices; the list reads in its old order until the
        // last one, and a change in between ends the move: the list is read again.
        list.begin_reorder(std::move(*row_order));
        while (list.reordering() && !sorted) {
            sorted = list.continue_reorder(kMoveSlice);
            form.process_events();
        }
    }
    form.set_button("按钮15", "排序", true);
    form.message("排序成功");
}

void clear_content_list(Form& form) {
    form.staging_list(kContentList).clear();
    form.message("清除成功");
}

}  // namespace dede
