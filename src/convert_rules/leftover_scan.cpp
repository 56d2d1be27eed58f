#include "convert_rules/leftover_scan.h"

#include <array>

#include "common/text.h"

namespace dede {
namespace {

struct Opening {
    std::string_view marker;  // lower case
    char open, close;
};

constexpr std::array<Opening, 4> kOpenings = {{
    {"{dede:", '{', '}'},
    {"{/dede:", '{', '}'},
    {"[field:", '[', ']'},
    {"[/field:", '[', ']'},
}};

// What the rules write where they cannot read a category id, and the class
// the snippets leave for the user's own style. A longer placeholder that
// holds a shorter one comes first, so it is reported once, whole.
constexpr std::array<std::string_view, 4> kPlaceholders = {
    "无法正常获取ID请手动指定一下分类ID",
    "无法正常获取到栏目ID请手动指定一下",
    "请手动指定一下分类ID",
    R"~(class="手动修改样式")~",
};

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == ':' || c == '-';
}

const Opening* opening_at(std::string_view text, std::size_t pos) {
    for (const Opening& opening : kOpenings) {
        if (text.size() - pos >= opening.marker.size() &&
            ascii_lower(text.substr(pos, opening.marker.size())) == opening.marker)
            return &opening;
    }
    return nullptr;
}

// End of the tag that opens at `start`: just past the bracket that closes it
// (brackets of its own kind nest), else the line's end; never more than the
// text limit in characters, so the search is bounded and the scan linear.
std::size_t tag_end(std::string_view text, std::size_t start, const Opening& opening) {
    int depth = 0;
    std::size_t characters = 0;
    for (std::size_t pos = start; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '\n' || c == '\r') return pos;
        if (!is_continuation(c) && ++characters > kLeftoverTextLimit) return pos;
        if (c == opening.open) ++depth;
        if (c == opening.close && --depth == 0) return pos + 1;
    }
    return text.size();
}

// The marker without its bracket, and the name that follows it.
std::string tag_name(std::string_view tag, const Opening& opening) {
    std::size_t end = opening.marker.size();
    while (end < tag.size() && is_name_char(tag[end])) ++end;
    return ascii_lower(tag.substr(1, end - 1));
}

std::string_view placeholder_at(std::string_view text, std::size_t pos) {
    for (std::string_view placeholder : kPlaceholders) {
        if (text.substr(pos).starts_with(placeholder)) return placeholder;
    }
    return {};
}

std::size_t character_count(std::string_view utf8) {
    std::size_t count = 0;
    for (char c : utf8) count += is_continuation(c) ? 0 : 1;
    return count;
}

}  // namespace

std::vector<Leftover> find_leftovers(std::string_view utf8) {
    std::vector<Leftover> found;
    std::size_t line = 1;
    std::size_t column = 0;       // of the character at `pos`
    std::size_t comment_end = 0;  // the end of the HTML comment `pos` is in, else 0
    for (std::size_t pos = 0; pos < utf8.size(); ++pos) {
        const char c = utf8[pos];
        if (pos >= comment_end) comment_end = 0;
        if (comment_end == 0 && c == '<' && utf8.substr(pos).starts_with("<!--")) {
            const std::size_t close = utf8.find("-->", pos + 4);
            comment_end = close == std::string_view::npos ? utf8.size() : close + 3;
        }
        if (!is_continuation(c)) ++column;
        if (c == '\n') {
            ++line;
            column = 0;
            continue;
        }
        if (const std::string_view placeholder = placeholder_at(utf8, pos); !placeholder.empty()) {
            // Placeholders hold no line break and no tag: the scan goes on after it.
            found.push_back(
                {line, column, std::string(kPlaceholderTag), std::string(placeholder), comment_end != 0});
            pos += placeholder.size() - 1;
            column += character_count(placeholder) - 1;
            continue;
        }
        if (c != '{' && c != '[') continue;
        const Opening* opening = opening_at(utf8, pos);
        if (opening == nullptr) continue;
        const std::string_view text = utf8.substr(pos, tag_end(utf8, pos, *opening) - pos);
        found.push_back({line, column, tag_name(text, *opening), std::string(text), comment_end != 0});
    }
    return found;
}

}  // namespace dede
