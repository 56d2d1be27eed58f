#include "sqlite_target/sqlite_operations.h"

#include <array>

namespace dede::sqlite_target {

void choose_target_file(Form&) {}
void reset_category_table(Form&) {}
void reset_content_table(Form&) {}
void create_categories(Form&) {}
void import_content(Form&) {}
void import_single_pages(Form&) {}
void update_tags(Form&) {}
void import_links(Form&) {}
void query_url_articles(Form&) {}
void rewrite_detail_urls(Form&) {}

std::span<const ButtonOperation> sqlite_button_operations() {
    static constexpr std::array<ButtonOperation, 10> operations{{
        {"按钮5", choose_target_file},
        {"按钮9", reset_category_table},
        {"按钮10", reset_content_table},
        {"按钮12", create_categories},
        {"按钮8", import_content},
        {"按钮28", import_single_pages},
        {"按钮35", update_tags},
        {"按钮32", import_links},
        {"按钮3", query_url_articles},
        {"按钮1", rewrite_detail_urls},
    }};
    return operations;
}

}  // namespace dede::sqlite_target
