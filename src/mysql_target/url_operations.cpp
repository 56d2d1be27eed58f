// The detail-URL listing and rewrite of dede_to_mysql. The batches and the
// pattern expansion are those of the SQLite target; a name is always built
// from the item's id.

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "common/form.h"
#include "common/staging_list.h"
#include "common/text.h"
#include "mysql_target/mysql_operations.h"
#include "mysql_target/row_writer.h"
#include "mysql_target/target_connection.h"
#include "mysql_target/value_literal.h"
#include "source/batched_query.h"
#include "source/source_flow.h"
#include "source/staging_layouts.h"
#include "target_rows/url_pattern.h"

namespace dede::mysql_target {

namespace {

constexpr std::string_view kQueryButton = "按钮4";
constexpr std::string_view kQueryCaption = "查询nuvokcms mysql需要改URL的文章";

// The highest id of zq_content (0 for an empty table); nothing when the
// server did not answer.
std::optional<std::int64_t> highest_id(SourceConnection& connection) {
    std::optional<ResultSet> result =
        query_target(connection, "select * from zq_content order by id desc limit 0,1");
    if (!result) return std::nullopt;
    return result->next_row() ? text_to_int(result->field_text("id")) : 0;
}

// One batch into the content list; false when it stopped the listing (its
// failure is reported: after an earlier batch, as a listing stopped partway).
bool list_batch(Form& form, std::span<const std::string> codes, std::int64_t batch,
                std::int64_t& highest_listed) {
    StagingList& list = form.staging_list(kContentList);
    const PartialListing partial{batch, kBatchSize * batch - (kBatchSize - 1), kBatchSize * batch,
                                 highest_listed, list.row_count()};
    const SourceSettings settings = read_target_settings(form);
    if (!check_target_settings(form, settings)) {
        form.set_button(kQueryButton, kQueryCaption, true);
        return false;
    }
    ConnectFailure failure;
    std::optional<SourceConnection> connection = connect_target(settings, &failure);
    if (!connection && batch > 1) {
        form.set_button(kQueryButton, kQueryCaption, true);
        report_listing_stopped(form, kConnectionCause, partial, nullptr, &failure);
        return false;
    }
    if (!connection) {
        report_connect_failure(form, failure);
        form.set_button(kQueryButton, kQueryCaption, true);
        return false;
    }
    // The codes go into the query as values, never as SQL text.
    std::optional<ResultSet> result =
        query_target(*connection, url_batch_statement(codes, batch, value_literal));
    if (!result && batch > 1) {
        form.set_button(kQueryButton, kQueryCaption, true);
        report_listing_stopped(form, kQueryCause, partial, &*connection);
        return false;
    }
    if (!result) {
        form.log_prepend(kLongBatchFailure.log_line);
        report_timeout(form, *connection);
        form.set_button(kQueryButton, kQueryCaption, true);
        form.show_log();
        form.message(kLongBatchFailure.message);
        return false;
    }
    if (batch == 1) apply_append_rule(form, list);
    while (result->next_row()) {
        const std::size_t row = list.add_row();
        list.set_cell(row, url_col::kCreateTime, std::string(result->field_text("create_time")));
        list.set_cell(row, url_col::kId, std::string(result->field_text("id")));
        highest_listed = std::max<std::int64_t>(highest_listed, text_to_int(result->field_text("id")));
        form.process_events();
    }
    return true;
}

}  // namespace

void query_url_articles(Form& form) {
    // Read once: the window stays usable between batches, and every batch
    // lists the codes the listing started with.
    const std::string codes_text = form.text("编辑框2");
    if (codes_text.empty()) return form.message("请输入nuvokcms分类ID号");
    std::optional<SourceConnection> connection = connect_target_or_report(form);
    if (!connection) return;
    const std::optional<std::int64_t> highest = highest_id(*connection);
    if (!highest) {
        form.log_prepend(kHighestIdFailure.log_line);
        report_timeout(form, *connection);
        form.show_log();
        return form.message(kHighestIdFailure.message);
    }
    connection.reset();
    form.set_button(kQueryButton, "查询中……", false);
    const std::vector<std::string> codes = url_category_codes(codes_text);
    const long long batches = batch_count(*highest);
    std::int64_t highest_listed = 0;
    for (std::int64_t batch = 1; batch <= batches; ++batch)
        if (!list_batch(form, codes, batch, highest_listed)) return;
    form.set_button(kQueryButton, kQueryCaption, true);
    report_row_count(form, "成功查出", form.staging_list(kContentList));
}

void rewrite_detail_urls(Form& form) {
    if (form.text("编辑框1").empty()) return form.message("请输入url格式");
    const StagingList& list = form.staging_list(kContentList);
    write_rows(
        form, list.row_count(),
        [&](std::size_t row) {
            const std::string id = detail_url_log_id(list, row);
            return PlannedMysqlRow{{detail_url_update(list, row, form.text("编辑框1"), false), id},
                                   "原内容ID为：" + id};
        },
        kContentItemTexts, BusyButton{"按钮2", "url更新到nuvokcms mysql", "更新……"});
}

}  // namespace dede::mysql_target
