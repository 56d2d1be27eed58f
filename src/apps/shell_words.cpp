/*
 * Builds command lines that a shell splits back into the same words, by quoting each argument on
 * its own before joining them.
 */
#include "apps/shell_words.h"

namespace dede::apps {

std::string shell_word(const std::string& word) {
    // An empty word is quoted as well, or it would vanish from the command.
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789/._-+=:,@%") == std::string::npos;
    if (plain) return word;
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so the quoting is closed, the quote
    // escaped and the quoting opened again: it's becomes 'it'\''s'.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string command_text(int argc, char** argv) {
    std::string text = "dede2nuvok";
    for (int k = 1; k < argc; ++k) text += " " + shell_word(argv[k]);
    return text;
}

}  // namespace dede::apps
