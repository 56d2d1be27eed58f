#pragma once
// The usage notes of the page "使用教程": 19 lines separated by CR LF, no
// line break at the end.

#include <string>

namespace dede {

const std::string& usage_text();

}  // namespace dede
