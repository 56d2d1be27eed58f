#include <array>
#include <vector>

#include "common/form.h"
#include "common/staging_list.h"
#include "common/text.h"
#include "source/batched_query.h"
#include "source/row_fillers.h"
#include "source/source_operations.h"
#include "source/sql_inputs.h"

namespace dede {

namespace {
// The boxes of each field copy: field, target, position.
struct CustomFieldBoxes {
    std::string_view field;
    std::string_view target;
    std::string_view position;
};

constexpr std::array kFieldBoxes = {
    CustomFieldBoxes{"编辑框26", "编辑框3", "编辑框6"},
    CustomFieldBoxes{"编辑框4", "编辑框5", "编辑框17"},
    CustomFieldBoxes{"编辑框28", "编辑框29", "编辑框30"},
};

// Returns one entry for each row of boxes, also when they are empty; fill_custom_row skips an
// entry without a field name.
std::vector<CustomFieldCopy> read_field_copies(const Form& form) {
    std::vector<CustomFieldCopy> copies;
    for (const CustomFieldBoxes& boxes : kFieldBoxes)
        copies.push_back({form.text(boxes.field), form.text(boxes.target), form.text(boxes.position)});
    return copies;
}

// Checks the parts in turn and returns the refusal of the first that fails, so one message names
// one box to correct.
BatchStatement custom_model_statement(const Form& form, const SourceSettings& settings, long long first,
                                      long long last) {
    if (!is_sql_name(settings.table_prefix)) return {{}, std::string(kPrefixRefused)};
    // The table name is used as typed, with no prefix added, unlike the addon tables of the fixed
    // channels.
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
                             [](const Form& f, const SourceSettings& settings, const ResultSet& result,
                                StagingList& list, std::size_t row) {
                                 fill_custom_row(read_field_copies(f), result, list, row,
                                                 settings.zone_seconds);
                             }};
    run_batched_query(form, query);
}

}  // namespace dede
