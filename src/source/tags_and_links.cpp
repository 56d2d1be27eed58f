#include <array>

#include "common/form.h"
#include "common/staging_list.h"
#include "common/text.h"
#include "source/source_flow.h"
#include "source/source_operations.h"
#include "source/sql_inputs.h"
#include "source/staging_layouts.h"

namespace dede {

namespace {
struct TableCell {
    std::string_view field;
    bool quote_doubled;
};

// Reads a whole DedeCMS table into a staging list, one row per table row.
template <std::size_t N>
void query_whole_table(Form& form, const ProgressButton& button, std::string_view table,
                       std::string_view list_name, const std::array<TableCell, N>& cells) {
    const SourceSettings settings = read_source_settings(form);
    if (!check_table_prefix(form, settings)) return;
    auto connection = connect_source(form, settings);
    if (!connection) return;
    set_busy(form, &button);
    auto result =
        run_source_query(form, *connection, select_all_from(settings, table), kLongBatchFailure, &button);
    if (!result) return;
    StagingList& list = form.staging_list(list_name);
    apply_append_rule(form, list);
    for (bool more = result->first_row(); more; more = result->next_row()) {
        const std::size_t row = list.add_row();
        for (std::size_t column = 0; column < N; ++column) {
            const std::string_view value = result->field_text(cells[column].field);
            list.set_cell(row, column,
                          cells[column].quote_doubled ? double_single_quotes(value) : std::string(value));
        }
        form.process_events();
    }
    result.reset();
    connection.reset();
    set_idle(form, &button);
    report_row_count(form, "成功查出", list);
}
}  // namespace

void query_tags(Form& form) {
    static constexpr ProgressButton kButton{"按钮34", "查询文章tags"};
    query_whole_table(form, kButton, "taglist", kTagList,
                      std::array{TableCell{"aid", false}, TableCell{"tag", true}});
}

void query_friend_links(Form& form) {
    static constexpr ProgressButton kButton{"按钮31", "查询友情链接"};
    query_whole_table(
        form, kButton, "flink", kLinkList,
        std::array{TableCell{"webname", false}, TableCell{"url", true}, TableCell{"logo", true}});
}

}  // namespace dede
