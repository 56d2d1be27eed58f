#pragma once
// What a visitor reads on a page and what the page makes the browser load,
// from its HTML as a browser parses it (gumbo).

#include <string>
#include <string_view>
#include <vector>

namespace dede::site_check {

struct PageText {
    std::string text;                   // the visible text, blanks run together into one
    std::vector<std::string> pictures;  // <img src>, as written
    std::vector<std::string> links;     // <a href>, as written
};

PageText page_text(std::string_view html);

// The text without any blank (ASCII white space, no-break space, U+3000):
// what two renderings of the same text have in common, however a template
// lays it out.
std::string without_blanks(std::string_view text);

// The first `characters` characters of the visible text of an HTML body,
// blanks run together.
std::string text_start(std::string_view html, std::size_t characters);

}  // namespace dede::site_check
