#pragma once
// DedeCMS's navigation as NuvokCMS's: {dede:channelartlist} blocks become
// navigation blocks whose lists show each category's items, {dede:channel}
// blocks become navigation blocks (a sub-navigation inside another), with
// the current item's own style kept through a condition.

#include <string>
#include <string_view>

#include "convert_rules/completing_context.h"

namespace dede {

std::string convert_channelartlist_blocks(std::string_view text, PageContext context);
std::string convert_channel_blocks(std::string_view text, PageContext context);

}  // namespace dede
