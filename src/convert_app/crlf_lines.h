#pragma once
// Fixed multi-line texts of the converter window are kept as line tables and
// joined with CR LF, the line break of the edit boxes they go into.

#include <span>
#include <string>
#include <string_view>

namespace dede {

inline std::string join_crlf_lines(std::span<const std::string_view> lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text += "\r\n";
        text += lines[i];
    }
    return text;
}

}  // namespace dede
