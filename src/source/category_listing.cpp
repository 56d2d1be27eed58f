#include "source/category_listing.h"

#include "common/form.h"
#include "common/staging_list.h"
#include "common/text.h"
#include "source/row_fillers.h"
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
    for (bool more = result->first_row(); more; more = result->next_row())
        fill_category_row(*result, list, list.add_row(), subname_field, pic_field);
    result.reset();
    connection.reset();
    form.show_log();
    form.message("查询成功");
}

}  // namespace dede
