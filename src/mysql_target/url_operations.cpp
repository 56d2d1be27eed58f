// The detail-URL listing and rewrite of dede_to_mysql. The batches and the
// pattern expansion are those of the SQLite target; a name is always built
// from the item's id.

#include <string>

#include "common/form.h"
#include "common/staging_list.h"
#include "common/text.h"
#include "mysql_target/mysql_operations.h"
#include "mysql_target/row_writer.h"
#include "mysql_target/target_connection.h"
#include "mysql_target/value_literal.h"
#include "source/staging_layouts.h"
#include "sqlite_target/url_pattern.h"

namespace dede::mysql_target {

namespace {

constexpr std::string_view kQueryButton = "按钮4";
constexpr std::string_view kQueryCaption = "查询nuvokcms mysql需要改URL的文章";
constexpr std::string_view kCountFailed = "查询数据条数失败，请检查数据库链接信息或分类ID填写是否正确。";
constexpr std::string_view kBatchFailed =
    "数据查询失败，请检查数据库链接信息是否正确，特别是数据库前缀和栏目分类ID填写格式。或者退出杀毒软件再尝试"
    "。";

// The codes of 编辑框2 go into the query as values, never as SQL text.
std::string batch_query(std::string_view codes_text, std::int64_t batch) {
    std::string codes;
    for (const std::string& code : url_category_codes(codes_text)) {
        if (!codes.empty()) codes += ',';
        codes += value_literal(code);
    }
    return "SELECT * From `zq_content` WHERE scode in (" + codes + ")  and id between " +
           std::to_string(kUrlBatchSize * batch - kUrlBatchSize + 1) + " and " +
           std::to_string(kUrlBatchSize * batch);
}

// The highest id of zq_content (0 for an empty table); nothing when the
// server did not answer.
std::optional<std::int64_t> highest_id(SourceConnection& connection) {
    std::optional<ResultSet> result =
        query_target(connection, "select * from zq_content order by id desc limit 0,1");
    if (!result) return std::nullopt;
    return result->next_row() ? text_to_int(result->field_text("id")) : 0;
}

// One batch into the content list; false when it stopped the listing (its
// failure is reported).
bool list_batch(Form& form, std::string_view codes_text, std::int64_t batch) {
    std::optional<SourceConnection> connection = connect_target(form);
    if (!connection) {
        report_connect_failure(form);
        form.set_button(kQueryButton, kQueryCaption, true);
        return false;
    }
    std::optional<ResultSet> result = query_target(*connection, batch_query(codes_text, batch));
    if (!result) {
        form.log_prepend(std::string(kBatchFailed) + "执行时间：");
        form.set_button(kQueryButton, kQueryCaption, true);
        form.show_log();
        form.message(kBatchFailed);
        return false;
    }
    StagingList& list = form.staging_list(kContentList);
    if (batch == 1 && !form.is_checked("选择框4")) list.clear();
    while (result->next_row()) {
        const std::size_t row = list.add_row();
        list.set_cell(row, url_col::kCreateTime, std::string(result->field_text("create_time")));
        list.set_cell(row, url_col::kId, std::string(result->field_text("id")));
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
    std::optional<std::int64_t> highest;
    {
        std::optional<SourceConnection> connection = connect_target(form);
        if (!connection) return report_connect_failure(form);
        highest = highest_id(*connection);
    }
    if (!highest) {
        form.log_prepend(std::string(kCountFailed) + "执行时间：");
        form.show_log();
        return form.message(kCountFailed);
    }
    form.set_button(kQueryButton, "查询中……", false);
    const std::int64_t batches = url_batch_count(*highest);
    for (std::int64_t batch = 1; batch <= batches; ++batch)
        if (!list_batch(form, codes_text, batch)) return;
    form.set_button(kQueryButton, kQueryCaption, true);
    form.message("成功查出" + std::to_string(form.staging_list(kContentList).row_count()) + "条数据");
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
