#pragma once
// Commands as a shell reads them back: for the run's log file, which names
// the command that ran, and for the command that continues a stopped run.

#include <string>

namespace dede::apps {

// An argument quoted when it holds more than letters, digits and the marks
// of a path.
std::string shell_word(const std::string& word);

// "dede2nuvok migrate 'my site.toml'" for the program's own arguments.
std::string command_text(int argc, char** argv);

}  // namespace dede::apps
