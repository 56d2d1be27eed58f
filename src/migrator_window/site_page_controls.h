#pragma once
// Page 10 "整站迁移": the whole-site migration. Its own controls are named
// by their captions; the login, target and option boxes are the window's.

#include <span>
#include <string_view>

#include "migrator_window/control_spec.h"
#include "site_profile/site_profile.h"

namespace dede::site_page {

inline constexpr std::string_view kCaption = "整站迁移";

inline constexpr std::string_view kStart = "开始迁移";
inline constexpr std::string_view kStop = "停止";
inline constexpr std::string_view kLoadProfile = "载入配置";
inline constexpr std::string_view kSaveProfile = "保存配置";
inline constexpr std::string_view kSavePasswords = "保存密码";
inline constexpr std::string_view kFresh = "重新开始（清空分类和文章）";
inline constexpr std::string_view kUpdate = "更新织梦中已修改的数据";
inline constexpr std::string_view kFixedAuthorSource = "作者来源固定为admin和本站";
inline constexpr std::string_view kCategoryMap = "分类对应";
inline constexpr std::string_view kProgressBar = "进度条";
inline constexpr std::string_view kProgressLine = "进度";
inline constexpr std::string_view kRunLog = "迁移记录";
inline constexpr std::string_view kSummary = "核对结果";
inline constexpr std::string_view kOpenReport = "打开核对报告";
inline constexpr std::string_view kUndo = "撤销迁移";
// The new site checked page by page, at the address of its box.
inline constexpr std::string_view kCheckSite = "检查新网站";
inline constexpr std::string_view kCheckAddress = "检查网址";
inline constexpr std::string_view kNote = "整站迁移说明";
// Where the window's execution log is written whole.
inline constexpr std::string_view kLogFile = "执行记录文件";
// The site's files ([files] of the profile): a filled NuvokCMS root makes the table.
inline constexpr std::string_view kDedeRoot = "织梦网站根目录";
inline constexpr std::string_view kChooseDedeRoot = "选择织梦网站根目录";
inline constexpr std::string_view kNuvokRoot = "NUVOKCMS网站根目录";
inline constexpr std::string_view kChooseNuvokRoot = "选择NUVOKCMS网站根目录";
inline constexpr std::string_view kDownload = "下载缺失文件";
inline constexpr std::string_view kOldAddresses = "旧网址";
inline constexpr std::string_view kChooseCaption = "选择…";
// The old addresses ([urls] of the profile): the tick makes the table.
inline constexpr std::string_view kMakeRedirects = "生成跳转规则";
inline constexpr std::string_view kContentUrl = "内容网址模板";
inline constexpr std::string_view kCategoryUrl = "分类网址模板";
inline constexpr std::string_view kListPageUrl = "列表页网址模板";
inline constexpr std::string_view kNewSite = "新网站网址";
// Where the site is read from: the DedeCMS database of page "DE数据库", or
// its backup files ([source] backup of the profile).
inline constexpr std::string_view kFromDatabase = "数据库";
inline constexpr std::string_view kFromBackup = "备份文件";
inline constexpr std::string_view kBackupPath = "备份文件路径";
inline constexpr std::string_view kChooseBackup = "选择备份文件";

// The check box of each part of the run; its caption is its name.
struct PartBox {
    step_kinds::Part part;
    std::string_view name;
};
std::span<const PartBox> part_boxes();

std::span<const ControlSpec> controls();

}  // namespace dede::site_page
