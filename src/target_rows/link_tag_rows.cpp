#include "target_rows/link_tag_rows.h"

#include <array>

#include "common/text.h"

namespace dede {
namespace {

constexpr std::array<std::string_view, 10> kLinkColumns{
    "acode",   "gid",         "name",        "link",        "logo",
    "sorting", "create_user", "update_user", "create_time", "update_time"};

}  // namespace

UpdateRow TagUpdates::next(const StagingList& list, std::size_t row, std::optional<std::int64_t> nuvok_id) {
    const std::int64_t id = text_to_int(list.cell(row, 0));
    auto [item, first] = tags_so_far_.try_emplace(id);
    std::string& tags = item->second;
    if (!first) tags += ',';
    tags += undo_quote_doubling(list.cell(row, 1));
    // An id that names no item fails the row: otherwise the tags of an item
    // imported without its DedeCMS id would vanish under a success line.
    return UpdateRow{"zq_content", "tags", tags, nuvok_id.value_or(id),
                     "更新1条tags失败，NUVOKCMS中没有ID为" + tag_log_id(list, row) +
                         std::string(missing_item_) + "执行时间："};
}

std::string tag_log_id(const StagingList& list, std::size_t row) { return list.cell(row, 0); }

InsertRow link_row(const StagingList& list, std::size_t row, std::string_view now, std::string group) {
    return InsertRow{"zq_link",
                     kLinkColumns,
                     {"cn", std::move(group), list.cell(row, 0), undo_quote_doubling(list.cell(row, 1)),
                      undo_quote_doubling(list.cell(row, 2)), "255", "admin", "admin", std::string(now),
                      std::string(now)}};
}

}  // namespace dede
