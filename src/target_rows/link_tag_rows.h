#pragma once
// The tag updates of zq_content and the zq_link rows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/staging_list.h"
#include "target_rows/target_row.h"

namespace dede {

// The tag updates of one run. The list holds one row per (item, tag) and
// each row runs its own UPDATE, which replaces the whole tags value; so each
// row sets the tags of the item whose id is the number in column 0 to every
// tag of that item listed so far, in list order, joined by "," (a, then a,b,
// then a,b,c), and the item ends with all of its tags.
inline constexpr std::string_view kTagButtonMissingItem = "的内容，请先勾选“使用原文章ID”导入文章。";
// The whole-site run knows why: the item itself was not written.
inline constexpr std::string_view kTagRunMissingItem = "的内容（该内容未写入NUVOKCMS）。";

class TagUpdates {
public:
    // What the failure line of an id that names no item says after the id:
    // the buttons' advice by default.
    explicit TagUpdates(std::string_view missing_item = kTagButtonMissingItem)
        : missing_item_(missing_item) {}
    // Call once per row, in list order. The row goes to `nuvok_id` when the
    // item got a new id, else to its DedeCMS id.
    UpdateRow next(const StagingList& list, std::size_t row, std::optional<std::int64_t> nuvok_id = {});

private:
    std::unordered_map<std::int64_t, std::string> tags_so_far_;
    std::string_view missing_item_;
};
std::string tag_log_id(const StagingList& list, std::size_t row);

// Every link is written with area code "cn", in group 1 unless `group` says
// otherwise (the whole-site run keeps DedeCMS's link type); `now` for both times.
InsertRow link_row(const StagingList& list, std::size_t row, std::string_view now, std::string group = "1");

}  // namespace dede
