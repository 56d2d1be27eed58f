// Detail URLs: the rows the run wrote into the site's categories get the
// file name of the URL pattern, as the URL buttons give it.

#include "common/text.h"
#include "site_run/step_tracker.h"
#include "site_run/steps/steps.h"
#include "source/staging_layouts.h"
#include "target_rows/link_tag_rows.h"
#include "target_rows/stored_text.h"
#include "target_rows/url_pattern.h"

using namespace dede::site_profile;

namespace dede::site_migration {

namespace {

// The codes of every category, as "查询所有分类ID" gathers them for the listing.
std::vector<std::string> url_codes(const StepHelpers& helpers) {
    std::set<std::string> codes;
    for (const SiteCategory& category : helpers.site().all())
        codes.insert(std::to_string(helpers.site().code(category.id)));
    return {codes.begin(), codes.end()};
}

// The condition on a content row of the site's categories.
std::string in_site_categories(StepHelpers& helpers) {
    std::string values;
    for (const std::string& code : url_codes(helpers)) {
        if (!values.empty()) values += ',';
        values += helpers.context().target.value_text(code);
    }
    return values.empty() ? std::string() : "scode in (" + values + ")";
}

std::string url_filter(StepHelpers& helpers) {
    const std::string categories = in_site_categories(helpers);
    if (categories.empty()) return {};
    // Only rows the migration map links to a DedeCMS item or page: the site's
    // own rows in those categories keep their file names.
    return categories + " and " + helpers.map().mapped_content_condition();
}

// A file name the pattern already made: rewriting it again would put the
// pattern around the pattern.
bool already_in_pattern(std::string_view filename, std::string_view pattern, std::string_view date_time) {
    const std::string marked = expand_detail_url(pattern, date_time, "\x01");
    const std::size_t mark = marked.find('\x01');
    if (mark == std::string::npos) return filename == marked;
    const std::string_view before = std::string_view(marked).substr(0, mark);
    const std::string_view after = std::string_view(marked).substr(mark + 1);
    return filename.size() > before.size() + after.size() && filename.starts_with(before) &&
           filename.ends_with(after);
}

// One batch of the rows of one kind: false when the step must end.
bool set_urls(StepHelpers& helpers, StepTracker& tracker, const TextRows& rows) {
    const MigrationOptions& options = helpers.options();
    const bool by_filename = helpers.context().target.url_names_by_filename();
    StagingList list(content_list_columns());
    for (const auto& values : rows) {
        const std::size_t row = list.add_row();
        list.set_cell(row, url_col::kId, values.at(1));
        list.set_cell(row, url_col::kCreateTime, values.at(2));
        if (by_filename) list.set_cell(row, url_col::kFilename, shown_text(values.at(3)));
    }
    // A file name the webmaster gave (or any edit of the row since the run
    // wrote it) stays; one already as the pattern makes it is not written again.
    std::vector<std::pair<std::size_t, UpdateRow>> updates;
    std::vector<std::int64_t> rewritten;
    for (std::size_t row = 0; row < list.row_count(); ++row) {
        const std::string& written = rows[row].at(4);
        UpdateRow update = detail_url_update(list, row, options.url_pattern, by_filename);
        if ((!written.empty() && written != rows[row].at(5)) || shown_text(rows[row].at(3)) == update.value ||
            (by_filename && already_in_pattern(list.cell(row, url_col::kFilename), options.url_pattern,
                                               list.cell(row, url_col::kCreateTime)))) {
            tracker.add_already_there();
            continue;
        }
        rewritten.push_back(update.id);
        updates.emplace_back(row, std::move(update));
    }
    return helpers.rewriting("zq_content", rewritten, [&] {
        for (auto& [row, update] : updates) {
            if (helpers.stopping()) return false;
            const std::string id = detail_url_log_id(list, row);
            if (!helpers.write(tracker, {std::move(update), id}, RowKind::url, "原内容ID为：" + id,
                               text_to_int(id)))
                return false;
        }
        return true;
    });
}

bool stream_urls(StepHelpers& helpers, StepTracker& tracker) {
    RunContext& c = helpers.context();
    const std::string filter = url_filter(helpers);
    if (filter.empty() || helpers.options().url_pattern.empty()) return true;
    if (const auto total = helpers.count_select("SELECT count(*) FROM zq_content WHERE " + filter)) {
        tracker.set_total(*total);
    }
    const auto kinds = helpers.map().content_kinds();
    if (!kinds) return helpers.target_unanswered();
    // Kind by kind along the map's key: a query over every mapped row for
    // each batch would make the step grow with the square of the site.
    const std::string categories = in_site_categories(helpers);
    // With the fingerprints as written and as the row is now.
    const std::string columns =
        "t.id, t.create_time, t.filename, m." + std::string(kNuvokFingerprint) + ", " +
        helpers.map().current_fingerprint_sql(map_table_named("zq_content"), c.run_number);
    for (const std::string& kind : *kinds) {
        for (std::int64_t after = 0;;) {
            if (helpers.stopping()) return false;
            const auto rows = helpers.map().content_rows_of(kind, columns, categories, after,
                                                            static_cast<std::size_t>(c.batch_size));
            if (!rows) return helpers.target_unanswered();
            if (rows->empty()) break;
            after = text_to_int(rows->back().at(0));
            if (!set_urls(helpers, tracker, *rows)) return false;
        }
    }
    return true;
}

}  // namespace

Step detail_urls_step(StepHelpers& helpers) {
    return {.count = [&helpers]() -> std::optional<std::int64_t> {
                const std::string filter = url_filter(helpers);
                if (filter.empty()) return 0;
                // Unknown before the content is written; the step counts again when it starts.
                return helpers.count_select("SELECT count(*) FROM zq_content WHERE " + filter).value_or(0);
            },
            .stream = [&helpers](StepTracker& tracker) { return stream_urls(helpers, tracker); }};
}

}  // namespace dede::site_migration
