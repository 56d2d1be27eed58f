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

struct LeftoverTotals {
    std::size_t count = 0;  // leftovers in all results
    std::size_t files = 0;  // results holding at least one
};
LeftoverTotals leftover_totals(const std::vector<BatchResult>& results);

// "未转换：N 处，M 个文件"
std::string leftover_totals_text(LeftoverTotals totals);

// A header, then one record per leftover: result path, line, column, tag, text.
std::string leftover_csv(const std::vector<BatchResult>& results);

// One table per result holding leftovers, and a summary by tag name.
std::string leftover_html(const std::vector<BatchResult>& results);

}  // namespace dede
