// The writers of dede_to_mysql: categories, content, single pages, tags and
// friend links. The rows are those of the SQLite target; only the way they
// reach the server differs.

#include "common/form.h"
#include "common/staging_list.h"
#include "common/time_text.h"
#include "mysql_target/mysql_operations.h"
#include "mysql_target/row_writer.h"
#include "source/staging_layouts.h"
#include "target_rows/category_rows.h"
#include "target_rows/content_row_planner.h"
#include "target_rows/content_rows.h"
#include "target_rows/link_tag_rows.h"

namespace dede::mysql_target {

namespace {

constexpr std::string_view kNoAreaCode = "请输入区域代码";
constexpr std::string_view kImporting = "导入中……";

// Both content-list writers, import_content and import_single_pages, label their rows with this.
std::string content_item(const StagingList& list, std::size_t row) {
    return "原内容ID为：" + content_log_id(list, row);
}

}  // namespace

// Refuses an empty area code first and an empty list second, before anything is written. Each list
// row becomes one PlannedMysqlRow: the category row with its id for the log, then a label naming
// the category.
void create_categories(Form& form) {
    if (form.text("编辑框16").empty()) return form.message(kNoAreaCode);
    const StagingList& list = form.staging_list(kCategoryList);
    if (list.row_count() == 0) return form.message("请先查出织梦的分类信息！");
    // Time and area code are fixed before the loop, so all categories of one run carry the same
    // pair.
    const std::string run_time = current_time_text();
    const std::string area_code = form.text("编辑框16");
    // Categories are written without handing control back to the window.
    write_rows(
        form, list.row_count(),
        [&](std::size_t row) {
            const std::string id = category_log_id(list, row);
            return PlannedMysqlRow{{category_row(list, row, area_code, run_time), id}, "原分类ID为：" + id};
        },
        kCategoryTexts, std::nullopt);
}

// Boxes 15 and 16 must be filled. The list is not checked here, so an empty one reaches write_rows
// as a count of 0.
void import_content(Form& form) {
    if (form.text("编辑框15").empty()) return form.message("请输入导入的NUVOKCMS分类的ID");
    if (form.text("编辑框16").empty()) return form.message(kNoAreaCode);
    // The planner takes its boxes and check marks once, here, so later changes in the window do
    // not reach it. It stays outside the lambda so that one object serves every row.
    ContentRowPlanner planner(
        form.text("编辑框14"), form.text("编辑框15"),
        {form.text("编辑框16"), form.is_checked("选择框3"), form.is_checked("选择框2")});
    const StagingList& list = form.staging_list(kContentList);
    write_rows(
        form, list.row_count(),
        [&](std::size_t row) {
            planner.next_row(list, row);
            return PlannedMysqlRow{planner.plan(list, row), content_item(list, row)};
        },
        kContentItemTexts, BusyButton{"按钮17", "导入NUVOKCMS MYSQL", kImporting});
}

void import_single_pages(Form& form) {
    if (form.text("编辑框16").empty()) return form.message(kNoAreaCode);
    const StagingList& list = form.staging_list(kContentList);
    // Read once, so one run does not mix kept and new times when the mark is changed midway.
    const bool keep_times = form.is_checked("选择框2");
    write_rows(
        form, list.row_count(),
        [&](std::size_t row) {
            // Without the mark the clock is read for each row, so later rows of a long run can
            // carry later times, unlike in create_categories.
            const std::string time = keep_times ? list.cell(row, content_col::kTime) : current_time_text();
            return PlannedMysqlRow{
                {single_page_row(list, row, form.text("编辑框16"), time), content_log_id(list, row)},
                content_item(list, row)};
        },
        kContentItemTexts, BusyButton{"按钮29", "单页信息导入NUVOKCMS MYSQL", kImporting});
}

void update_tags(Form& form) {
    if (form.text("编辑框16").empty()) return form.message(kNoAreaCode);
    const StagingList& list = form.staging_list(kTagList);
    // One TagUpdates for the whole run: built inside the lambda, it would start afresh at every
    // row.
    TagUpdates tags;
    write_rows(
        form, list.row_count(),
        [&](std::size_t row) {
            const std::string id = tag_log_id(list, row);
            return PlannedMysqlRow{{tags.next(list, row), id}, "原内容ID为：" + id};
        },
        kTagTexts, BusyButton{"按钮36", "更新tags到NUVOKCMS MYSQL", kImporting});
}

void import_links(Form& form) {
    if (form.text("编辑框16").empty()) return form.message(kNoAreaCode);
    const StagingList& list = form.staging_list(kLinkList);
    // A link line carries no id; the line about cut values names the link.
    write_rows(
        form, list.row_count(),
        [&](std::size_t row) {
            // The empty string fills the place of the log id; column 0 of the link list supplies
            // the name.
            return PlannedMysqlRow{{link_row(list, row, current_time_text()), ""},
                                   "友情链接：" + list.cell(row, 0)};
        },
        kContentItemTexts, BusyButton{"按钮33", "导入友情链接到NUVOKCMS MYSQL", kImporting});
}

}  // namespace dede::mysql_target
