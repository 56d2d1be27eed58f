#pragma once
// What a writer's run did with its staging rows, and how its final message
// tells it: a run without a failed row keeps its message as it is.

#include <cstddef>
#include <string>
#include <string_view>

namespace dede {

struct WriteCounts {
    std::size_t written = 0;
    // Rows with a failure line: refused, not sent, or not written at all.
    std::size_t failed = 0;

    void add(bool row_written) { ++(row_written ? written : failed); }
};

// "成功N条，失败M条" of the counts.
std::string counts_text(const WriteCounts& counts);

// `done` alone when no row failed; otherwise `done` and, on a line of its
// own, the counts and "请核对执行记录".
std::string final_message(std::string_view done, const WriteCounts& counts);

}  // namespace dede
