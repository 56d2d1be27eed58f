/*
 * Turns a special's note text into nodes, and nodes with their archives into an HTML body. Parsing
 * comes first and leaves an automatic node without ids. The result of automatic_items has to go
 * into that node's ids before the ids are gathered or the body is built, since both steps look at
 * ids alone.
 */
#include "source/special_notes.h"

#include <algorithm>
#include <boost/regex.hpp>
#include <set>

#include "common/text.h"

namespace dede {

namespace {
// mod_s lets the dot match line breaks, so an element whose attributes run over several lines is
// still found.
constexpr auto kPerl = boost::regex::perl | boost::regex::mod_s;

// Reads single-quoted values only; a missing attribute and an empty one both give an empty string.
// `name` goes into the pattern unescaped, so it must be a plain word.
std::string attribute(const std::string& tag, std::string_view name) {
    const boost::regex pattern("\\b" + std::string(name) + "\\s*=\\s*'([^']*)'", kPerl);
    boost::smatch found;
    return boost::regex_search(tag, found, pattern) ? found[1].str() : std::string();
}
}  // namespace

std::vector<SpecialNode> parse_special_note(std::string_view note) {
    static const boost::regex element("\\{dede:specnote(.*?)\\}", kPerl);
    std::vector<SpecialNode> nodes;
    for (boost::cregex_iterator it(note.data(), note.data() + note.size(), element), end; it != end; ++it) {
        const std::string tag = (*it)[1].str();
        SpecialNode node;
        node.name = attribute(tag, "name");
        node.automatic = attribute(tag, "isauto") == "1";
        // DedeCMS keeps digits and commas only.
        std::string list = attribute(tag, "idlist");
        std::erase_if(list, [](char c) { return c != ',' && (c < '0' || c > '9'); });
        // For "12,15" the commas are found at 2 and then at 5, the list's size; start becomes 6
        // and the loop ends.
        for (std::size_t start = 0; start <= list.size();) {
            const std::size_t comma = std::min(list.find(',', start), list.size());
            if (const std::int64_t n = text_to_int(list.substr(start, comma - start)); n > 0)
                node.ids.push_back(n);
            start = comma + 1;
        }
        if (node.automatic) node.ids.clear();  // DedeCMS picks them by keywords instead
        node.keywords = attribute(tag, "keywords");
        node.category = text_to_int(attribute(tag, "typeid"));
        const std::int64_t rows = text_to_int(attribute(tag, "rownum"));
        const std::int64_t columns = std::max<std::int64_t>(1, text_to_int(attribute(tag, "col")));
        // rownum='10' col='2' gives 20; a rownum of 0 counts as 40, so with col='2' it gives 80.
        node.shown = static_cast<std::size_t>((rows > 0 ? rows : 40) * columns);
        nodes.push_back(std::move(node));
    }
    return nodes;
}

std::vector<std::int64_t> automatic_items(const SpecialNode& node,
                                          const std::vector<SpecialCandidate>& candidates) {
    std::string alternatives;
    std::size_t start = 0;
    while (start <= node.keywords.size()) {
        const std::size_t comma = std::min(node.keywords.find(',', start), node.keywords.size());
        // Empty pieces add no alternative: "a,,b" becomes "a|b".
        if (comma > start)
            (alternatives.empty() ? alternatives : alternatives += '|') +=
                node.keywords.substr(start, comma - start);
        start = comma + 1;
    }
    std::vector<std::int64_t> picked;
    if (alternatives.empty()) return picked;
    try {
        // All keywords form one pattern, so a single malformed one makes the whole node pick
        // nothing.
        const boost::regex pattern(alternatives, kPerl | boost::regex::icase);
        for (const SpecialCandidate& candidate : candidates) {
            if (picked.size() >= node.shown) break;
            if (boost::regex_search(candidate.title + candidate.keywords, pattern))
                picked.push_back(candidate.id);
        }
    } catch (const std::exception&) {
        return {};  // the webmaster's text, not a pattern (or one too complex to match)
    }
    return picked;
}

// The set drops ids that several nodes share and returns the rest in ascending order, not in node
// order.
std::vector<std::int64_t> special_item_ids(const std::vector<SpecialNode>& nodes) {
    std::set<std::int64_t> ids;
    for (const SpecialNode& node : nodes) ids.insert(node.ids.begin(), node.ids.end());
    return {ids.begin(), ids.end()};
}

std::string special_body(std::string_view description, const std::vector<SpecialNode>& nodes,
                         const std::vector<SpecialItem>& items) {
    std::string body;
    if (!description.empty()) body += "<p>" + std::string(description) + "</p>\n";
    for (const SpecialNode& node : nodes) {
        body += "<h3>" + node.name + "</h3>\n<ul>\n";
        const std::set<std::int64_t> listed(node.ids.begin(), node.ids.end());
        std::size_t shown = 0;
        for (const SpecialItem& item : items) {
            // An unlisted item stops the test before shown++, so only listed items use up the
            // node's places.
            if (!listed.contains(item.id) || shown++ >= node.shown) continue;
            body += "<li><a href=\"/plus/view.php?aid=" + std::to_string(item.id) + "\">" + item.title +
                    "</a></li>\n";
        }
        body += "</ul>\n";
    }
    return body;
}

}  // namespace dede
