#include <array>

#include "common/form.h"
#include "common/staging_list.h"
#include "common/text.h"
#include "source/batched_query.h"
#include "source/content_parsers.h"
#include "source/content_rows.h"
#include "source/source_operations.h"
#include "source/sql_inputs.h"

namespace dede {

namespace {
// A field of the custom addon table copied into a content-list column.
struct CustomFieldMapping {
    std::string_view source_field_box;
    std::string_view target_field_box;
    std::string_view position_box;
};

constexpr std::array kMappings = {
    CustomFieldMapping{"编辑框26", "编辑框3", "编辑框6"},
    CustomFieldMapping{"编辑框4", "编辑框5", "编辑框17"},
    CustomFieldMapping{"编辑框28", "编辑框29", "编辑框30"},
};

void apply_mappings(const Form& form, const ResultSet& result, StagingList& list, std::size_t row) {
    for (const CustomFieldMapping& mapping : kMappings) {
        const std::string source_field = form.text(mapping.source_field_box);
        if (source_field.empty()) continue;
        std::string value(result.field_text(source_field));
        if (form.text(mapping.target_field_box) == "pics") value = parse_ddimg_list(value);
        const long long column = static_cast<long long>(text_to_int(form.text(mapping.position_box))) - 1;
        if (column < 0 || column >= static_cast<long long>(list.column_count())) continue;
        const auto index = static_cast<std::size_t>(column);
        list.set_cell(row, index,
                      is_quote_doubled_content_column(index) ? double_single_quotes(value) : value);
    }
}

BatchStatement custom_model_statement(const Form& form, const SourceSettings& settings, long long first,
                                      long long last) {
    if (!is_sql_name(settings.table_prefix)) return {{}, std::string(kPrefixRefused)};
    const std::string table = form.text("编辑框25");
    if (!is_sql_name(table)) return {{}, std::string(kCustomTableRefused)};
    const std::string channel = form.text("编辑框27");
    if (!is_whole_number(channel)) return {{}, std::string(kCustomChannelRefused)};
    const auto ids = id_list_for_sql(form.text("编辑框23"));
    if (!ids) return {{}, std::string(kCustomCategoryIdsRefused)};
    return {archive_batch_statement(settings.table_prefix, table, *ids, channel, first, last), {}};
}
}  // namespace

void query_custom_model(Form& form) {
    const BatchedQuery query{{"按钮30", "查询自定义模型"},
                             kLongBatchFailure,
                             "成功查出",
                             custom_model_statement,
                             [](const Form& f, const ResultSet& result, StagingList& list, std::size_t row) {
                                 set_archive_cells(list, row, result);
                                 apply_mappings(f, result, list, row);
                             }};
    run_batched_query(form, query);
}

}  // namespace dede
