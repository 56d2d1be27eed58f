#pragma once
// Work over many staging rows whose slow part (a database's statements and
// commits) goes aside through Form::run_aside, so that the window never
// waits on the disk or the server.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "common/form.h"

namespace dede {

// Goes through rows [0, count) a slice of Form::rows_aside() rows at a time:
// `plan(row)` on the window's thread, since planning reads the window and its
// lists, then `write(planned, row)` aside for each of the slice's rows in
// order; it returns false to stop there. The window's events come after each
// row written.
template <typename Plan, typename Write>
void run_rows_aside(Form& form, std::size_t count, Plan plan, Write write) {
    const std::size_t slice = std::max<std::size_t>(1, form.rows_aside());
    std::vector<decltype(plan(std::size_t{}))> planned;
    for (std::size_t first = 0; first < count; first += slice) {
        planned.clear();
        for (std::size_t row = first; row < std::min(count, first + slice); ++row)
            planned.push_back(plan(row));
        bool go_on = true;
        form.run_aside([&] {
            for (std::size_t i = 0; go_on && i < planned.size(); ++i) go_on = write(planned[i], first + i);
        });
        if (!go_on) return;
        for (std::size_t i = 0; i < planned.size(); ++i) form.process_events();
    }
}

}  // namespace dede
