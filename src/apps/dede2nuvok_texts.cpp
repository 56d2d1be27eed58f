#include "apps/dede2nuvok_texts.h"

#include <regex>

namespace dede {
namespace {

constexpr Dede2nuvokTexts kEnglish{
    "dede2nuvok: moves a whole DedeCMS site into NuvokCMS in one step",
    "The passwords may come from the environment variables DEDE2NUVOK_SOURCE_PASSWORD and\n"
    "DEDE2NUVOK_TARGET_PASSWORD, which win over the profile's.\n"
    "Exit status: 0 every item to migrate (files: every file) is in NuvokCMS; 1 some items\n"
    "or files are missing, the run was stopped, or the report or the log could not be\n"
    "written; 2 a usage or profile error.",
    "migrate the whole site the profile describes (with the site's files when it has a "
    "[files] table), then verify it",
    "verify only: list the items that did not arrive, with their reasons",
    "the site's files only: copy or download the files that the migrated rows name, and "
    "make the old site's addresses root-relative",
    "print a commented example site profile",
    "the site profile (TOML)",
    "the site profile (TOML, with a [files] table)",
    "first empty NuvokCMS's category and content tables, and migrate anew",
    "connect and count only; write nothing",
    "the folder of the verification report (by default beside the target)",
    "load the profile's backup again even when it is in the cache",
    "empty the target for --fresh without asking (without a terminal nothing is asked)",
    "Password for ",
    " (not shown): ",
    "the DedeCMS database ",
    "the NuvokCMS database ",
    "--fresh empties ",
    ": categories to remove: ",
    ", items to remove: ",
    ". Go on? [y/N] ",
    "Nothing was emptied or migrated.",
    "print this help and exit",
    "print the version and exit",
    "FILE",
    "DIR",
    "files: the profile has no [files] table",
    "Run dede2nuvok --help for the usage.",
    "Usage",
    "OPTIONS",
    "SUBCOMMAND",
    "REQUIRED",
    "Positionals",
    "Options",
    "Subcommands",
    Language::english,
};

constexpr Dede2nuvokTexts kChinese{
    "dede2nuvok：把整个织梦（DedeCMS）网站一步迁移到NUVOKCMS",
    "密码可由环境变量 DEDE2NUVOK_SOURCE_PASSWORD 和 DEDE2NUVOK_TARGET_PASSWORD 给出（优先于配置文件）。\n"
    "退出状态：0 所有应迁移的内容（files：所有文件）都已在NUVOKCMS中；1 "
    "有内容或文件未迁移、迁移被停止，或报告、日志无法写入；"
    "2 用法或配置错误。",
    "按站点配置迁移整个网站（有 [files] 表时连同网站文件），然后核对",
    "只核对：列出没有迁移过去的内容及原因",
    "只处理网站文件：按已迁移的数据复制或下载文件，并把旧网址改为站内地址",
    "打印带注释的站点配置示例",
    "站点配置（TOML）",
    "站点配置（TOML，需有 [files] 表）",
    "先清空NUVOKCMS的分类表和内容表，重新迁移",
    "只连接并统计，不写入",
    "核对报告的目录（默认在目标旁边）",
    "配置的 backup 即使已在缓存中也重新载入",
    "--fresh 清空目标前不再询问（没有终端时本来就不问）",
    "请输入",
    "的密码（输入时不显示）：",
    "织梦数据库 ",
    "NUVOKCMS数据库 ",
    "--fresh 将清空 ",
    "：删除分类 ",
    " 个，内容 ",
    " 条。确定吗？[y/N] ",
    "已取消：没有清空，也没有迁移。",
    "打印此帮助后退出",
    "打印版本后退出",
    "文件",
    "目录",
    "files：配置中没有 [files] 表",
    "运行 dede2nuvok --help 查看用法。",
    "用法",
    "选项",
    "子命令",
    "必填",
    "参数",
    "选项",
    "子命令",
    Language::chinese,
};

// The parser's wordings of the errors a user can make on this command line,
// each with its Chinese form ($1: the part the parser names).
struct UsageErrorRule {
    const char* pattern;
    const char* chinese;
};

constexpr UsageErrorRule kUsageErrorRules[] = {
    {"A subcommand is required", "缺少子命令：migrate、verify、files 或 profile"},
    {"(.+) is required", "缺少 $1"},
    {"The following arguments? (?:was|were) not expected: (.*)", "多余的参数：$1"},
    {"(.+): \\d+ required .* missing", "$1 缺少取值"},
    {"(.+) was given a disallowed flag override", "$1 不接受取值"},
    {"(.+): Should be true/false or a number", "$1 不接受取值"},
    {"(.+): too many inputs for a flag", "$1 不接受取值"},
};

}  // namespace

const Dede2nuvokTexts& dede2nuvok_texts(Language language) {
    return language == Language::chinese ? kChinese : kEnglish;
}

std::string usage_error_text(const Dede2nuvokTexts& texts, std::string_view parser_text) {
    const std::string text(parser_text);
    if (texts.language == Language::chinese) {
        for (const UsageErrorRule& rule : kUsageErrorRules) {
            std::smatch match;
            if (std::regex_match(text, match, std::regex(rule.pattern))) return match.format(rule.chinese);
        }
    }
    return text;
}

}  // namespace dede
