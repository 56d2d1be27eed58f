#pragma once
// Second stage of both chains: category name/link tags, article fields, tag
// lists, product image lists, previous/next links and position tags.

#include <string>
#include <string_view>

namespace dede {

std::string convert_page_fields(std::string_view text);

// The mobile page address of DedeCMS's content pages,
// {dede:global.cfg_mobileurl/}/view.php?aid={dede:field.id/}, as
// {nuvok:pageurl}. The chains run it before the site-wide stage, whose rule
// for {dede:field.id/} would otherwise break the address first.
std::string convert_mobile_page_address(std::string_view text);

}  // namespace dede
