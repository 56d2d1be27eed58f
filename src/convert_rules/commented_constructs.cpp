/*
 * Copies a page while wrapping the DedeCMS code still in it into HTML comments, and can tell
 * whether such code stands outside comments. One pass runs from left to right and decides by what
 * starts at the current position: existing comments are copied, script elements are kept or
 * commented whole, HTML tags have their constructs moved in front, and constructs in plain text
 * are wrapped in place. The helpers return the position where a piece ends, and the pass goes on
 * from there.
 */
#include "convert_rules/commented_constructs.h"

#include <array>
#include <vector>

#include "common/text.h"

namespace dede {
namespace {

// Kept in lower case because marker_at lowers the page's text before comparing; an entry with a
// capital would never match.
constexpr std::array<std::string_view, 4> kMarkers = {"{dede:", "{/dede:", "[field:", "[/field:"};

// `pos` must not lie beyond the end of `text`, or the unsigned subtraction wraps round.
bool marker_at(std::string_view text, std::size_t pos) {
    for (std::string_view marker : kMarkers) {
        if (text.size() - pos >= marker.size() && ascii_lower(text.substr(pos, marker.size())) == marker)
            return true;
    }
    return false;
}

bool holds_marker(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        if ((text[pos] == '{' || text[pos] == '[') && marker_at(text, pos)) return true;
    }
    return false;
}

// Only the text is lowered, so `prefix` must already be in lower case. `pos` may be at most the
// text's size.
bool starts_with_nocase(std::string_view text, std::size_t pos, std::string_view prefix) {
    return text.size() - pos >= prefix.size() && ascii_lower(text.substr(pos, prefix.size())) == prefix;
}

// Just past the bracket that closes the one at `pos` (brackets of its kind
// nest); the text's end when none does.
std::size_t bracket_end(std::string_view text, std::size_t pos) {
    const char open = text[pos];
    const char close = open == '{' ? '}' : ']';
    // In "[field:x f='a[0]'/]" the depth goes 1, 2, 1, 0, so the bracket after the 0 does not end
    // the tag.
    int depth = 0;
    for (std::size_t i = pos; i < text.size(); ++i) {
        if (text[i] == open) ++depth;
        if (text[i] == close && --depth == 0) return i + 1;
    }
    return text.size();
}

// "{dede:Channel row=5}" gives "channel": the name starts after the first colon and stops at the
// space. Lower case is needed because construct_end builds its search prefixes from it.
std::string construct_name(std::string_view head) {
    std::size_t start = head.find(':') + 1;
    std::size_t end = start;
    while (end < head.size() &&
           (std::isalnum(static_cast<unsigned char>(head[end])) || head[end] == '_' || head[end] == '.'))
        ++end;
    return ascii_lower(head.substr(start, end - start));
}

// A block runs from its opening tag to the closing tag of the same name
// (nested blocks of that name count); a tag closed by "/}" or "/]", a
// closing tag, or an opening tag that nothing closes stands alone.
std::size_t construct_end(std::string_view text, std::size_t pos) {
    const std::size_t head_end = bracket_end(text, pos);
    const std::string_view head = text.substr(pos, head_end - pos);
    if (head.size() < 2 || head[1] == '/' || head.ends_with("/}") || head.ends_with("/]")) return head_end;
    const bool brace = text[pos] == '{';
    const std::string name = construct_name(head);
    const std::string opening = std::string(brace ? "{dede:" : "[field:") + name;
    const std::string closing = std::string(brace ? "{/dede:" : "[/field:") + name;
    // The opening tag already counts as one. With one block of the same name inside, the depth
    // goes 1, 2, 1, 0 and the second closing tag ends the construct.
    int depth = 1;
    for (std::size_t i = head_end; i < text.size(); ++i) {
        if (text[i] != text[pos]) continue;
        if (starts_with_nocase(text, i, closing)) {
            if (--depth == 0) return bracket_end(text, i);
        } else if (starts_with_nocase(text, i, opening)) {
            const std::string_view inner = text.substr(i, bracket_end(text, i) - i);
            // A self-closed tag has no closing tag to match it; counting it would make the block
            // run on past its own end.
            if (!inner.ends_with("/}") && !inner.ends_with("/]")) ++depth;
        }
    }
    // Without a closing tag just the opening tag is taken, so the rest of the page is not
    // swallowed by the comment.
    return head_end;
}

std::string commented(std::string_view construct) {
    // The comment must end where we end it.
    std::string inner(construct);
    // A "-->" in the construct would end the comment early and show the remainder to visitors. The
    // replacement holds no "-->", so searching again from the same place cannot loop.
    for (std::size_t at = inner.find("-->"); at != std::string::npos; at = inner.find("-->", at))
        inner.replace(at, 3, "--&gt;");
    return std::string(kCommentedMarker) + inner + " -->";
}

// Past the ">" that ends the HTML tag opening at `pos`, quotes respected.
std::size_t html_tag_end(std::string_view text, std::size_t pos) {
    char quote = 0;
    for (std::size_t i = pos + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '{' || c == '[') {
            // A ">" inside an unquoted construct must not end the HTML tag, so the whole construct
            // is jumped over. The 1 is taken off because the loop adds it again.
            if (marker_at(text, i)) i = construct_end(text, i) - 1;
        } else if (c == '>') {
            return i + 1;
        } else if (c == '<') {
            return i;  // no tag after all: a lone "<"
        }
    }
    return text.size();
}

