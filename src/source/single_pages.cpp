#include "common/staging_list.h"
#include "common/text.h"
#include "common/time_text.h"
#include "source/source_flow.h"
#include "source/source_operations.h"
#include "source/staging_layouts.h"

namespace dede {

namespace {
void fill_single_page_row(const ResultSet& result, StagingList& list, std::size_t row) {
    using namespace content_col;
    const auto quoted = [&](std::string_view name) { return double_single_quotes(result.field_text(name)); };
    list.set_cell(row, kCategoryId, std::string(result.field_text("id")));
    list.set_cell(row, kTitle, quoted("typename"));
    list.set_cell(row, kBody, quoted("content"));
    list.set_cell(row, kKeywords, quoted("keywords"));
    list.set_cell(row, kDescription, quoted("description"));
    list.set_cell(row, kTime, current_time_text());
    list.set_cell(row, kItemId, std::string(result.field_text("id")));
}
}  // namespace

void query_single_pages(Form& form) {
    static constexpr ProgressButton kButton{"按钮27", "查询单页"};
    query_table_into_list(form, kButton, "arctype where ispart = 1", kContentList, fill_single_page_row);
}

}  // namespace dede
