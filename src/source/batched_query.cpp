#include "source/batched_query.h"

#include <algorithm>

#include "common/form.h"
#include "common/staging_list.h"
#include "common/text.h"
#include "source/site_zone.h"
#include "source/staging_layouts.h"

namespace dede {

namespace {
// Nothing when a failure path ran; 0 for an empty archives table. The
// site's time zone is read on the same connection, once for the listing.
std::optional<long long> highest_archive_id(Form& form, const SourceSettings& settings, int& zone_seconds) {
    auto connection = connect_source(form, settings);
    if (!connection) return std::nullopt;
    zone_seconds = read_zone_seconds(*connection, settings.table_prefix);
    const std::string statement =
        "select * from " + settings.table_prefix + "archives order by id desc limit 0,1";
    auto result = run_source_query(form, *connection, statement, kHighestIdFailure);
    if (!result) return std::nullopt;
    return result->first_row() ? text_to_int(result->field_text("id")) : 0;
}
}  // namespace

// An id of 2500 gives 3 batches and an empty table gives 1, so the first-batch steps of the loop
// run in either case.
long long batch_count(long long highest_id) { return highest_id / kBatchSize + 1; }

std::string archive_batch_statement(std::string_view table_prefix, std::string_view addon_table,
                                    std::string_view category_ids, std::string_view channel, long long first,
                                    long long last) {
    // category_ids stands inside "in (...)", so it has to be a non-empty comma-separated list.
    // Despite the left join, an archive without an addon row is not returned: its aid is null and
    // fails the between test.
    std::string s = "SELECT arc.*, addt.* From `";
    s.append(table_prefix).append("archives` arc LEFT JOIN `");
    s.append(addon_table).append("` addt ON addt.aid=arc.id  WHERE arc.typeid in (");
    s.append(category_ids).append(") and arc.channel=").append(channel);
    s.append(" and arc.arcrank=0 and aid between ").append(std::to_string(first));
    s.append(" and ").append(std::to_string(last));
    return s;
}

void run_batched_query(Form& form, const BatchedQuery& query) {
    // Refuse unsafe boxes before anything is opened.
    if (const auto check = query.statement(form, read_source_settings(form), 1, kBatchSize);
        !check.refusal.empty()) {
        form.message(check.refusal);
        return;
    }
    int zone_seconds = kDefaultZoneSeconds;
    const auto highest_id = highest_archive_id(form, read_source_settings(form), zone_seconds);
    if (!highest_id) return;

    const ProgressButton* button = &query.button;
    set_busy(form, button);
    StagingList& list = form.staging_list(kContentList);
    const long long batches = batch_count(*highest_id);
    long long highest_listed = 0;
    for (long long k = 1; k <= batches; ++k) {
        const long long first = kBatchSize * k - (kBatchSize - 1), last = kBatchSize * k;
        SourceSettings settings = read_source_settings(form);
        settings.zone_seconds = zone_seconds;
        const BatchStatement statement = query.statement(form, settings, first, last);
        if (!statement.refusal.empty()) {
            set_idle(form, button);
            form.message(statement.refusal);
            return;
        }
        // Once a batch has answered, a failure says how far the listing got.
        const PartialListing partial{k, first, last, highest_listed, list.row_count()};
        const PartialListing* stopped = k > 1 ? &partial : nullptr;
        auto connection = connect_source(form, settings, button, stopped);
        if (!connection) return;
        auto result =
            run_source_query(form, *connection, statement.text, query.batch_failure, button, stopped);
        if (!result) return;
        if (k == 1) apply_append_rule(form, list);
        for (bool more = result->first_row(); more; more = result->next_row()) {
            const std::size_t row = list.add_row();
            query.fill_row(form, settings, *result, list, row);
            highest_listed =
                std::max<long long>(highest_listed, text_to_int(list.cell(row, content_col::kItemId)));
            form.process_events();
        }
    }
    set_idle(form, button);
    report_row_count(form, query.success_word, list);
}

}  // namespace dede