bool opens_html_tag(std::string_view text, std::size_t pos) {
    if (pos + 1 >= text.size()) return false;
    const unsigned char next = static_cast<unsigned char>(text[pos + 1]);
    return std::isalpha(next) || next == '/';
}

// The tag without its constructs, and the comments that go before it.
std::string tag_with_constructs_moved_out(std::string_view tag) {
    // A comment cannot stand inside a tag, hence two strings: a link whose href value is
    // [field:arcurl/] becomes the comment holding that construct, followed by the link with an
    // empty href.
    std::string comments, rest;
    for (std::size_t pos = 0; pos < tag.size(); ++pos) {
        if ((tag[pos] == '{' || tag[pos] == '[') && marker_at(tag, pos)) {
            const std::size_t end = construct_end(tag, pos);
            comments += commented(tag.substr(pos, end - pos));
            pos = end - 1;
        } else {
            rest += tag[pos];
        }
    }
    return comments + rest;
}

// Where the element that opens at `pos` ends ("</script>" included).
std::size_t script_end(std::string_view text, std::size_t pos) {
    // The lowered copy begins at `pos`, so an offset found in it needs `pos` added before it is
    // used on `text`.
    const std::string lower = ascii_lower(text.substr(pos));
    const std::size_t close = lower.find("</script");
    if (close == std::string::npos) return text.size();
    const std::size_t gt = text.find('>', pos + close);
    return gt == std::string_view::npos ? text.size() : gt + 1;
}

}  // namespace

std::string comment_out_dede_constructs(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t pos = 0; pos < text.size();) {
        const char c = text[pos];
        // Must come first: constructs in an existing comment stay as they are and are not wrapped
        // a second time. An unclosed comment runs to the end of the text.
        if (c == '<' && text.substr(pos).starts_with("<!--")) {
            const std::size_t close = text.find("-->", pos + 4);
            const std::size_t end = close == std::string_view::npos ? text.size() : close + 3;
            out += text.substr(pos, end - pos);
            pos = end;
        } else if (c == '<' && starts_with_nocase(text, pos, "<script")) {
            // Tested before the general tag case, which would also accept a script's opening tag
            // and leave the script body to be scanned as page text, putting comments into the
            // code.
            const std::size_t end = script_end(text, pos);
            const std::string_view element = text.substr(pos, end - pos);
            out += holds_marker(element) ? commented(element) : std::string(element);
            pos = end;
        } else if (c == '<' && opens_html_tag(text, pos)) {
            // The end is at least pos + 1, even for a lone "<", so the loop moves forward.
            const std::size_t end = html_tag_end(text, pos);
            out += tag_with_constructs_moved_out(text.substr(pos, end - pos));
            pos = end;
        } else if ((c == '{' || c == '[') && marker_at(text, pos)) {
            const std::size_t end = construct_end(text, pos);
            out += commented(text.substr(pos, end - pos));
            pos = end;
        } else {
            out += c;
            ++pos;
        }
    }
    return out;
}

bool has_uncommented_dede_construct(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        if (text.substr(pos).starts_with("<!--")) {
            const std::size_t close = text.find("-->", pos + 4);
            if (close == std::string_view::npos) return false;
            // The loop's own step then passes the ">" of the closing "-->".
            pos = close + 2;
        } else if ((text[pos] == '{' || text[pos] == '[') && marker_at(text, pos)) {
            return true;
        }
    }
    return false;
}

}  // namespace dede
