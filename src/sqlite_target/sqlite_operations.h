#pragma once
// The button operations of dede_to_sqlite's target side. Each reads its
// inputs from the window's controls when it starts, opens the SQLite file of
// 编辑框7 for itself and closes it before it returns.

#include <span>

#include "source/source_operations.h"

namespace dede {

class Form;

namespace sqlite_target {

// 按钮5 "选择SQLite": the file-open dialog's choice into 编辑框7.
void choose_target_file(Form& form);

// 按钮9 "重置清空NUVOKCMS SQLITE分类表": drops and recreates zq_content_sort.
void reset_category_table(Form& form);
// 按钮10 "重置清空NUVOKCMS SQLITE内容表": drops and recreates zq_content.
void reset_content_table(Form& form);

// 按钮12 "批量创建NUVOKCMS分类SQLITE版": the category list into zq_content_sort.
void create_categories(Form& form);
// 按钮8 "导入数据到SQLITE": the content list into zq_content.
void import_content(Form& form);
// 按钮28 "单页栏目导入数据到SQLITE": single pages of the content list into zq_content.
void import_single_pages(Form& form);
// 按钮35 "更新tags到NUVOKCMS SQLITE": the tag list into zq_content.tags.
void update_tags(Form& form);
// 按钮32 "导入友情链接到NUVOKCMS SQLITE": the link list into zq_link.
void import_links(Form& form);

// 按钮3 "查询nuvokcms sqlite需要改URL的文章": items of the codes in 编辑框2 into the content list.
void query_url_articles(Form& form);
// 按钮1 "url更新到nuvokcms sqlite": new file names by the pattern of 编辑框1.
void rewrite_detail_urls(Form& form);

// Every operation above with the objectName of the button that runs it.
std::span<const ButtonOperation> sqlite_button_operations();

}  // namespace sqlite_target
}  // namespace dede
