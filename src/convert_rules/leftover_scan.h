#pragma once
// What the rules left for the hand: every DedeCMS tag still in a converted
// text, and every placeholder the rules wrote where they could not read a
// category id, so the user need not search each result for them.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dede {

struct Leftover {
    std::size_t line = 0;    // from 1
    std::size_t column = 0;  // in characters, from 1
    std::string tag;         // "dede:sql", "/dede:arclist", "field:pubdate" (lower case), or
                             // kPlaceholderTag
    std::string text;        // up to its closing "}" or "]", else to the line's end
    bool commented = false;  // inside an HTML comment: no visitor sees it
    bool operator==(const Leftover&) const = default;
};

// The tag name under which placeholders are reported.
inline constexpr std::string_view kPlaceholderTag = "手动指定";

// The longest text a leftover shows, in characters.
inline constexpr std::size_t kLeftoverTextLimit = 200;

// Every "{dede:", "{/dede:", "[field:" and "[/field:" of `utf8`, in any
// letter case, and every placeholder, in order of place; tags inside other
// tags are found too. Linear in the text's length.
std::vector<Leftover> find_leftovers(std::string_view utf8);

}  // namespace dede
