// The template converter: without arguments (or with --script FILE) its
// window; with a subcommand the command line.

#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/program_info.h"
#include "convert_app/command_line.h"
#include "convert_app/convert_window.h"
#include "convert_app/results_directory.h"
#include "window_common/window_program.h"

namespace {

constexpr const char* kHelp =
    "usage: dede_tpl_convert [--script FILE]\n"
    "       dede_tpl_convert convert --pc|--mobile [--slides] [--report] [FILE]\n"
    "       dede_tpl_convert search --pc|--mobile [--report] [FILE]\n"
    "       dede_tpl_convert batch DIR [--out OUTDIR] [--recursive] [--report CSV]\n"
    "\n"
    "Rewrites DedeCMS template code into NuvokCMS template code. Without\n"
    "arguments it opens its window.\n"
    "\n"
    "  --script FILE  run the commands of FILE (\"-\": standard input) with the\n"
    "                 window off screen; no display is needed\n"
    "  convert        convert FILE (or standard input) with the PC or mobile rules\n"
    "  search         convert only the search-result lists of FILE\n"
    "  batch          convert every file of DIR into OUTDIR/jieguo_PC and\n"
    "                 OUTDIR/jieguo_M (OUTDIR: the program's folder when it\n"
    "                 can be written, else the current folder); --recursive:\n"
    "                 the whole tree of DIR\n"
    "  --report       list the DedeCMS tags left for the hand (standard error,\n"
    "                 or the CSV file for batch)\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "See dede_tpl_convert(1) for the details.\n";

}  // namespace

int main(int argc, char** argv) {
    if (const auto status = dede::answer_help_or_version(argc, argv, "dede_tpl_convert", kHelp, std::cout)) {
        return *status;
    }
    const std::string program_dir = dede::program_directory(argv[0]);
    const bool window = argc == 1 || std::strcmp(argv[1], "--script") == 0;
    if (window) {
        return dede::run_window_program(
            argc, argv, "usage: dede_tpl_convert [--script FILE]",
            [&program_dir] { return std::make_unique<dede::ConvertWindow>(program_dir); });
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    return dede::run_command_line(args, std::cin, std::cout, std::cerr, dede::results_directory(program_dir));
}
