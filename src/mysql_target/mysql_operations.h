#pragma once
// The button operations of dede_to_mysql's target side. Each reads its inputs
// and the five connection boxes from the window when it starts, opens its own
// MySQL connection (one per id batch in the URL listing) and closes it before
// it returns.

#include <span>

#include "source/source_operations.h"

namespace dede {

class Form;

namespace mysql_target {

// 按钮18 "重置清空NUVOKCMS MYSQL分类表": drops and recreates zq_content_sort.
void reset_category_table(Form& form);
// 按钮19 "重置清空NUVOKCMS MYSQL文章数据": drops and recreates zq_content.
void reset_content_table(Form& form);

// 按钮20 "批量创建NUVOKCMS MYSQL分类": the category list into zq_content_sort.
void create_categories(Form& form);
// 按钮17 "导入NUVOKCMS MYSQL": the content list into zq_content.
void import_content(Form& form);
// 按钮29 "单页信息导入NUVOKCMS MYSQL": single pages of the content list into zq_content.
void import_single_pages(Form& form);
// 按钮36 "更新tags到NUVOKCMS MYSQL": the tag list into zq_content.tags.
void update_tags(Form& form);
// 按钮33 "导入友情链接到NUVOKCMS MYSQL": the link list into zq_link.
void import_links(Form& form);

// 按钮4 "查询nuvokcms mysql需要改URL的文章": items of the codes in 编辑框2 into the content list.
void query_url_articles(Form& form);
// 按钮2 "url更新到nuvokcms mysql": new file names by the pattern of 编辑框1.
void rewrite_detail_urls(Form& form);

// Every operation above with the objectName of the button that runs it.
std::span<const ButtonOperation> mysql_button_operations();

}  // namespace mysql_target
}  // namespace dede
