#pragma once
// Detail-page file names from a pattern, and the plan of the listing that
// feeds the rewrite.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/staging_list.h"
#include "target_rows/target_row.h"

namespace dede {

// "年" becomes the year (2022), "月" the month (03), "日" the day (07) of
// `date_time` (a standard time text; anything else counts as 0100-01-01
// 00:00:00), then "id" becomes `name`. Each token is replaced in the result of
// the one before, left to right, never inside text just inserted.
std::string expand_detail_url(std::string_view pattern, std::string_view date_time, std::string_view name);

// The listing walks ids in the batches of the archive queries
// (source/batched_query.h): batch k (from 1) covers 1000k-999 to 1000k, up to
// and including batch batch_count(highest id). This is the SELECT of batch k:
// the items of those ids whose scode is one of `codes`, each code standing
// as `value` renders it (a parameter marker, or a quoted literal).
std::string url_batch_statement(std::span<const std::string> codes, std::int64_t batch,
                                const ValueText& value);

// The category codes of "要处理的分类ID：", each trimmed of blanks and of
// one pair of surrounding apostrophes, empty members left out. They are
// passed to the query as values, never as SQL text.
std::vector<std::string> url_category_codes(std::string_view text);

// The listing's columns of the content staging list.
namespace url_col {
inline constexpr std::size_t kCreateTime = 7, kId = 8, kFilename = 12;
}

// The update of one listed item; `use_filename` keeps an item's current file
// name for "id" (the SQLite rewrite), otherwise its id stands there.
UpdateRow detail_url_update(const StagingList& list, std::size_t row, std::string_view pattern,
                            bool use_filename);
std::string detail_url_log_id(const StagingList& list, std::size_t row);

}  // namespace dede
