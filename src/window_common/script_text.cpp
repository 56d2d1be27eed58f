/*
 * Converts text to and from a form that fits on one line, for script arguments and tab-separated
 * output. Unescaping an escaped text gives back the original.
 */
#include "window_common/script_text.h"

namespace dede {

std::string escape_script_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            // Without this, a backslash followed by n in the original would come back as a line
            // break.
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string unescape_script_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to pair with and is kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case '\\':
                out += '\\';
                break;
            default:  // an unknown escape stays as written
                out += '\\';
                out += text[i];
        }
    }
    return out;
}

}  // namespace dede
