/*
 * Carries out the form's button actions on a NuvokCMS SQLite file: choosing it, resetting tables,
 * writing staged rows and listing articles whose URLs need changing. Most actions first check
 * their required boxes, then open the file for that action alone. Most row writers pass a planner
 * to run_writer(), which turns each staging row into a PlannedRow and feeds it to a RowWriter;
 * create_categories() runs its own loop instead. query_url_articles() goes the other way, filling
 * the staging list that rewrite_detail_urls() later reads. sqlite_button_operations() ties the
 * actions to their buttons.
 */
#include "sqlite_target/sqlite_operations.h"

#include <algorithm>
#include <array>

#include "common/execution_log.h"
#include "common/form.h"
#include "common/rows_aside.h"
#include "common/staging_list.h"
#include "common/text.h"
#include "common/time_text.h"
#include "source/batched_query.h"
#include "source/source_flow.h"
#include "source/staging_layouts.h"
#include "sqlite_target/row_writer.h"
#include "sqlite_target/schema_scripts.h"
#include "sqlite_target/sqlite_file.h"
#include "target_rows/category_rows.h"
#include "target_rows/content_row_planner.h"
#include "target_rows/content_rows.h"
#include "target_rows/link_tag_rows.h"
#include "target_rows/stored_text.h"
#include "target_rows/url_pattern.h"

