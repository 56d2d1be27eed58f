// The template converter. For now it runs the command line.

#include <iostream>
#include <string>
#include <vector>

#include "convert_app/command_line.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return dede::run_command_line(args, std::cin, std::cout, std::cerr, dede::program_directory(argv[0]));
}
