/*
 * Classifies a database by comparing its table names, case included, with a fixed list, and words
 * a short summary of them. Both functions skip the same ignored names, so a database classed as
 * empty also gives an empty summary.
 */
#include "target_rows/target_tables.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "target_rows/migration_map.h"

namespace dede {

namespace {

// NuvokCMS's own tables, any one of which makes a database NuvokCMS's (a
// reset cut short may have left the category or content table out).
constexpr std::array<std::string_view, 17> kNuvokcmsTables = {
    "zq_area",           "zq_company",      "zq_config",  "zq_content", "zq_content_ext",
    "zq_content_sort",   "zq_extfield",     "zq_label",   "zq_link",    "zq_member",
    "zq_member_comment", "zq_member_group", "zq_message", "zq_model",   "zq_site",
    "zq_slide",          "zq_tags"};

bool counts_as_nothing(std::string_view table) {
    return table == kMapTable || table == kMapSitesTable || table == kMapUpgradeTable ||
           table.starts_with("sqlite_");
}

}  // namespace

TargetContents contents_of(std::span<const std::string> tables) {
    bool other = false;
    for (const std::string& table : tables) {
        // One match settles it, even after unknown tables were seen: "wp_posts" followed by
        // "zq_site" is still nuvokcms. Foreign can therefore be told only once the loop has ended.
        if (std::find(kNuvokcmsTables.begin(), kNuvokcmsTables.end(), table) != kNuvokcmsTables.end())
            return TargetContents::nuvokcms;
        if (!counts_as_nothing(table)) other = true;
    }
    return other ? TargetContents::foreign : TargetContents::empty;
}

std::string some_tables(std::span<const std::string> tables) {
    constexpr std::size_t kNamed = 3;
    std::string text;
    std::size_t named = 0;
    for (const std::string& table : tables) {
        if (counts_as_nothing(table)) continue;
        // `named` goes on counting past the three names that are written, so five tables give
        // "a、b、c 等 5 个".
        if (named++ < kNamed) (text.empty() ? text : text += "、") += table;
    }
    if (named > kNamed) text += " 等 " + std::to_string(named) + " 个";
    return text;
}

}  // namespace dede
