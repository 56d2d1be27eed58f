#pragma once
// Second stage of both chains: category name/link tags, article fields, tag
// lists, product image lists, previous/next links and position tags.

#include <string>
#include <string_view>

namespace dede {

std::string convert_page_fields(std::string_view text);

}  // namespace dede
