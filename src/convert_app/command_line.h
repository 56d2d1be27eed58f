#pragma once
// dede_tpl_convert on the command line, for whole theme folders and scripts:
//   convert --pc|--mobile [--slides] [--no-complete] [FILE]   the rule set on FILE or standard input
//   search --pc|--mobile [FILE]                               the search-list conversion alone
//   batch DIR [--out OUTDIR] [--no-complete] [--categories CSV]
//                                             every file of DIR into OUTDIR/jieguo_PC and jieguo_M
// Bad usage prints the usage line on `err` and gives 2.

#include <iosfwd>
#include <string>
#include <vector>

namespace dede {

// `args` without the program name; `program_dir` is where batch results go
// unless --out says otherwise.
[[nodiscard]] int run_command_line(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                                   std::ostream& err, const std::string& program_dir);

// The directory of the running program file: where the window and the
// command line put batch results.
std::string program_directory(const char* argv0);

}  // namespace dede
