/*
 * Lays out the controls of the nine tabs as constant tables, one array of ControlSpec for each
 * page, and hands them out through one function. An array gives each control its kind, the name it
 * is looked up by, its first text and its place, some with a label and the label's number.
 * std::array deduces its length from the list, so a control can be added without changing a count.
 * The arrays are gathered in page order into one table of captions and spans, which holds no
 * copies. Everything is constexpr, so nothing runs at startup and the data needs no locking.
 */
#include "migrator_window/shared_pages.h"

#include <array>

namespace dede {
namespace {

using Kind = ControlSpec::Kind;

// The tops of the rows are literal numbers and don't follow this height. The tightest pair, 编辑框31
// and 编辑框32, has its tops at 38 and 68, 30 apart, which leaves 4 free at 26. A height above 30
// would make those two overlap, so a larger value means moving rows as well.
constexpr int kRow = 26;  // height of a line of controls

// Page 1 "DE数据库": the DedeCMS connection settings. The password box shows
// its text masked.
constexpr std::array kConnectionPage = {
    ControlSpec{Kind::Edit, "编辑框8", "127.0.0.1", {140, 10, 200, kRow}, "DEDE数据服链接", 130},
    ControlSpec{Kind::Edit, "编辑框9", "root", {140, 42, 200, kRow}, "DEDE数据库账号", 130},
    ControlSpec{Kind::Secret, "编辑框10", "mzkq", {140, 74, 200, kRow}, "DEDE数据库密码", 130},
    ControlSpec{Kind::Edit, "编辑框13", "3306", {140, 106, 200, kRow}, "DEDE数据库端口", 130},
    ControlSpec{Kind::Edit, "编辑框11", "dede_", {140, 138, 200, kRow}, "DEDE数据表前缀", 130},
    ControlSpec{Kind::Edit, "编辑框12", "ceshidede", {140, 170, 200, kRow}, "DEDE数据库名称", 130},
    ControlSpec{Kind::Label,
                "标签34",
                "宝塔，阿里虚拟主机不支持直接连数据库。请将网站下载到自己电脑上使用。本软件不支持MYSQL5.5以上"
                "版本。推荐用MYSQL5.2。",
                {380, 10, 560, 60}},
};

// Page 2: the content queries and the import settings shared by both variants.
constexpr std::array kImportPage = {
    ControlSpec{Kind::ListEdit, "编辑框14", "", {110, 10, 400, kRow}, "DEDE分类ID：", 100},
    ControlSpec{Kind::Label, "编辑框15箭头", "→", {515, 10, 20, kRow}},
    ControlSpec{Kind::ListEdit, "编辑框15", "", {665, 10, 400, kRow}, "NUVOKCMS分类ID：", 125},
    ControlSpec{Kind::Edit, "编辑框16", "cn", {1160, 10, 80, kRow}, "区域代码：", 80},
    ControlSpec{Kind::Button, "按钮6", "查询文章", {10, 46, 110, 30}},
    ControlSpec{Kind::Button, "按钮7", "查询图集", {126, 46, 110, 30}},
    ControlSpec{Kind::Button, "按钮25", "查询软件", {242, 46, 110, 30}},
    ControlSpec{Kind::Button, "按钮26", "查询商品", {358, 46, 110, 30}},
    ControlSpec{Kind::Button, "按钮27", "查询单页", {474, 46, 110, 30}},
    ControlSpec{Kind::Button, "按钮21", "清除下面列表↓", {590, 46, 130, 30}},
    ControlSpec{Kind::Button, "按钮15", "排序", {726, 46, 80, 30}},
    ControlSpec{Kind::CheckBox, "选择框2", "原发布时间", {830, 50, 110, kRow}},
    ControlSpec{Kind::CheckBox, "选择框4", "追加", {945, 50, 70, kRow}},
    ControlSpec{Kind::CheckBox, "选择框3", "使用原文章ID", {1020, 50, 130, kRow}},
};

// Page 3 "重置分类和文章": category listing and id gathering; the variant adds
// the resets and the category creation below the category list.
constexpr std::array kCategoryPage = {
    ControlSpec{Kind::Button, "按钮11", "查询织梦分类信息", {10, 4, 290, 28}},
    ControlSpec{Kind::Edit, "编辑框31", "", {140, 38, 160, kRow}, "subname对应字段：", 130},
    ControlSpec{Kind::Edit, "编辑框32", "", {140, 68, 160, kRow}, "pic对应字段：", 130},
    ControlSpec{Kind::Button, "按钮16", "查询所有分类ID", {10, 100, 142, 28}},
    ControlSpec{Kind::Button, "按钮13", "获取文章ID", {158, 100, 142, 28}},
    ControlSpec{Kind::Button, "按钮14", "获取图集ID", {10, 132, 142, 28}},
    ControlSpec{Kind::Button, "按钮23", "获取软件ID", {158, 132, 142, 28}},
    ControlSpec{Kind::Button, "按钮24", "获取商品ID", {10, 164, 142, 28}},
    ControlSpec{Kind::TextBox, "编辑框18", "", {10, 196, 290, 38}},
    ControlSpec{Kind::StagingView, "超级列表框2", "", in_page({316, 29, 1057, 156})},
};

// Page 4 "自定义模型": the custom-model query with its three field mappings.
constexpr std::array kCustomModelPage = {
    ControlSpec{Kind::Edit, "编辑框27", "", {120, 10, 100, kRow}, "自定义模型ID：", 110},
    ControlSpec{Kind::ListEdit, "编辑框23", "", {370, 10, 300, kRow}, "自定义模型分类ID：", 140},
    ControlSpec{Kind::Edit, "编辑框25", "", {810, 10, 200, kRow}, "自定义模型表名：", 130},
    ControlSpec{Kind::Button, "按钮30", "查自定义模型", {1030, 8, 150, 30}},
    ControlSpec{Kind::Edit, "编辑框26", "", {180, 50, 150, kRow}, "自定义模型内容字段名1：", 170},
    ControlSpec{Kind::Edit, "编辑框3", "body", {510, 50, 150, kRow}, "对应nuvokcms字段名1：", 170},
    ControlSpec{Kind::Edit, "编辑框6", "3", {830, 50, 80, kRow}, "对应下方列表位置1：", 160},
    ControlSpec{Kind::Edit, "编辑框4", "", {180, 84, 150, kRow}, "自定义模型内容字段名2：", 170},
    ControlSpec{Kind::Edit, "编辑框5", "", {510, 84, 150, kRow}, "对应nuvokcms字段名2：", 170},
    ControlSpec{Kind::Edit, "编辑框17", "", {830, 84, 80, kRow}, "对应下方列表位置2：", 160},
    ControlSpec{Kind::Edit, "编辑框28", "", {180, 118, 150, kRow}, "自定义模型内容字段名3：", 170},
    ControlSpec{Kind::Edit, "编辑框29", "", {510, 118, 150, kRow}, "对应nuvokcms字段名3：", 170},
    ControlSpec{Kind::Edit, "编辑框30", "", {830, 118, 80, kRow}, "对应下方列表位置3：", 160},
    ControlSpec{Kind::Label,
                "标签31",
                "注意：请合理利用nuvokcms中的空闲的字段。支持一次查询同模型下全部分类。",
                {10, 160, 900, kRow}},
};

// Page 5 "文章tags" and page 6 "友情链接": each a query, its list and the
// variant's writer.
constexpr std::array kTagPage = {
    ControlSpec{Kind::Button, "按钮34", "查询文章tags", {10, 10, 260, 32}},
    ControlSpec{Kind::StagingView, "超级列表框4", "", in_page({424, 27, 948, 230})},
};
// The button and the list have the same places as on the tag page, so a change of the layout there
// has to be repeated here. The button ends at 10 + 32 = 42, and the room under it is where the
// variant's writer can go.
constexpr std::array kLinkPage = {
    ControlSpec{Kind::Button, "按钮31", "查询友情链接", {10, 10, 260, 32}},
    ControlSpec{Kind::StagingView, "超级列表框3", "", in_page({424, 27, 948, 230})},
};

// Page 7 "URL格式处理": the settings of the detail-URL rewrite.
constexpr std::array kUrlPage = {
    ControlSpec{Kind::ListEdit, "编辑框1", "年/月日/id", {130, 10, 300, kRow}, "详情页url格式：", 120},
    ControlSpec{Kind::ListEdit, "编辑框2", "", {130, 44, 300, kRow}, "要处理的分类ID：", 120},
};

// Page 8 "执行记录": the log box with its narrow refresh button on the left.
constexpr std::array kLogPage = {
    ControlSpec{Kind::Button, "按钮22", "刷新记录", {4, 4, 80, 228}},
    ControlSpec{Kind::TextBox, "执行记录", "", {90, 4, 1280, 228}},
};

// Page 9 "软件教程": fixed usage notes.
constexpr std::array kUsagePage = {
    ControlSpec{Kind::TextBox,
                "执行记录1",
                "本软件推荐用PHPSTUDY2018 + MYSQL5.1 进行操作\n"
                "本软件不支持MYSQL5.7  请把网站下载到本地安装后使用本软件。\n"
                "宝塔，阿里虚拟主机不支持直接连数据库。请将网站下载到自己电脑上使用。\n"
                "使用教程请看配套工具 nuvokcms开发助手。\n",
                {4, 4, 1366, 228}},
};

// The index is the page number minus one, so the order here is the order of the pages. kPageCount
// fixes the length: a tenth entry doesn't compile until the count is raised, but a raised count
// without an entry compiles and yields a page with an empty caption and no controls. The spans
// point into the arrays above, which must therefore stay at namespace scope; a local array would
// not outlive its span. The outer braces are for std::array, the inner ones for the array inside
// it.
constexpr std::array<SharedPage, kPageCount> kPages = {{
    {"DE数据库", kConnectionPage},
    {"", kImportPage},
    {"重置分类和文章", kCategoryPage},
    {"自定义模型", kCustomModelPage},
    {"文章tags", kTagPage},
    {"友情链接", kLinkPage},
    {"URL格式处理", kUrlPage},
    {"执行记录", kLogPage},
    {"软件教程", kUsagePage},
}};

}  // namespace

// The span, the control lists and the texts all refer to static storage, so a caller may keep them
// for the whole program without copying. kPages is initialised at compile time, so the call also
// works while other files' globals are being built.
std::span<const SharedPage> shared_pages() { return kPages; }

}  // namespace dede
