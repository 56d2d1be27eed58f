/*
 * Ties button names to the functions that run them in one constant table, which callers see only
 * as a read-only span.
 */
#include "source/source_operations.h"

#include <array>

namespace dede {

namespace {
// The array's size follows from its entries, so adding an operation takes one more line here.
constexpr std::array kOperations = {
    ButtonOperation{"按钮11", list_categories},
    ButtonOperation{"按钮6", query_articles},
    ButtonOperation{"按钮7", query_image_sets},
    ButtonOperation{"按钮25", query_software},
    ButtonOperation{"按钮26", query_products},
    ButtonOperation{"按钮27", query_single_pages},
    ButtonOperation{"按钮30", query_custom_model},
    ButtonOperation{"按钮16", gather_all_category_ids},
    ButtonOperation{"按钮13", gather_article_category_ids},
    ButtonOperation{"按钮14", gather_image_set_category_ids},
    ButtonOperation{"按钮23", gather_software_category_ids},
    ButtonOperation{"按钮24", gather_product_category_ids},
    ButtonOperation{"按钮34", query_tags},
    ButtonOperation{"按钮31", query_friend_links},
    ButtonOperation{"按钮15", sort_content_list},
    ButtonOperation{"按钮21", clear_content_list},
};
}  // namespace

// The table has static storage, so the span stays valid for the whole run of the program.
std::span<const ButtonOperation> source_button_operations() { return kOperations; }

}  // namespace dede
