#include "source/content_sort.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "common/form.h"
#include "common/staging_list.h"
#include "common/text.h"
#include "source/source_operations.h"
#include "source/staging_layouts.h"

namespace dede {

double sort_key_value(std::string_view text) {
    // The window may run under a locale whose decimal mark is not ".".
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string folded = fold_full_width(text);
    const double value = strtod_l(folded.c_str(), nullptr, c_locale);
    return std::isnan(value) ? 0.0 : value;
}

void sort_content_list(Form& form) {
    form.set_button("按钮15", "排序中…", false);
    form.process_events();
    StagingList& list = form.staging_list(kContentList);
    if (list.row_count() > 0) {
        // No events between the copy and the write-back: a query or a clear
        // run from them would change the list under the copy, and writing the
        // copy back would drop the rows it added or bring back those it
        // removed. Sorting even 100,000 rows takes a fraction of a second.
        std::vector<StagingList::Row> rows = list.rows();
        std::vector<double> keys;
        keys.reserve(rows.size());
        for (const StagingList::Row& row : rows) keys.push_back(sort_key_value(row[content_col::kItemId]));
        // Ascending ids; of equal ids the later row comes first, the order
        // the rows have always come out in.
        std::vector<std::size_t> order(rows.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return keys[a] != keys[b] ? keys[a] < keys[b] : a > b;
        });
        std::vector<StagingList::Row> sorted;
        sorted.reserve(rows.size());
        for (std::size_t position : order) sorted.push_back(std::move(rows[position]));
        list.replace_rows(std::move(sorted));
        form.process_events();
    }
    form.set_button("按钮15", "排序", true);
    form.message("排序成功");
}

void clear_content_list(Form& form) {
    form.staging_list(kContentList).clear();
    form.message("清除成功");
}

}  // namespace dede
