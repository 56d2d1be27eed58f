/*
 * Lists the arctype rows whose ispart is 1 in the content list, leaving the query and its progress
 * to query_table_into_list.
 */
#include "source/row_fillers.h"
#include "source/source_flow.h"
#include "source/source_operations.h"
#include "source/staging_layouts.h"

namespace dede {

void query_single_pages(Form& form) {
    static constexpr ProgressButton kButton{"按钮27", "查询单页"};
    query_table_into_list(form, kButton, "arctype where ispart = 1", kContentList, fill_single_page_row);
}

}  // namespace dede
