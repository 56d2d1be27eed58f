#pragma once
// A DedeCMS special (专题, channel -1): its nodes, read from addonspec.note
// ({dede:specnote name='…' idlist='12,15' rownum='10' col='1' isauto='0' …}…
// {/dede:specnote}, one element per node), and its body for NuvokCMS: the
// special's description, then each node's name and its items as links.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dede {

struct SpecialNode {
    std::string name;
    std::vector<std::int64_t> ids;  // idlist, as listed (an automatic node's: none, until picked)
    bool automatic = false;         // isauto = 1: DedeCMS picks its items by keywords, not idlist
    std::size_t shown = 40;         // rownum × col: how many DedeCMS shows at most
    std::string keywords;           // of an automatic node: comma-separated patterns
    std::int64_t category = 0;      // of an automatic node: its items' category; 0: any
};

std::vector<SpecialNode> parse_special_note(std::string_view note);

// An archive an automatic node may pick, in DedeCMS's order (sort time, newest first).
struct SpecialCandidate {
    std::int64_t id = 0;
    std::string title, keywords;
};

// The items an automatic node picks, as DedeCMS does: those whose title and
// keywords match one of its keywords as a regular expression (in any letter
// case), at most as many as it shows. A keyword that is no regular
// expression picks nothing.
std::vector<std::int64_t> automatic_items(const SpecialNode& node,
                                          const std::vector<SpecialCandidate>& candidates);

// Every id the nodes list.
std::vector<std::int64_t> special_item_ids(const std::vector<SpecialNode>& nodes);

struct SpecialItem {
    std::int64_t id = 0;
    std::string title;  // as DedeCMS stores it: HTML already
};

// The body: the description as a paragraph, then per node a heading and a
// list of links to its items' DedeCMS addresses (/plus/view.php?aid=N, an
// address of every document, which the step "网址" rewrites to the new
// ones). `items` are the listed archives in DedeCMS's order (sort time,
// newest first); an id of none is left out, as DedeCMS leaves it.
std::string special_body(std::string_view description, const std::vector<SpecialNode>& nodes,
                         const std::vector<SpecialItem>& items);

}  // namespace dede
