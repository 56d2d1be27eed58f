/*
 * Holds the two complete sets of command-line texts and translates the parser's English errors. A
 * caller picks a set once with dede2nuvok_texts and passes it on; the set carries its own
 * language, which usage_error_text reads to decide whether to translate. Both sets are
 * compile-time constants, so references to them and the string views inside stay valid for the
 * whole program.
 */
#include "apps/dede2nuvok_texts.h"

#include <regex>

namespace dede::apps {
namespace {

// The entries are matched to the members of Dede2nuvokTexts by position alone. Two swapped entries
// compile and show the wrong help, whereas a missing or extra one, such as two literals joined by
// a lost comma, shifts Language::english off its member and does not compile. Literals with no
// comma between them are one entry. A new member needs its text at the same place in both sets.
constexpr Dede2nuvokTexts kEnglish{
    "dede2nuvok: moves a whole DedeCMS site into NuvokCMS in one step",
    "The passwords may come from the environment variables DEDE2NUVOK_SOURCE_PASSWORD and\n"
    "DEDE2NUVOK_TARGET_PASSWORD, which win over the profile's.\n"
    "Exit status: 0 every item to migrate (files: every file) is in NuvokCMS (urls --check:\n"
    "every new address answers 200; check: every page is right); 1 some items, files,\n"
    "addresses or pages are missing or wrong, the run was stopped, or the report or the log\n"
    "could not be written; 2 a usage or profile error.\n"
    "rollback: 0 the migration map is empty afterwards, 1 otherwise.",
    "migrate the whole site the profile describes (with the site's files when it has a "
    "[files] table), then verify it",
    "verify only: list the items that did not arrive, with their reasons",
    "the site's files only: copy or download the files that the migrated rows name, and "
    "make the old site's addresses root-relative",
    "the old addresses only, on a target migrated before: rewrite the links inside the bodies "
    "and write the redirect files beside the report (the profile's [urls], or the defaults)",
    "print a commented example site profile",
    "the site profile (TOML)",
    "the site profile (TOML, with a [files] table)",
    "first empty NuvokCMS's category and content tables, and migrate anew",
    "also rewrite the rows whose DedeCMS values changed since they were migrated (they keep "
    "their NuvokCMS ids)",
    "connect and count only; write nothing",
    "the folder of the verification report (by default beside the target)",
    "with --update: DedeCMS's values also replace rows edited in NuvokCMS since the run wrote "
    "them (otherwise NuvokCMS's edit stays and is named \"两边都已修改\")",
    "with --update: write again the rows deleted in NuvokCMS since the run wrote them "
    "(otherwise they stay deleted)",
    "load the profile's backup again even when it is in the cache",
    "open the verification report in the default browser afterwards",
    "write nothing: ask the running new site at BASE (http://host:port) for every new address "
    "and list those that do not answer 200",
    "undo the migration: remove the rows the migration map lists (newest run first) and their "
    "entries, and nothing else",
    "count what would be removed; remove nothing",
    "remove rows that were changed in NuvokCMS since the run wrote them, too",
    "Those rows were changed in NuvokCMS and are kept; add --force to remove them too.",
    "empty the target for --fresh without asking (without a terminal nothing is asked)",
    "remove without asking (without a terminal nothing is asked)",
    "print this help and exit",
    "print the version and exit",
    "FILE",
    "DIR",
    "BASE",
    "files: the profile has no [files] table",
    "Run dede2nuvok --help for the usage.",
    "Usage",
    "OPTIONS",
    "SUBCOMMAND",
    "REQUIRED",
    "Positionals",
    "Options",
    "Subcommands",
    "write nothing: fetch the running new site page by page as a visitor does (home, lists, "
    "items, single pages, search, a tag page) and report every page that is wrong; exit 1 when "
    "one is",
    "the new site's address (http://host:port or https://domain), staging or final",
    "also ask every old address and check where its redirect leads",
    "where the old addresses are asked (by default the --site address)",
    "requests at the same time (default 4)",
    "requests a second at most (default: no limit)",
    "seconds one request may take (default 30)",
    "seconds after which a page counts as slow (default 5)",
    "keep to the site's robots.txt (its Disallow lines and Crawl-delay)",
    "the search page's address, {keyword} for the word (default: after the address prefix, "
    "search/?keyword={keyword})",
    "the tag page's address, {tag} for the tag (default: after the address prefix, tag/{tag}/)",
    "the folder of the check's report (by default beside the target)",
    "N",
    "SECONDS",
    Language::english,
};

// Same order as kEnglish. Equal neighbours are not duplicates to remove: "选项" and "子命令" stand
// first as words of the usage line and again as group titles. The defaults quoted in the check
// texts (4 requests, 30 and 5 seconds) are plain words in both languages; nothing ties them to
// CheckSettings, so a changed default has to be changed here by hand.
constexpr Dede2nuvokTexts kChinese{
    "dede2nuvok：把整个织梦（DedeCMS）网站一步迁移到NUVOKCMS",
    "密码可由环境变量 DEDE2NUVOK_SOURCE_PASSWORD 和 DEDE2NUVOK_TARGET_PASSWORD 给出（优先于配置文件）。\n"
    "退出状态：0 所有应迁移的内容（files：所有文件）都已在NUVOKCMS中（urls --check：每个新地址都返回 "
    "200；check：每个页面都正常）；1 "
    "有内容、文件、地址或页面缺失或有问题、迁移被停止，或报告、日志无法写入；"
    "2 用法或配置错误。rollback：迁移记录表清空为 0，否则为 1。",
    "按站点配置迁移整个网站（有 [files] 表时连同网站文件），然后核对",
    "只核对：列出没有迁移过去的内容及原因",
    "只处理网站文件：按已迁移的数据复制或下载文件，并把旧网址改为站内地址",
    "只处理旧网址（目标已迁移过）：改写正文中的站内链接，并在报告旁写出跳转规则（用配置的 "
    "[urls]，没有则用默认值）",
    "打印带注释的站点配置示例",
    "站点配置（TOML）",
    "站点配置（TOML，需有 [files] 表）",
    "先清空NUVOKCMS的分类表和内容表，重新迁移",
    "同时更新迁移后在织梦中修改过的数据（保留其NUVOKCMS ID）",
    "只连接并统计，不写入",
    "核对报告的目录（默认在目标旁边）",
    "与 --update "
    "同用：迁移后在NUVOKCMS中修改过的数据也以织梦为准更新（否则保留NUVOKCMS的修改，列为“两边都已修改”）",
    "与 --update 同用：迁移后在NUVOKCMS中删除的数据重新写入（否则保持删除）",
    "配置的 backup 即使已在缓存中也重新载入",
    "结束后用默认浏览器打开核对报告",
    "不写入：向运行中的新网站 BASE（http://主机:端口）请求每个新地址，列出没有返回 200 的",
    "撤销迁移：删除迁移记录表列出的行（最新的运行先删）及其记录，其他数据不动",
    "只统计将删除的内容，不删除",
    "写入后在NUVOKCMS中被修改过的行也一并删除",
    "以上各行写入后在NUVOKCMS中被修改过，已保留；加 --force 可一并删除。",
    "--fresh 清空目标前不再询问（没有终端时本来就不问）",
    "删除前不再询问（没有终端时本来就不问）",
    "打印此帮助后退出",
    "打印版本后退出",
    "文件",
    "目录",
    "网址",
    "files：配置中没有 [files] 表",
    "运行 dede2nuvok --help 查看用法。",
    "用法",
    "选项",
    "子命令",
    "必填",
    "参数",
    "选项",
    "子命令",
    "不写入：像访客一样逐页打开运行中的新网站（首页、列表、内容页、单页、搜索、一个标签页），"
    "报告每个有问题的页面；有问题时退出状态为 1",
    "新网站的地址（http://主机:端口 或 https://域名），测试地址或正式域名均可",
    "同时请求每个旧地址，检查它跳转到哪里",
    "请求旧地址的网站（默认为 --site 的地址）",
    "同时进行的请求数（默认 4）",
    "每秒最多请求数（默认不限）",
    "每个请求的时限，秒（默认 30）",
    "超过多少秒算慢页面（默认 5）",
    "遵守网站的 robots.txt（Disallow 和 Crawl-delay）",
    "搜索页的地址，{keyword} 代表关键词（默认：地址前缀后接 search/?keyword={keyword}）",
    "标签页的地址，{tag} 代表标签（默认：地址前缀后接 tag/{tag}/）",
    "检查报告的目录（默认在目标旁边）",
    "数量",
    "秒",
    Language::chinese,
};

// The parser's wordings of the errors a user can make on this command line,
// each with its Chinese form ($1: the part the parser names).
struct UsageErrorRule {
    // An ECMAScript regular expression that must cover the whole message, not a part of it; a
    // message with extra words before or after falls through to the next rule.
    const char* pattern;
    // A format string for match.format, where $1 is the first group of the pattern. A literal
    // dollar sign would have to be written $$.
    const char* chinese;
};

// The first match wins, so the order counts: "A subcommand is required" also fits "(.+) is
// required" and would come out as "缺少 A subcommand" if the general rule stood first. With this
// order "PROFILE is required" reaches the second rule and becomes "缺少 PROFILE". The patterns
// follow the wording of CLI11, so an update of that library that rewords a message makes its rule
// miss, and the user sees the English sentence.
constexpr UsageErrorRule kUsageErrorRules[] = {
    {"A subcommand is required", "缺少子命令：migrate、verify、files、urls、check、rollback 或 profile"},
    {"(.+) is required", "缺少 $1"},
    {"The following arguments? (?:was|were) not expected: (.*)", "多余的参数：$1"},
    {"(.+): \\d+ required .* missing", "$1 缺少取值"},
    {"(.+) was given a disallowed flag override", "$1 不接受取值"},
    {"(.+): Should be true/false or a number", "$1 不接受取值"},
    {"(.+): too many inputs for a flag", "$1 不接受取值"},
};

}  // namespace

// A language other than Chinese gets the English set, so there is no failure case. The reference
// points to a constant and needs no owner.
const Dede2nuvokTexts& dede2nuvok_texts(Language language) {
    return language == Language::chinese ? kChinese : kEnglish;
}

std::string usage_error_text(const Dede2nuvokTexts& texts, std::string_view parser_text) {
    // A named copy, because std::smatch keeps iterators into the string it matched and format()
    // reads through them; matching a temporary is not allowed.
    const std::string text(parser_text);
    if (texts.language == Language::chinese) {
        for (const UsageErrorRule& rule : kUsageErrorRules) {
            std::smatch match;
            // For "--site: 1 required URL missing" the fourth rule captures "--site" and gives
            // "--site 缺少取值". The expression is built anew for each rule tried, which is cheap
            // enough for a path taken once per usage error.
            if (std::regex_match(text, match, std::regex(rule.pattern))) return match.format(rule.chinese);
        }
    }
    // English texts arrive here untouched, and so does a message that no rule knows, such as a
    // number out of range: the user gets an English reason rather than none.
    return text;
}

}  // namespace dede::apps
