#pragma once
// The zq_content_sort row of one category staging row.

#include <string>
#include <string_view>

#include "common/staging_list.h"
#include "target_rows/target_row.h"

namespace dede {

// NuvokCMS model code from the DedeCMS channel type (column 3) and page kind
// (column 4): a cover page is model 1, channel types above 2 fold to 2.
std::string category_model_code(std::string_view channel_type, std::string_view page_kind);

struct CategoryTemplates {
    std::string list;     // listtpl
    std::string content;  // contenttpl
};
// A cover page has no list template and shows its cover template.
CategoryTemplates category_templates(const StagingList& list, std::size_t row);

// The INSERT of staging row `row`; `run_time` is the one time of the run.
InsertRow category_row(const StagingList& list, std::size_t row, std::string_view area_code,
                       std::string_view run_time);

// The category id named in the row's log line.
std::string category_log_id(const StagingList& list, std::size_t row);

}  // namespace dede
