/*
 * Pairs the name of each MySQL target button with the function it runs.
 */
#include "mysql_target/mysql_operations.h"

#include <array>

namespace dede::mysql_target {

// The static array keeps the returned span valid after the call; its size of 9 has to change with
// the list.
std::span<const ButtonOperation> mysql_button_operations() {
    static constexpr std::array<ButtonOperation, 9> operations{{
        {"按钮18", reset_category_table},
        {"按钮19", reset_content_table},
        {"按钮20", create_categories},
        {"按钮17", import_content},
        {"按钮29", import_single_pages},
        {"按钮36", update_tags},
        {"按钮33", import_links},
        {"按钮4", query_url_articles},
        {"按钮2", rewrite_detail_urls},
    }};
    return operations;
}

}  // namespace dede::mysql_target
