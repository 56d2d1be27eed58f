#pragma once
// The tag updates of zq_content and the zq_link rows.

#include <string>
#include <string_view>

#include "common/staging_list.h"
#include "sqlite_target/target_row.h"

namespace dede {

// Sets tags of the item whose id is the number in column 0 to the tag of
// column 1 (the whole value: the last tag row of an item wins).
UpdateRow tag_update(const StagingList& list, std::size_t row);
std::string tag_log_id(const StagingList& list, std::size_t row);

// Every link is written with area code "cn", group 1; `now` for both times.
InsertRow link_row(const StagingList& list, std::size_t row, std::string_view now);

}  // namespace dede
