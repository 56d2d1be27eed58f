#pragma once
// Ready-made NuvokCMS tag examples that the snippet buttons put into the code
// box. Lines are separated by CR LF; no text ends with a line break.

#include <string>
#include <string_view>
#include <vector>

namespace dede {

struct Snippet {
    std::string_view caption;
    std::string text;
};

// The six snippets in button order: "当前子菜单", "指定子菜单", "顶级+多级菜单",
// "指定栏目", "公司简介", "if语句". The PC and the mobile page share them.
const std::vector<Snippet>& snippets();

}  // namespace dede
