/*
 * Chooses the Chinese hint that goes with a leftover, from its tag name and whether it was
 * commented out. Prefixes are compared in lower case, as the leftover scan spells its names.
 */
#include "convert_rules/leftover_hints.h"

#include "convert_rules/leftover_scan.h"

namespace dede {
namespace {

struct Hint {
    std::string_view tag_start;  // a tag name starting so
    std::string_view hint;
};

// First match counts.
constexpr Hint kHints[] = {
    {"dede:member",
     "会员区：NuvokCMS 没有对应标签，已注释；会员链接用 {nuvok:ucenter}、{nuvok:login}，会员字段用 {user:…}"},
    {"field:space", "会员区：NuvokCMS 没有对应标签，已注释；会员链接用 {nuvok:ucenter}"},
    {"dede:php", "PHP 代码：NuvokCMS 模板不运行 PHP，已注释；条件改用 {nuvok:if(…)}"},
    {"dede:sql", "SQL 查询：NuvokCMS 模板没有查询标签，已注释；改用 {nuvok:list}、{nuvok:sort} 等"},
    {"dede:vote", "投票：NuvokCMS 没有投票，已注释；可删除"},
    {"dede:field.vote", "投票：NuvokCMS 没有投票，已注释；可删除"},
    {"dede:feedback", "评论：已注释；内容页改用 {nuvok:comment contentid={content:id}}"},
    {"dede:global.cfg_phpurl", "DedeCMS 的 plus 程序：NuvokCMS 没有，已注释；删除相关链接或表单"},
    {"dede:field.phpurl", "DedeCMS 的 plus 程序：NuvokCMS 没有，已注释；删除相关链接或表单"},
    {"dede:field", "字段：NuvokCMS 没有此字段，已注释；需要时建扩展字段，写 {content:ext_名称}"},
    {"field:", "字段：NuvokCMS 没有此字段或带 runphp，已注释；需要时改写为 [list:…] 或 {nuvok:if(…)}"},
};

}  // namespace

std::string_view leftover_hint(std::string_view tag, bool commented) {
    // A placeholder gets its own hint whether commented or not, so this test comes first.
    if (tag == kPlaceholderTag) return "占位文字：请手动填写分类ID或样式";
    if (!commented) return "请手动转换为 NuvokCMS 标签";
    // A closing tag shares its opening tag's hint: "/dede:sql" is looked up as "dede:sql".
    std::string_view name = tag.starts_with("/") ? tag.substr(1) : tag;
    // Narrow prefixes stand before wide ones: "dede:field.vote" would otherwise stop at
    // "dede:field".
    for (const Hint& hint : kHints) {
        if (name.starts_with(hint.tag_start)) return hint.hint;
    }
    return "NuvokCMS 没有对应标签，已注释（访客看不到）；请手动改写或删除";
}

}  // namespace dede
