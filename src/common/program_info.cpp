/*
 * Answers a lone help or version argument on the given stream and derives the exit status from
 * that stream's state.
 */
#include "common/program_info.h"

#include <ostream>

#include "common/version.h"

namespace dede {

std::optional<int> answer_help_or_version(int argc, const char* const* argv, std::string_view program,
                                          std::string_view help, std::ostream& out) {
    if (argc != 2) return std::nullopt;
    const std::string_view arg = argv[1];
    if (arg == "--help" || arg == "-h") {
        out << help;
    } else if (arg == "--version") {
        out << program << ' ' << kVersion << '\n';
    } else {
        return std::nullopt;
    }
    // Flushed before the test, so that a write failing only now still gives 1.
    out.flush();
    return out ? 0 : 1;
}

}  // namespace dede
