/*
 * Builds the help text and usage line for one program, target and language. migrator_help picks a
 * language's set of texts, fills the two placeholders and cuts the usage line from the result, so
 * both strings agree.
 */
#include "migrator_window/migrator_help.h"

#include "common/text.h"

namespace dede {
namespace {

// {program} and {target} are filled in; the first line is the usage line.
struct HelpTexts {
    std::string_view help;
    // Both target texts are noun phrases that stand in the middle of a sentence of `help`, at
    // {target}.
    std::string_view sqlite_target;
    std::string_view mysql_target;
};

constexpr HelpTexts kEnglish{
    "usage: {program} [--script FILE]\n"
    "\n"
    "Moves a DedeCMS site into {target}.\n"
    "Without arguments it opens its window.\n"
    "\n"
    "  --script FILE  run the commands of FILE (\"-\": standard input) with the\n"
    "                 window off screen; no display is needed\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "See {program}(1) for the script commands.\n",
    "the SQLite file of a NuvokCMS site",
    "the MySQL database of a NuvokCMS site",
};

// The target texts begin with a blank because {target} directly follows a Chinese character here,
// while the English sentence has its own blank before it.
constexpr HelpTexts kChinese{
    "用法：{program} [--script 文件]\n"
    "\n"
    "把织梦（DedeCMS）网站导入{target}。\n"
    "不带参数时打开窗口。\n"
    "\n"
    "  --script 文件  在屏幕外创建窗口，执行文件中的命令（\"-\"：标准输入）；\n"
    "                 不需要显示器\n"
    "  -h, --help     打印此帮助后退出\n"
    "  --version      打印版本后退出\n"
    "\n"
    "脚本命令见 {program}(1)。\n",
    " NuvokCMS 网站的 SQLite 文件",
    " NuvokCMS 网站的 MySQL 数据库",
};

}  // namespace

MigratorHelp migrator_help(std::string_view program, site_profile::TargetKind target, Language language) {
    const HelpTexts& texts = language == Language::chinese ? kChinese : kEnglish;
    const std::string_view into =
        target == site_profile::TargetKind::sqlite ? texts.sqlite_target : texts.mysql_target;
    const std::string help =
        replace_all(replace_all(texts.help, "{program}", program, false), "{target}", into, false);
    // For dede_to_mysql in English the cut gives "usage: dede_to_mysql [--script FILE]", without
    // the line break.
    return {help.substr(0, help.find('\n')), help};
}

}  // namespace dede
