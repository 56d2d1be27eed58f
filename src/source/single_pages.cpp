#include "common/form.h"
#include "common/staging_list.h"
#include "common/text.h"
#include "common/time_text.h"
#include "source/source_flow.h"
#include "source/source_operations.h"
#include "source/sql_inputs.h"
#include "source/staging_layouts.h"

namespace dede {

void query_single_pages(Form& form) {
    static constexpr ProgressButton kButton{"按钮27", "查询单页"};
    const SourceSettings settings = read_source_settings(form);
    if (!check_table_prefix(form, settings)) return;
    auto connection = connect_source(form, settings);
    if (!connection) return;
    set_busy(form, &kButton);
    auto result = run_source_query(form, *connection, select_all_from(settings, "arctype where ispart = 1"),
                                   kLongBatchFailure, &kButton);
    if (!result) return;
    StagingList& list = form.staging_list(kContentList);
    apply_append_rule(form, list);
    using namespace content_col;
    for (bool more = result->first_row(); more; more = result->next_row()) {
        const std::size_t row = list.add_row();
        const auto quoted = [&](std::string_view name) {
            return double_single_quotes(result->field_text(name));
        };
        list.set_cell(row, kCategoryId, std::string(result->field_text("id")));
        list.set_cell(row, kTitle, quoted("typename"));
        list.set_cell(row, kBody, quoted("content"));
        list.set_cell(row, kKeywords, quoted("keywords"));
        list.set_cell(row, kDescription, quoted("description"));
        list.set_cell(row, kTime, standard_time_text(current_local_time()));
        list.set_cell(row, kItemId, std::string(result->field_text("id")));
        form.process_events();
    }
    result.reset();
    connection.reset();
    set_idle(form, &kButton);
    report_row_count(form, "成功查出", list);
}

}  // namespace dede
