/*
 * Parses HTML with gumbo and walks the tree once, gathering the readable text and the picture and
 * link addresses. Blanks are decided in one place, blank_at, which the text collection and
 * without_blanks both use, so the two agree on what counts as a blank. text_start runs the full
 * page_text and then cuts the result by characters, so its count is over cleaned text and not over
 * markup.
 */
#include "site_check/page_text.h"

#include <gumbo.h>

#include <memory>

#include "common/text.h"

namespace dede::site_check {

namespace {

// The tree must be destroyed with the same options it was parsed with. Node texts and attribute
// values live inside it, so they are copied into the result before it goes.
struct GumboDeleter {
    void operator()(GumboOutput* output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};

// Elements whose content is no text a visitor reads.
bool hidden(GumboTag tag) {
    return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_TEMPLATE ||
           tag == GUMBO_TAG_NOSCRIPT;
}

std::string attribute(const GumboElement& element, const char* name) {
    const GumboAttribute* found = gumbo_get_attribute(&element.attributes, name);
    return found ? std::string(found->value) : std::string();
}

// Needs `at` inside the text. `length` is set on both outcomes: a no-break space gives 2, U+3000
// gives 3, and other characters their UTF-8 length, so callers step over whole characters and
// don't cut one in half.
bool blank_at(std::string_view text, std::size_t at, std::size_t& length) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    length = 1;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return true;
    if (text.substr(at, 2) == "\xC2\xA0") return (length = 2), true;
    if (text.substr(at, 3) == "\xE3\x80\x80") return (length = 3), true;
    length = utf8_sequence_length(c);
    return false;
}

// Appends `piece`, every run of blanks (also across pieces) as one blank.
void append_text(std::string& out, std::string_view piece) {
    for (std::size_t at = 0; at < piece.size();) {
        std::size_t length = 1;
        if (blank_at(piece, at, length)) {
            // Looking at the end of `out` joins runs across calls: "a " followed by " b" gives "a
            // b". Blanks before the first word are dropped.
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out.append(piece.substr(at, length));
        }
        at += length;
    }
}

}  // namespace

PageText page_text(std::string_view html) {
    PageText page;
    const std::unique_ptr<GumboOutput, GumboDeleter> output(
        gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size()));
    if (!output) return page;
    // Depth first without recursion: bodies can nest deeply.
    std::vector<const GumboNode*> pending{output->document};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
            node->type == GUMBO_NODE_CDATA) {
            append_text(page.text, node->v.text.text);
            continue;
        }
        const GumboVector* children = nullptr;
        if (node->type == GUMBO_NODE_DOCUMENT) children = &node->v.document.children;
        if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
            const GumboElement& element = node->v.element;
            // Leaving here pushes no children, so the whole subtree is skipped, pictures and links
            // included.
            if (hidden(element.tag)) continue;
            // Tests for the attribute itself, not its value: an empty src is still recorded, a
            // missing one is not.
            if (element.tag == GUMBO_TAG_IMG && gumbo_get_attribute(&element.attributes, "src"))
                page.pictures.push_back(attribute(element, "src"));
            if (element.tag == GUMBO_TAG_A && gumbo_get_attribute(&element.attributes, "href"))
                page.links.push_back(attribute(element, "href"));
            // An element's edge separates words the way a browser's layout does often enough.
            append_text(page.text, " ");
            children = &element.children;
        }
        if (!children) continue;
        // The last child is pushed first, so the first one is popped next and the text comes out
        // in document order.
        for (unsigned int i = children->length; i > 0; --i)
            pending.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
    }
    while (!page.text.empty() && page.text.back() == ' ') page.text.pop_back();
    if (!page.text.empty() && page.text.front() == ' ') page.text.erase(0, 1);
    return page;
}

std::string without_blanks(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        if (!blank_at(text, at, length)) out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

// Counts characters, not bytes: 2 characters of "新站点" are 6 bytes. The final min covers a last
// sequence that claims more bytes than the text has.
std::string text_start(std::string_view html, std::size_t characters) {
    const std::string text = page_text(html).text;
    std::size_t at = 0;
    for (std::size_t count = 0; at < text.size() && count < characters; ++count)
        at += utf8_sequence_length(static_cast<unsigned char>(text[at]));
    return text.substr(0, std::min(at, text.size()));
}

}  // namespace dede::site_check
