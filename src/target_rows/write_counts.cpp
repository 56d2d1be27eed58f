/*
 * Turns a writer's row totals into its closing text, where a single failed row is enough to bring
 * in the counts.
 */
#include "target_rows/write_counts.h"

namespace dede {

std::string counts_text(const WriteCounts& counts) {
    return "成功" + std::to_string(counts.written) + "条，失败" + std::to_string(counts.failed) + "条";
}

std::string final_message(std::string_view done, const WriteCounts& counts) {
    std::string message(done);
    if (counts.failed > 0) message += "\n" + counts_text(counts) + "，请核对执行记录";
    return message;
}

}  // namespace dede
