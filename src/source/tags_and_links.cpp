#include <array>

#include "common/staging_list.h"
#include "common/text.h"
#include "source/source_flow.h"
#include "source/source_operations.h"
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
    query_table_into_list(
        form, button, table, list_name,
        [&cells](const ResultSet& result, StagingList& list, std::size_t row) {
            for (std::size_t column = 0; column < N; ++column) {
                const std::string_view value = result.field_text(cells[column].field);
                list.set_cell(row, column,
                              cells[column].quote_doubled ? double_single_quotes(value) : std::string(value));
            }
        });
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
