// dede_to_mysql: the target is a NuvokCMS MySQL database whose connection
// settings sit on page 2.

#include <array>

#include "migrator_window/migrator_variant.h"
#include "migrator_window/target_places.h"
#include "mysql_target/mysql_operations.h"

namespace dede {
namespace {

using Kind = ControlSpec::Kind;
using namespace target_places;

// The password box shows its text masked.
constexpr std::array kImportPage = {
    ControlSpec{Kind::Edit, "编辑框19", "127.0.0.1", {150, 88, 150, 26}, "nuvokcms数据服链接", 140},
    ControlSpec{Kind::Edit, "编辑框20", "root", {460, 88, 150, 26}, "nuvokcms数据库账号", 140},
    ControlSpec{Kind::Secret, "编辑框21", "mzkq", {770, 88, 150, 26}, "nuvokcms数据库密码", 140},
    ControlSpec{Kind::Edit, "编辑框24", "3306", {150, 120, 150, 26}, "nuvokcms数据库端口", 140},
    ControlSpec{Kind::Edit, "编辑框22", "nuvokceshi", {460, 120, 150, 26}, "nuvokcms数据库名称", 140},
    ControlSpec{Kind::Button, "按钮17", "导入NUVOKCMS MYSQL", {10, 156, 200, 32}},
    ControlSpec{Kind::Button, "按钮29", "单页信息导入NUVOKCMS MYSQL", {216, 156, 240, 32}},
};
// A button's name ties it to its operation: bind_buttons looks the widget up by this name and
// throws when an operation names a button the window lacks.
constexpr std::array kCategoryPage = {
    ControlSpec{Kind::Button, "按钮18", "重置清空NUVOKCMS MYSQL分类表", kResetCategories},
    ControlSpec{Kind::Button, "按钮19", "重置清空NUVOKCMS MYSQL文章数据", kResetContent},
    ControlSpec{Kind::Button, "按钮20", "批量创建NUVOKCMS MYSQL分类", kCreateCategories},
};
constexpr std::array kTagPage = {
    ControlSpec{Kind::Button, "按钮36", "更新tags到NUVOKCMS MYSQL", kListWriter},
};
// This button may share kListWriter with the tag page's button, since the two stand on different
// pages.
constexpr std::array kLinkPage = {
    ControlSpec{Kind::Button, "按钮33", "导入友情链接到NUVOKCMS MYSQL", kListWriter},
};
constexpr std::array kUrlPage = {
    ControlSpec{Kind::Button, "按钮4", "查询nuvokcms mysql需要改URL的文章", kUrlListing},
    ControlSpec{Kind::Button, "按钮2", "url更新到nuvokcms mysql", kUrlRewrite},
};

}  // namespace

const MigratorVariant& mysql_migrator() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The spans inside point at the constexpr arrays above, which live as long. Each number is the
    // page whose shared controls the array joins: {5, kTagPage} puts its button on the fifth page.
    // build_pages compares these numbers with the shared pages it counts, so a number beyond them
    // would add nothing. Page 2 also takes its caption from here.
    static const MigratorVariant variant{
        "dede_to_mysql",
        "数据库导入NKMYSQL 20221025 3.2.1版",
        "DE导MYSQL",
        {{2, kImportPage}, {3, kCategoryPage}, {5, kTagPage}, {6, kLinkPage}, {7, kUrlPage}},
        {source_button_operations(), mysql_target::mysql_button_operations()},
        site_profile::TargetKind::mysql,
    };
    return variant;
}

}  // namespace dede