namespace dede::sqlite_target {
namespace {

// The form finds its controls by these exact strings, so they must match the form's own names.
constexpr std::string_view kFileBox = "编辑框7";
constexpr std::string_view kAreaCodeBox = "编辑框16";
constexpr std::string_view kBusyImporting = "导入中……";

constexpr std::string_view kChooseFileMessage = "请选择要导入的SQlite数据库";
constexpr std::string_view kAreaCodeMessage = "请输入区域代码";
constexpr std::string_view kOpenFailedLog =
    "sqlite无法正常打开，请检查SQLITE是否被其他软件占用了。执行时间：";
constexpr std::string_view kOpenFailedMessage = "sqlite无法正常打开";
constexpr std::string_view kDoneMessage = "执行完成了，请核对执行记录^_^";
constexpr std::string_view kBatchFailure = "数据查询失败，请检查SQLITE是否被其他软件占用了。";

// The input checks: each empty box shows its message and stops the operation.
struct RequiredBox {
    std::string_view box;
    std::string_view message;
};
// Boxes are checked in the order given and the first empty one ends the check, so the user sees
// one message at a time.
bool boxes_filled(Form& form, std::initializer_list<RequiredBox> boxes) {
    for (const RequiredBox& required : boxes) {
        if (form.text(required.box).empty()) {
            form.message(required.message);
            return false;
        }
    }
    return true;
}

// How a row-by-row writer behaves around its rows.
struct WriterRun {
    std::string_view button;
    std::string_view caption;
    std::string_view busy_caption;
    std::string_view list;
    RowLogTexts log;
};

// The shape shared by the writers that open the file, show a busy button and
// write a row per staging row, the statements and commits on a worker thread
// while the window goes on.
template <typename Planner>
void run_writer(Form& form, const WriterRun& run, Planner plan) {
    TargetFile file;
    // Opening comes before the button changes, so this early return has no caption to restore.
    if (!file.open_target(form.text(kFileBox))) {
        form.log_prepend(kOpenFailedLog);
        form.message(kOpenFailedMessage);
        return;
    }
    form.set_button(run.button, run.busy_caption, false);
    WriteCounts counts;
    {  // the writer's statements go before the file closes
        RowWriter writer(file, form.log(), run.log);
        StagingList& list = form.staging_list(run.list);
        // The planner gets the staging list and a row number, and the writer takes what it
        // returns. The second callback returns true whatever became of the row; failures show up
        // in the writer's counts instead.
        run_rows_aside(
            form, list.row_count(), [&](std::size_t row) { return plan(list, row); },
            [&](const PlannedRow& row, std::size_t) {
                writer.write(row);
                return true;
            });
        form.run_aside([&] { writer.finish(); });
        // Taken after finish(), so the last batch is included, and before the writer goes out of
        // scope.
        counts = writer.counts();
    }
    file.close_target();
    form.show_log();
    form.set_button(run.button, run.caption, true);
    form.message(final_message(kDoneMessage, counts));
}

struct ResetRun {
    std::string_view script;
    std::string_view failure;  // log line and message, without the time suffix
    std::string_view success;
    // Whether a successful reset also shows the log; a failed one adds its line without calling
    // show_log().
    bool show_log;
};

void run_reset(Form& form, const ResetRun& run) {
    if (!boxes_filled(form, {{kFileBox, "请选择NUVOKCMS数据库"}})) return;
    TargetFile file;
    file.open_target(form.text(kFileBox));  // a file that did not open fails the script
    // With no open file exec_target() gives false, so a failed opening and a failed script share
    // one message.
    if (!file.exec_target(run.script)) {
        form.log_prepend(std::string(run.failure) + "执行时间：");
        form.message(run.failure);
        return;  // closing the file rolls the script back
    }
    file.close_target();
    if (run.show_log) form.show_log();
    form.message(run.success);
}

}  // namespace

void choose_target_file(Form& form) {
    // A cancelled dialog leaves the box as it was.
    if (auto path = form.choose_file("")) form.set_text(kFileBox, *path);
}

void reset_category_table(Form& form) {
    run_reset(form, {category_reset_script(), "重置分类表失败，请检查sqlite是否被其他程序占用。",
                     "重置分类数据成功", true});
}

void reset_content_table(Form& form) {
    // The script is the content table's own; unlike the category reset, success here shows only
    // the message, not the log.
    run_reset(form, {content_reset_script(), "重置内容表失败，请检查sqlite是否被其他程序占用。",
                     "重置文章数据成功", false});
}

void create_categories(Form& form) {
    if (!boxes_filled(form, {{kAreaCodeBox, kAreaCodeMessage}, {kFileBox, kChooseFileMessage}})) return;
    StagingList& list = form.staging_list(kCategoryList);
    // Checked before the file is opened, so an empty list never touches the database.
    if (list.row_count() == 0) {
        form.message("请先查出织梦的分类信息！");
        return;
    }
    // Read once, so all categories of one run carry the same time; the imports that use the
    // current time read it row by row.
    const std::string run_time = current_time_text();
    const std::string area_code = form.text(kAreaCodeBox);
    TargetFile file;
    file.open_target(form.text(kFileBox));  // a file that did not open fails every row
    WriteCounts counts;
    {  // the writer's statements go before the file closes
        // This loop runs on the calling thread and leaves the button alone, unlike run_writer().
        RowWriter writer(file, form.log(), kCategoryLog);
        const std::size_t count = list.row_count();
        for (std::size_t row = 0; row < count; ++row)
            writer.write({category_row(list, row, area_code, run_time), category_log_id(list, row)});
        writer.finish();
        counts = writer.counts();
    }
    file.close_target();
    form.show_log();
    form.message(final_message("执行完成了，请检查执行记录核对^_^", counts));
}

void import_content(Form& form) {
    if (!boxes_filled(form, {{"编辑框15", "请输入导入的NUVOKCMS分类的ID"},
                             {kAreaCodeBox, kAreaCodeMessage},
                             {kFileBox, kChooseFileMessage}}))
        return;
    // One planner serves the whole run and keeps its settings: the boxes and check marks are read
    // here once, before the first row.
    ContentRowPlanner planner(
        form.text("编辑框14"), form.text("编辑框15"),
        {form.text(kAreaCodeBox), form.is_checked("选择框3"), form.is_checked("选择框2")});
    run_writer(form, {"按钮8", "导入数据到SQLITE", kBusyImporting, kContentList, kDataLog},
               [&](const StagingList& list, std::size_t row) {
                   // next_row() comes before plan() for the same row, and both work on the one
                   // shared planner.
                   planner.next_row(list, row);
                   return planner.plan(list, row);
               });
}

void import_single_pages(Form& form) {
    if (!boxes_filled(form, {{kAreaCodeBox, kAreaCodeMessage}, {kFileBox, kChooseFileMessage}})) return;
    const bool keep_times = form.is_checked("选择框2");
    run_writer(
        form, {"按钮28", "单页栏目导入数据到SQLITE", kBusyImporting, kContentList, kDataLog},
        [&](const StagingList& list, std::size_t row) -> PlannedRow {
            // Either the time staged with the page or the moment this row is planned, so without
            // the check mark rows of a long run can differ in time.
            const std::string time = keep_times ? list.cell(row, content_col::kTime) : current_time_text();
            return {single_page_row(list, row, form.text(kAreaCodeBox), time), content_log_id(list, row)};
        });
}

void update_tags(Form& form) {
    if (!boxes_filled(form, {{kAreaCodeBox, kAreaCodeMessage}, {kFileBox, kChooseFileMessage}})) return;
    // Shared by all rows of the run and handed each row through next(); a new click starts with a
    // fresh object.
    TagUpdates tags;
    run_writer(form, {"按钮35", "更新tags到NUVOKCMS SQLITE", kBusyImporting, kTagList, kTagLog},
               [&](const StagingList& list, std::size_t row) -> PlannedRow {
                   return {tags.next(list, row), tag_log_id(list, row)};
               });
}

void import_links(Form& form) {
    if (!boxes_filled(form, {{kAreaCodeBox, kAreaCodeMessage}, {kFileBox, kChooseFileMessage}})) return;
    run_writer(form, {"按钮32", "导入友情链接到NUVOKCMS SQLITE", kBusyImporting, kLinkList, kDataLog},
               [](const StagingList& list, std::size_t row) -> PlannedRow {
                   return {link_row(list, row, current_time_text()), ""};  // a link row carries no id
               });
}

// Finds the highest article id, derives the number of batches from it, then queries batch by batch
// into the content list. The list is left alone until the first batch has succeeded.
void query_url_articles(Form& form) {
    if (!boxes_filled(form, {{"编辑框2", "请输入nuvokcms分类ID号"}, {kFileBox, "请选择NUVOKCMS数据库"}}))
        return;
    const std::string path = form.text(kFileBox);
    std::int64_t highest_id = 0;
    {
        TargetFile file;
        file.open_target(path);
        // Only the row with the highest id is wanted. A file that did not open also gives no row,
        // and so ends in the same message as an empty table.
        TargetRows top = file.query_target("select * from zq_content order by id desc limit 0,1");
        if (!top.next()) {
            form.message("没有查询到数据1");
            return;
        }
        highest_id = text_to_int(top.text("id"));
    }
    constexpr std::string_view kQueryButton = "按钮3";
    constexpr std::string_view kQueryCaption = "查询nuvokcms sqlite需要改URL的文章";
    form.set_button(kQueryButton, "查询中……", false);
    // The codes are bound as values, so what is typed cannot change the query.
    const std::vector<std::string> codes = url_category_codes(form.text("编辑框2"));
    StagingList& list = form.staging_list(kContentList);
    // The count follows the highest id, not the number of articles, so deleted ids can leave
    // batches with few rows or none.
    const long long batches = batch_count(highest_id);
    std::int64_t highest_listed = 0;
    for (std::int64_t k = 1; k <= batches; ++k) {
        // Describes the listing as it stood before batch k, for the report if this batch fails.
        // With a batch size of 100, k = 3 would give the bounds 201 and 300.
        const PartialListing partial{k, kBatchSize * k - (kBatchSize - 1), kBatchSize * k, highest_listed,
                                     list.row_count()};
        // Opened anew for each batch and closed at the end of the pass, so the connection is not
        // held between batches. A failed opening makes the query not ok and is handled below.
        TargetFile file;
        file.open_target(path);
        // The same codes build the markers and supply their values, so both must keep the same
        // number and order.
        TargetRows rows = file.query_target(url_batch_statement(codes, k, parameter_marker), codes);
        // A refused batch (a file held by another program) stops the listing,
        // so that no item goes missing from the rewrite without a word; the
        // list is replaced only once the first batch has answered.
        if (!rows.ok()) {
            // Restored before either return below; otherwise the button would keep its busy
            // caption.
            form.set_button(kQueryButton, kQueryCaption, true);
            // From the second batch on, the list already holds new rows, so the report says how
            // far it came. A first batch that fails has changed nothing in the list.
            if (k > 1) return report_listing_stopped(form, kQueryCause, partial);
            form.log_prepend(std::string(kBatchFailure) + "执行时间：");
            form.show_log();
            return form.message(kBatchFailure);
        }
        if (k == 1) apply_append_rule(form, list);
        while (rows.next()) {
            const std::size_t row = list.add_row();
            list.set_cell(row, url_col::kCreateTime, rows.text("create_time"));
            list.set_cell(row, url_col::kId, rows.text("id"));
            list.set_cell(row, url_col::kFilename, shown_text(rows.text("filename")));
            // The maximum is kept row by row, so it is right whatever order the batch returns its
            // rows in.
            highest_listed = std::max<std::int64_t>(highest_listed, text_to_int(rows.text("id")));
            form.process_events();
        }
    }
    form.set_button(kQueryButton, kQueryCaption, true);
    report_row_count(form, "成功查出", list);
}

// The content list is shared: query_url_articles() fills it by url_col, while
// import_single_pages() reads it by content_col. The URL query must therefore be what filled it
// before this runs.
void rewrite_detail_urls(Form& form) {
    if (!boxes_filled(form, {{kAreaCodeBox, kAreaCodeMessage}, {kFileBox, "请选择SQlite数据库"}})) return;
    run_writer(
        form, {"按钮1", "url更新到nuvokcms sqlite", "更新中……", kContentList, kDataLog},
        [&](const StagingList& list, std::size_t row) -> PlannedRow {
            // The pattern box is read again for each row as it is planned, not once at the start.
            return {detail_url_update(list, row, form.text("编辑框1"), true), detail_url_log_id(list, row)};
        });
}

std::span<const ButtonOperation> sqlite_button_operations() {
    // Static storage keeps the returned span valid after the call. The size must match the
    // entries: too many do not compile, and too few leave empty operations at the end.
    static constexpr std::array<ButtonOperation, 10> operations{{
        {"按钮5", choose_target_file},
        {"按钮9", reset_category_table},
        {"按钮10", reset_content_table},
        {"按钮12", create_categories},
        {"按钮8", import_content},
        {"按钮28", import_single_pages},
        {"按钮35", update_tags},
        {"按钮32", import_links},
        {"按钮3", query_url_articles},
        {"按钮1", rewrite_detail_urls},
    }};
    return operations;
}

}  // namespace dede::sqlite_target
