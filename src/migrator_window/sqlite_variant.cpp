// dede_to_sqlite: the target is a NuvokCMS SQLite file chosen on page 2.

#include <array>

#include "migrator_window/migrator_variant.h"
#include "migrator_window/target_places.h"
#include "sqlite_target/sqlite_operations.h"

namespace dede {
namespace {

using Kind = ControlSpec::Kind;
using namespace target_places;

// In each entry the first text is the control's name and the second the caption shown. Code looks
// for the name, so a caption can change freely, a name only together with its users.
constexpr std::array kImportPage = {
    ControlSpec{Kind::Edit, "编辑框7", "", {10, 92, 600, 26}},
    ControlSpec{Kind::Button, "按钮5", "选择SQLite", {616, 90, 110, 30}},
    ControlSpec{Kind::Button, "按钮8", "导入数据到SQLITE", {10, 130, 200, 32}},
    ControlSpec{Kind::Button, "按钮28", "单页栏目导入数据到SQLITE", {216, 130, 240, 32}},
};
constexpr std::array kCategoryPage = {
    ControlSpec{Kind::Button, "按钮9", "重置清空NUVOKCMS SQLITE分类表", kResetCategories},
    ControlSpec{Kind::Button, "按钮10", "重置清空NUVOKCMS SQLITE内容表", kResetContent},
    ControlSpec{Kind::Button, "按钮12", "批量创建NUVOKCMS分类SQLITE版", kCreateCategories},
};
// Shares the place kListWriter with the button of kLinkPage; they do not collide, as the two
// tables go to pages 5 and 6.
constexpr std::array kTagPage = {
    ControlSpec{Kind::Button, "按钮35", "更新tags到NUVOKCMS SQLITE", kListWriter},
};
constexpr std::array kLinkPage = {
    ControlSpec{Kind::Button, "按钮32", "导入友情链接到NUVOKCMS SQLITE", kListWriter},
};
constexpr std::array kUrlPage = {
    ControlSpec{Kind::Button, "按钮3", "查询nuvokcms sqlite需要改URL的文章", kUrlListing},
    ControlSpec{Kind::Button, "按钮1", "url更新到nuvokcms sqlite", kUrlRewrite},
};

}  // namespace

// Built once, on the first call, and handed out by reference, so callers may keep it.
const MigratorVariant& sqlite_migrator() {
    // Each number is the page that receives the table beside it. Operations come as two sets,
    // those of the source and those of the SQLite target.
    static const MigratorVariant variant{
        "dede_to_sqlite",
        "数据库导入NKsqlite 20221025 3.2.1版",
        "DE导SQLITE",
        {{2, kImportPage}, {3, kCategoryPage}, {5, kTagPage}, {6, kLinkPage}, {7, kUrlPage}},
        {source_button_operations(), sqlite_target::sqlite_button_operations()},
        site_profile::TargetKind::sqlite,
    };
    return variant;
}

}  // namespace dede
