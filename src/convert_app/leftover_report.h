#pragma once
// The batch's report of what the rules left for the hand: totals, a CSV for
// scripts and an HTML page for the window. Plain C++.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "convert_app/batch_conversion.h"

namespace dede {

// The HTML report's file name; it goes beside the two result folders.
inline constexpr std::string_view kLeftoverReportName = "未转换标签报告.html";

struct BatchTotals {
    std::size_t count = 0;   // leftovers in all results
    std::size_t files = 0;   // results holding at least one
    std::size_t copied = 0;  // a theme tree's files copied as they are
};
BatchTotals batch_totals(const std::vector<BatchResult>& results);

// "未转换：N 处，M 个文件", then "，原样复制：K 个文件" when files were copied.
std::string batch_totals_text(BatchTotals totals);

// What a report says the batch was: the folder converted and when.
struct BatchRun {
    std::string folder;
    std::string date;  // standard_time_text
};

// The run of `folder` (made absolute) at the current time.
BatchRun batch_run_now(const std::string& folder);

// A header, then one record per leftover: result path, line, column, tag,
// text, source path, the folder converted and the date.
std::string leftover_csv(const std::vector<BatchResult>& results, const BatchRun& run);

// The folder, the date and the totals; one table per result holding
// leftovers, under its result and source paths; a summary by tag name.
std::string leftover_html(const std::vector<BatchResult>& results, const BatchRun& run);

}  // namespace dede
