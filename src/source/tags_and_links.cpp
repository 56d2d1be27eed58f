/*
 * Fills the tag and link lists through one shared routine, query_table_into_list; the two calls
 * differ only in button, table name, target list and row filler.
 */
#include "source/row_fillers.h"
#include "source/source_flow.h"
#include "source/source_operations.h"
#include "source/staging_layouts.h"

namespace dede {

void query_tags(Form& form) {
    static constexpr ProgressButton kButton{"按钮34", "查询文章tags"};
    query_table_into_list(form, kButton, "taglist", kTagList, fill_tag_row);
}

void query_friend_links(Form& form) {
    static constexpr ProgressButton kButton{"按钮31", "查询友情链接"};
    query_table_into_list(form, kButton, "flink", kLinkList, fill_link_row);
}

}  // namespace dede
