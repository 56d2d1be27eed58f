/*
 * Builds, without running them, the tag update and the link insert that a staging row stands for.
 */
#include "sqlite_target/link_tag_rows.h"

#include <array>

#include "common/text.h"

namespace dede {
namespace {

// Paired by position with the ten values in link_row, so change both together.
constexpr std::array<std::string_view, 10> kLinkColumns{
    "acode",   "gid",         "name",        "link",        "logo",
    "sorting", "create_user", "update_user", "create_time", "update_time"};

}  // namespace

UpdateRow tag_update(const StagingList& list, std::size_t row) {
    // Doubled quotes are undone because RowWriter binds the value as a parameter, where both
    // quotes would be stored.
    return UpdateRow{"zq_content", "tags", undo_quote_doubling(list.cell(row, 1)),
                     text_to_int(list.cell(row, 0))};
}

std::string tag_log_id(const StagingList& list, std::size_t row) { return list.cell(row, 0); }

InsertRow link_row(const StagingList& list, std::size_t row, std::string_view now) {
    return InsertRow{"zq_link",
                     kLinkColumns,
                     {"cn", "1", list.cell(row, 0), undo_quote_doubling(list.cell(row, 1)),
                      undo_quote_doubling(list.cell(row, 2)), "255", "admin", "admin", std::string(now),
                      std::string(now)}};
}

}  // namespace dede
