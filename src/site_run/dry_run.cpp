/*
 * Completes a dry run's counts in two stages. The first raises the detail URL total to the sum of
 * the mapped steps that write to the same table; the second asks the source, kind by kind, how
 * many archives stay behind and for what reason. The second stage needs the category codes
 * expected in the target, gathered beforehand from the target itself and from the categories this
 * run would write.
 */
#include "site_run/dry_run.h"

#include <set>

#include "common/text.h"
#include "site_run/step_helpers.h"
#include "source/site_queries.h"

using namespace dede::step_kinds;

namespace dede::site_migration {

namespace {

// The category codes the target will hold when the run comes to the content.
std::set<std::string> codes_after_categories(StepHelpers& helpers) {
    std::set<std::string> codes;
    if (!helpers.context().fresh) {
        // A target without its tables yet simply has no codes.
        if (const auto rows = helpers.context().target.select("SELECT scode FROM zq_content_sort"))
            for (const auto& row : *rows) codes.insert(row.at(0));
    }
    if (runs(helpers.options(), Part::categories))
        for (const SiteCategory& category : helpers.site().all())
            codes.insert(std::to_string(helpers.site().code(category.id)));
    return codes;
}

}  // namespace

bool complete_dry_run(StepHelpers& helpers, std::vector<StepProgress>& counted) {
    RunContext& c = helpers.context();
    // Every item and page the run moves gets its detail URL: the rows the
    // step table maps into the content table.
    const step_kinds::StepFacts& detail_urls = step_kinds::part_facts(Part::urls);
    std::int64_t items = 0;
    for (const StepProgress& step : counted) {
        // A step whose name is not in the step table adds nothing.
        const step_kinds::StepFacts* facts = step_kinds::step_named(step.name, c.steps);
        if (facts && facts->mapped && facts->table == detail_urls.table) items += step.total;
    }
    for (StepProgress& step : counted)
        if (step.name == detail_urls.name) step.total = std::max(step.total, items);

    const std::set<std::string> codes = codes_after_categories(helpers);
    for (const ContentKind& kind : helpers.site().content_kinds()) {
        // A kind without categories is still reported, with its counts left at their defaults.
        LeftOut left{kind.label};
        if (!kind.category_ids.empty()) {
            const ArchiveSelection chosen{kind.addon_table, joined_ids(kind.category_ids), kind.channel};
            std::optional<ResultSet> rows =
                c.source.select(archive_left_out_statement(helpers.prefix(), chosen));
            if (!rows) return false;
            for (bool more = rows->first_row(); more; more = rows->next_row()) {
                left.not_published += text_to_int(rows->field_text("unpublished"));
                left.no_addon_row += text_to_int(rows->field_text("no_addon"));
                const std::int64_t category = text_to_int(rows->field_text("typeid"));
                // The source's category id is translated to its code before the lookup, and
                // compared as text because the target's codes are read as text. A category mapped
                // from 12 to 40 is looked up as "40".
                if (!codes.contains(std::to_string(helpers.site().code(category))))
                    left.category_without_code += text_to_int(rows->field_text("listed"));
            }
        }
        c.result.left_out.push_back(std::move(left));
    }
    return true;
}

}  // namespace dede::site_migration
