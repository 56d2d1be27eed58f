#pragma once
// The last resort of the completing stage: every DedeCMS construct that no
// rule could convert goes into an HTML comment that says what it was, so a
// visitor never sees DedeCMS code while the leftover scan still lists it.

#include <string>
#include <string_view>

namespace dede {

// The opening of every such comment.
inline constexpr std::string_view kCommentedMarker = "<!-- DedeCMS: ";

// Wraps each remaining "{dede:…}" block or tag, "{/dede:…}", "[field:…]" and
// "[/field:…]" that lies outside an HTML comment. A construct inside an HTML
// tag (an attribute value) leaves the tag and goes in a comment just before
// it; a script element that holds one is commented whole, since a comment
// inside a script would break the script.
std::string comment_out_dede_constructs(std::string_view text);

// Whether `text` holds a DedeCMS construct outside HTML comments.
bool has_uncommented_dede_construct(std::string_view text);

}  // namespace dede
