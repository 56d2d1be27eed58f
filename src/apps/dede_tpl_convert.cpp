// The template converter: without arguments (or with --script FILE) its
// window; with a subcommand the command line.

#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/language.h"
#include "common/program_info.h"
#include "convert_app/command_line.h"
#include "convert_app/convert_window.h"
#include "convert_app/results_directory.h"
#include "window_common/window_program.h"

namespace {

// --help in English and in Chinese; the first line is the window's usage line.
constexpr std::string_view kEnglishHelp =
    "usage: dede_tpl_convert [--script FILE]\n"
    "       dede_tpl_convert convert --pc|--mobile [--slides] [--no-complete] [--report] [FILE]\n"
    "       dede_tpl_convert search --pc|--mobile [--report] [FILE]\n"
    "       dede_tpl_convert batch DIR [--out OUTDIR] [--recursive] [--no-complete] [--report CSV]\n"
    "                              [--categories CSV]\n"
    "\n"
    "Rewrites DedeCMS template code into NuvokCMS template code. Without\n"
    "arguments it opens its window.\n"
    "\n"
    "  --script FILE  run the commands of FILE (\"-\": standard input) with the\n"
    "                 window off screen; no display is needed\n"
    "  convert        convert FILE (or standard input) with the PC or mobile rules\n"
    "  search         convert only the search-result lists of FILE\n"
    "  batch          convert every file of DIR into OUTDIR/jieguo_PC and\n"
    "                 OUTDIR/jieguo_M (OUTDIR: the program's folder; for an\n"
    "                 installed program the current folder, else the home\n"
    "                 folder); --recursive: the whole tree of DIR\n"
    "  --no-complete  only the nine stages of the rules: no completing stage\n"
    "  --report       list the DedeCMS tags left for the hand (standard error,\n"
    "                 or the CSV file for batch)\n"
    "  --categories   batch: the site's categories (CSV with listtpl and\n"
    "                 contenttpl); name each template they need and lack\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "See dede_tpl_convert(1) for the details.\n";

// The first line must stay a complete usage line ended by a newline, since main cuts the text
// there for the window. The subcommands, options and folder names are what the user types or finds
// on disk, so they are the same in both languages; a new option has to be added to both texts.
constexpr std::string_view kChineseHelp =
    "用法：dede_tpl_convert [--script 文件]\n"
    "      dede_tpl_convert convert --pc|--mobile [--slides] [--no-complete] [--report] [文件]\n"
    "      dede_tpl_convert search --pc|--mobile [--report] [文件]\n"
    "      dede_tpl_convert batch 目录 [--out 输出目录] [--recursive] [--no-complete] [--report CSV]\n"
    "                             [--categories CSV]\n"
    "\n"
    "把织梦（DedeCMS）模板代码转换为 NuvokCMS 模板代码。不带参数时打开窗口。\n"
    "\n"
    "  --script 文件  在屏幕外创建窗口，执行文件中的命令（\"-\"：标准输入）；\n"
    "                 不需要显示器\n"
    "  convert        用电脑端（--pc）或手机端（--mobile）规则转换文件（或标准输入）\n"
    "  search         只转换文件中的搜索结果列表\n"
    "  batch          把目录中的每个文件转换到 输出目录/jieguo_PC 和\n"
    "                 输出目录/jieguo_M（输出目录：程序所在目录；安装的程序用\n"
    "                 当前目录，不可写时用主目录）；--recursive：整个目录树\n"
    "  --no-complete  只用规则的九个阶段，不做补全转换\n"
    "  --report       列出留给人工处理的织梦标签（写到标准错误，\n"
    "                 batch 则写入 CSV 文件）\n"
    "  --categories   batch：网站的分类（含 listtpl 和 contenttpl 列的 CSV）；\n"
    "                 列出分类需要而主题没有的模板\n"
    "  -h, --help     打印此帮助后退出\n"
    "  --version      打印版本后退出\n"
    "\n"
    "详见 dede_tpl_convert(1)。\n";

}  // namespace

// Chooses between the window and the command line. Help and version are answered before either, so
// they work without a display and without reading a template.
int main(int argc, char** argv) {
    const std::string_view help =
        dede::message_language() == dede::Language::chinese ? kChineseHelp : kEnglishHelp;
    // An empty optional means that neither was asked for and the program goes on; otherwise the
    // value is the exit status.
    if (const auto status = dede::answer_help_or_version(argc, argv, "dede_tpl_convert", help, std::cout)) {
        return *status;
    }
    const std::string program_dir = dede::program_directory(argv[0]);
    // The argc test comes first, so argv[1] is compared just when there is an argument. `--script`
    // counts only as the first argument; anywhere else it goes to the command line with the rest.
    const bool window = argc == 1 || std::strcmp(argv[1], "--script") == 0;
    if (window) {
        // Copied into a string because a piece of a string_view does not end in a null character,
        // which c_str() must supply. In English this gives "usage: dede_tpl_convert [--script
        // FILE]".
        const std::string usage(help.substr(0, help.find('\n')));
        // The window is passed as a factory, not as a finished object, so run_window_program
        // decides when it is built. Capturing program_dir by reference works because the call
        // returns before main's locals end.
        return dede::run_window_program(argc, argv, usage.c_str(), [&program_dir] {
            return std::make_unique<dede::ConvertWindow>(program_dir);
        });
    }
    // Leaves out the program's name, so args[0] is the subcommand, or whatever the user typed in
    // its place.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The streams are handed in as arguments, so the command-line code is not tied to the console.
    // The results folder is worked out here from the program's folder.
    return dede::run_command_line(args, std::cin, std::cout, std::cerr, dede::results_directory(program_dir));
}
