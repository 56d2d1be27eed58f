#pragma once
// --help and --version, which every program answers before it starts
// anything else: no window, no display, no connection.

#include <iosfwd>
#include <optional>
#include <string_view>

namespace dede {

// When the only argument is --help (or -h) or --version, prints `help` or
// "PROGRAM VERSION" on `out` and gives the exit status 0; otherwise nullopt
// and the program goes on.
std::optional<int> answer_help_or_version(int argc, const char* const* argv, std::string_view program,
                                          std::string_view help, std::ostream& out);

}  // namespace dede
