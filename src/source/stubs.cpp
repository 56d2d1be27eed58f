/*
 * Gives the source operations empty bodies that leave the form untouched. Two of them, query_tags
 * and query_friend_links, are also defined in tags_and_links.cpp, so one program can link only one
 * of the two.
 */
#include "source/source_operations.h"

namespace dede {
void list_categories(Form&) {}
void query_articles(Form&) {}
void query_image_sets(Form&) {}
void query_software(Form&) {}
void query_products(Form&) {}
void query_single_pages(Form&) {}
void query_custom_model(Form&) {}
void gather_all_category_ids(Form&) {}
void gather_article_category_ids(Form&) {}
void gather_image_set_category_ids(Form&) {}
void gather_software_category_ids(Form&) {}
void gather_product_category_ids(Form&) {}
void query_tags(Form&) {}
void query_friend_links(Form&) {}
void sort_content_list(Form&) {}
void clear_content_list(Form&) {}
}  // namespace dede
