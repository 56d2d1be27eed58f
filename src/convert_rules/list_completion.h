#pragma once
// What the nine stages leave of DedeCMS's lists: the attributes their heads
// drop (flags, limit, order), lists of every category, single-table lists,
// item fields the catalogue has no rule for, the fields NuvokCMS fetches
// only on request, image-set pictures, tag clouds and friend links.

#include <string>
#include <string_view>

#include "convert_rules/completing_context.h"

namespace dede {

// `source` is the template before the nine stages: list heads get back the
// attributes the stages dropped. Heads are paired by order; when the counts
// differ nothing is paired.
std::string complete_list_heads(std::string_view source, std::string_view converted);
std::string complete_tag_heads(std::string_view source, std::string_view converted, PageContext context);

std::string convert_single_table_lists(std::string_view text, PageContext context);
std::string complete_whole_site_lists(std::string_view text, PageContext context);
std::string complete_list_fields(std::string_view text);
std::string request_unfetched_list_fields(std::string_view text);
std::string convert_picture_blocks(std::string_view text);
std::string convert_friend_links(std::string_view text);

}  // namespace dede
