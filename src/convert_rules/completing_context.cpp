/*
 * Answers three questions about converted text and tags: what kind of page the text belongs to,
 * which category value fits that kind, and what value an attribute in a tag's head has.
 */
#include "convert_rules/completing_context.h"

#include <cctype>

namespace dede {
namespace {

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

PageContext page_context(std::string_view converted) {
    // Item tags are tested before the list tags, so a page holding both {content:id} and
    // {page:bar} counts as an item page.
    for (std::string_view item_tag : {"{content:content}", "{content:precontent}", "{content:nextcontent}",
                                      "{content:prelink}", "{content:id}"}) {
        if (converted.find(item_tag) != std::string_view::npos) return PageContext::item;
    }
    if (converted.find("{page:bar}") != std::string_view::npos ||
        converted.find("{nuvok:list num=") != std::string_view::npos)
        return PageContext::category;
    return PageContext::other;
}

std::string_view current_categories(PageContext context) {
    return context == PageContext::other ? "*" : "{sort:scode}";
}

std::string tag_attribute(std::string_view head, std::string_view name) {
    for (std::size_t at = head.find(name); at != std::string_view::npos; at = head.find(name, at + 1)) {
        const std::size_t after = at + name.size();
        // Asked for "id", the head "typeid=5 id=7" gives "7": the first hit is the tail of a
        // longer name and is passed over.
        if (at > 0 && is_word_char(head[at - 1])) continue;
        if (after >= head.size() || head[after] != '=') continue;
        std::size_t start = after + 1;
        if (start < head.size() && (head[start] == '\'' || head[start] == '"')) {
            const std::size_t close = head.find(head[start], start + 1);
            // An unclosed quote gives the same empty result as a missing attribute or an empty
            // value.
            if (close == std::string_view::npos) return {};
            return std::string(head.substr(start + 1, close - start - 1));
        }
        // Unquoted values also end at the tag's own closing, so "row=8/}" gives "8".
        std::size_t end = start;
        while (end < head.size() && head[end] != ' ' && head[end] != '/' && head[end] != '}' &&
               head[end] != '\t' && head[end] != '\n' && head[end] != '\r')
            ++end;
        return std::string(head.substr(start, end - start));
    }
    return {};
}

}  // namespace dede
