#pragma once
// The button operations of the DedeCMS source side. Each reads its inputs
// from the window's controls when it starts and reports through message
// boxes, the execution log and the staging lists.

#include <span>
#include <string_view>

namespace dede {

class Form;

// 按钮11 "查询织梦分类信息": fills the category list from arctype.
void list_categories(Form& form);

// The channel queries of the import tab, in batches of 1000 archive ids.
void query_articles(Form& form);    // 按钮6 "查询文章"
void query_image_sets(Form& form);  // 按钮7 "查询图集"
void query_software(Form& form);    // 按钮25 "查询软件"
void query_products(Form& form);    // 按钮26 "查询商品"

void query_single_pages(Form& form);  // 按钮27 "查询单页"
void query_custom_model(Form& form);  // 按钮30 "查自定义模型"

// Category ids into 编辑框18.
void gather_all_category_ids(Form& form);        // 按钮16 "查询所有分类ID"
void gather_article_category_ids(Form& form);    // 按钮13 "获取文章ID"
void gather_image_set_category_ids(Form& form);  // 按钮14 "获取图集ID"
void gather_software_category_ids(Form& form);   // 按钮23 "获取软件ID"
void gather_product_category_ids(Form& form);    // 按钮24 "获取商品ID"

void query_tags(Form& form);          // 按钮34 "查询文章tags"
void query_friend_links(Form& form);  // 按钮31 "查询友情链接"

void sort_content_list(Form& form);   // 按钮15 "排序"
void clear_content_list(Form& form);  // 按钮21 "清除下面列表↓"

// Every operation above with the objectName of the button that runs it, so
// a window can bind them in one loop.
struct ButtonOperation {
    std::string_view button;
    void (*run)(Form&);
};
std::span<const ButtonOperation> source_button_operations();

}  // namespace dede
