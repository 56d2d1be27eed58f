// The template converter: without arguments (or with --script FILE) its
// window; with a subcommand the command line.

#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "convert_app/command_line.h"
#include "convert_app/convert_window.h"
#include "window_common/window_program.h"

int main(int argc, char** argv) {
    const std::string program_dir = dede::program_directory(argv[0]);
    const bool window = argc == 1 || std::strcmp(argv[1], "--script") == 0;
    if (window) {
        return dede::run_window_program(
            argc, argv, "usage: dede_tpl_convert [--script FILE]",
            [&program_dir] { return std::make_unique<dede::ConvertWindow>(program_dir); });
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    return dede::run_command_line(args, std::cin, std::cout, std::cerr, program_dir);
}
