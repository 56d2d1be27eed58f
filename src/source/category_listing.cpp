#include "source/category_listing.h"

#include "common/form.h"
#include "common/staging_list.h"
#include "common/text.h"
#include "source/source_flow.h"
#include "source/source_operations.h"
#include "source/sql_inputs.h"
#include "source/staging_layouts.h"

namespace dede {

std::string clean_typedir(std::string_view typedir) {
    std::string text = replace_all(typedir, "{cmspath}/", "", false);
    if (!text.empty() && text.front() == '/') text.erase(0, 1);
    return text;
}

std::string clean_template_name(std::string_view path) {
    if (path.empty()) return {};
    // A final "/" adds no piece, so the last piece is the one before it.
    std::string_view pieces = path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    const std::size_t slash = pieces.rfind('/');
    std::string piece(slash == std::string_view::npos ? pieces : pieces.substr(slash + 1));
    // A name that already ends in ".HTML" (any case) is kept: turning its
    // ".HTM" into ".html" would give "x.htmlL", a file that cannot exist.
    if (ascii_lower(piece).find(".html") == std::string::npos)
        piece = replace_all(piece, ".htm", ".html", true);
    return piece;
}

void list_categories(Form& form) {
    StagingList& list = form.staging_list(kCategoryList);
    list.clear();
    const SourceSettings settings = read_source_settings(form);
    if (!check_table_prefix(form, settings)) return;
    auto connection = connect_source(form, settings);
    if (!connection) return;
    auto result = run_source_query(form, *connection, select_all_from(settings, "arctype order by id asc"),
                                   kCategoryListingFailure);
    if (!result) return;
    const std::string subname_field = form.text("编辑框31");
    const std::string pic_field = form.text("编辑框32");
    for (bool more = result->first_row(); more; more = result->next_row()) {
        const std::size_t row = list.add_row();
        const auto field = [&](std::string_view name) { return std::string(result->field_text(name)); };
        list.set_cell(row, 0, field("id"));
        list.set_cell(row, 1, double_single_quotes(result->field_text("reid")));
        list.set_cell(row, 2, double_single_quotes(result->field_text("typename")));
        list.set_cell(row, 3, double_single_quotes(result->field_text("channeltype")));
        list.set_cell(row, 4, double_single_quotes(result->field_text("ispart")));
        list.set_cell(row, 5, clean_typedir(result->field_text("typedir")));
        list.set_cell(row, 6, field("seotitle"));
        list.set_cell(row, 7, field("keywords"));
        list.set_cell(row, 8, field("description"));
        list.set_cell(row, 9, clean_template_name(result->field_text("tempindex")));
        list.set_cell(row, 10, clean_template_name(result->field_text("templist")));
        list.set_cell(row, 11, clean_template_name(result->field_text("temparticle")));
        list.set_cell(row, 12, field("sortrank"));
        if (!subname_field.empty()) {
            const std::string subname = field(subname_field);
            list.set_cell(row, 13, subname.find('~') == std::string::npos ? subname : std::string());
        }
        if (!pic_field.empty()) {
            list.set_cell(row, 14, field(pic_field));
        }
    }
    result.reset();
    connection.reset();
    form.show_log();
    form.message("查询成功");
}

}  // namespace dede
