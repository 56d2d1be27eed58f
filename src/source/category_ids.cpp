/*
 * Collects the ids of arctype rows, all of them or those of one channeltype, into a single text
 * box. The public functions differ only in the statement tail they hand to the shared helper. The
 * helper checks the table prefix, connects, runs the query and joins the ids, and returns at the
 * first step that fails, before it writes the box.
 */
#include <string>

#include "common/form.h"
#include "source/source_flow.h"
#include "source/source_operations.h"
#include "source/sql_inputs.h"

namespace dede {

namespace {
// Writes the ids of the categories that the tail selects, each followed by
// a comma, into the id output box.
void gather_category_ids(Form& form, std::string_view statement_tail) {
    const SourceSettings settings = read_source_settings(form);
    if (!check_table_prefix(form, settings)) return;
    auto connection = connect_source(form, settings);
    if (!connection) return;
    auto result =
        run_source_query(form, *connection, select_all_from(settings, statement_tail), kIdGatheringFailure);
    if (!result) return;
    std::string ids;
    // Ids 3 and 7 give "3,7,": the last id has its comma too. Without rows the text stays empty
    // and replaces what the box held.
    for (bool more = result->first_row(); more; more = result->next_row()) {
        ids.append(result->field_text("id")).append(",");
    }
    form.set_text("编辑框18", ids);
    form.show_log();
}
}  // namespace

void gather_all_category_ids(Form& form) { gather_category_ids(form, "arctype order by id asc"); }
void gather_article_category_ids(Form& form) {
    gather_category_ids(form, "arctype where channeltype = 1 order by id asc");
}
void gather_image_set_category_ids(Form& form) {
    gather_category_ids(form, "arctype where channeltype=2 order by id asc");
}
void gather_software_category_ids(Form& form) {
    gather_category_ids(form, "arctype where channeltype = 3 order by id asc");
}
void gather_product_category_ids(Form& form) {
    gather_category_ids(form, "arctype where channeltype = 6 order by id asc");
}

}  // namespace dede
