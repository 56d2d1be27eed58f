#pragma once
// Slide blocks {dede:myppt ...} become {nuvok:slide ...} blocks.

#include <string>
#include <string_view>

namespace dede {

std::string convert_myppt_blocks(std::string_view text);

}  // namespace dede
