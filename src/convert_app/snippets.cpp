/*
 * Builds the tag examples offered by the snippet buttons from tables of lines. Three texts stand
 * alone; the two menu variants are made by copying the current-submenu table and replacing lines
 * by position. Adding or removing a line in that table therefore means adjusting the line numbers
 * used here as well. The first call joins all the texts, and later calls return the same list.
 */
#include "convert_app/snippets.h"

#include "convert_app/crlf_lines.h"

namespace dede {
namespace {

using Lines = std::vector<std::string_view>;

// "当前子菜单": the current category's submenu; the two menu snippets after it
// are this text with a few lines changed.
const Lines kCurrentSubmenu = {
    "当前子菜单",
    "{nuvok:nav num=10 parent={sort:tcode}}",
    "<a href=\"[nav:link]\" title=\"[nav:name]\">[nav:name]</a>",
    "{/nuvok:nav}",
    "",
    "当前子菜单高亮",
    "{nuvok:if('[nav:scode]'=='{sort:tcode}')}class=\"手动修改样式\"{/nuvok:if}",
    "",
    "常见例子一",
    "{nuvok:nav num=10 parent={sort:tcode}}",
    "<a {nuvok:if('[nav:scode]'=='{sort:tcode}')}class=\"手动修改样式\"{/nuvok:if} href=\"[nav:link]\" "
    "title=\"[nav:name]\">[nav:name]</a>",
    "{/nuvok:nav}",
    "常见例子二",
    "{nuvok:nav num=10 parent={sort:tcode}}",
    "<li>",
    "<a {nuvok:if('[nav:scode]'=='{sort:tcode}')}class=\"手动修改样式\"{/nuvok:if} href=\"[nav:link]\" "
    "title=\"[nav:name]\">[nav:name]</a>",
    "</li>",
    "{/nuvok:nav}",
    "常见例子三",
    "{nuvok:nav num=10 parent={sort:tcode}}",
    "<li {nuvok:if('[nav:scode]'=='{sort:tcode}')}class=\"手动修改样式\"{/nuvok:if}>",
    "<a href=\"[nav:link]\" title=\"[nav:name]\">[nav:name]</a>",
    "</li>",
    "{/nuvok:nav}",
    "",
    "",
    "当前子菜单+子子菜单",
    "",
    "{nuvok:nav num=10 parent={sort:tcode}}",
    "[nav:link][nav:name]",
    "",
    "{nuvok:if([nav:soncount]>0)}",
    "",
    "{nuvok:2nav num=10 parent=[nav:scode]}",
    "[2nav:link][2nav:name]",
    "{/nuvok:2nav}",
    "",
    "{/nuvok:if}",
    "",
    "{/nuvok:nav}",
};

// Lines of the current-submenu text (counted from 1) that open a menu loop.
constexpr int kMenuLoopLines[] = {2, 10, 14, 20, 29};

// One loop text serves all the menu loop positions. The views must point at text that lives as
// long as the program, as the literals below do.
struct MenuVariant {
    std::string_view title;            // line 1
    std::string_view loop;             // the menu loop lines
    std::string_view highlight_title;  // line 6
    std::string_view nested_title;     // line 27
    Lines after_highlight;             // inserted after line 7
};

// Nothing is inserted here, so this variant has as many lines as the base text. The words after
// parent= are a placeholder for the user to replace with a category ID.
const MenuVariant kGivenSubmenu = {
    "指定子菜单", "{nuvok:nav num=10 parent=指定的栏目ID}", "指定子菜单高亮", "指定子菜单+子子菜单", {}};

const MenuVariant kTopMenu = {
    "顶级菜单",
    "{nuvok:nav num=10 parent=0}",
    "顶级菜单高亮",
    "顶级菜单+子菜单",
    {"首页高亮例子",
     "<li {nuvok:if(0=='{sort:scode}')}class=\"手动修改样式\"{/nuvok:if}><a href=\"/\" "
     "title=\"网站首页\">网站首页</a></li>",
     ""},
};

// Used as it stands, so its lines can change without touching any line number.
const Lines kGivenCategory = {
    "指定栏目",
    "{nuvok:sort scode=指定的栏目ID}",
    "<a href=\"[sort:link]\" target=\"_blank\">[sort:name]</a>",
    "{/nuvok:sort}",
    "",
    "指定栏目名",
    "{nuvok:sort scode=指定的栏目ID}[sort:name]{/nuvok:sort}",
    "",
    "指定栏目链接",
    "{nuvok:sort scode=指定的栏目ID}[sort:link]{/nuvok:sort}",
};

const Lines kCompanyProfile = {
    "{nuvok:content id=请修改专题页ID}",
    "[content:content drophtml=1 len=350]",
    "{/nuvok:content}",
};

// The nested example writes the inner level with a 2 in its opening, else and closing tags, which
// tells them apart from the outer ones.
const Lines kConditions = {
    "IF的基本格式",
    "{nuvok:if('a'=='b')}",
    "  内容1",
    "{else}",
    "  内容2",
    "{/nuvok:if}",
    "",
    "常用的if",
    "{nuvok:if([list:i]<=3)}",
    "内容1",
    "{else}",
    "内容2",
    "{/nuvok:if}",
    "",
    "{nuvok:if([list:i]%2==0)}",
    "内容1",
    "{else}",
    "内容2",
    "{/nuvok:if}",
    "",
    "嵌套IF：",
    "{nuvok:if('a'=='b')}",
    "{nuvok:2if('a'=='b')}",
    "内容1",
    "{2else}",
    "内容2",
    "{/nuvok:2if}",
    "{else}",
    "内容3",
    "{/nuvok:if}",
};

// Works on a copy, so the base text stays intact for its own snippet and the other variant.
// Adjacent literals without a comma between them count as one line; a lost comma would shift every
// position after it.
Lines menu_variant(const MenuVariant& variant) {
    Lines lines = kCurrentSubmenu;
    lines[0] = variant.title;
    // The table counts lines from 1, hence the minus one. The inner 2nav loop is not in the table:
    // its parent is the current item of the outer loop in each variant.
    for (int line : kMenuLoopLines) lines[line - 1] = variant.loop;
    lines[5] = variant.highlight_title;
    lines[26] = variant.nested_title;
    // This has to come last, because the positions above are those of the base text. After
    // inserting three lines, the nested title would sit at index 29 instead of 26.
    lines.insert(lines.begin() + 7, variant.after_highlight.begin(), variant.after_highlight.end());
    return lines;
}

}  // namespace

const std::vector<Snippet>& snippets() {
    // Built on first use from the tables above, so no static initialiser in another source file
    // may call this: the tables might still be empty then.
    static const std::vector<Snippet> all = {
        {"当前子菜单", join_crlf_lines(kCurrentSubmenu)},
        {"指定子菜单", join_crlf_lines(menu_variant(kGivenSubmenu))},
        {"顶级+多级菜单", join_crlf_lines(menu_variant(kTopMenu))},
        {"指定栏目", join_crlf_lines(kGivenCategory)},
        {"公司简介", join_crlf_lines(kCompanyProfile)},
        {"if语句", join_crlf_lines(kConditions)},
    };
    return all;
}

}  // namespace dede
