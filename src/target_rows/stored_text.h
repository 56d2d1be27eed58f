#pragma once
// The one crossing between a DedeCMS value and the form NuvokCMS keeps it
// in: its back office escapes every text it saves (the five HTML characters
// as entities, then every backslash doubled) and every page undoes that when
// it shows the text. A value written raw would show changed: "C:\new" with a
// line break, a body's "&lt;b&gt;" as a live tag. Every writer, the map's
// fingerprints and every step that rewrites a stored value go through these
// two functions; no other place escapes or unescapes.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dede {

// What the target's tables can hold: SQLite any character; NuvokCMS's MySQL
// tables are utf8 of at most three bytes a character, so emoji and rare CJK
// characters go in as numeric character references, which NuvokCMS leaves
// alone and the browser shows as the character.
enum class StoredCharacters { any, three_bytes };

// The value as NuvokCMS's back office would have saved it. Not trimmed: the
// value shows as DedeCMS showed it, blanks included. Like the back office it
// defuses the words that would make a text template code or read the
// request ("nuvok:if", "nuvok:sql", "GET[", "POST[", in any case): a page
// shows "nuvok:if" again, the others as "nuvok@sql", "GET@[", "POST@[".
std::string stored_text(std::string_view value, StoredCharacters characters = StoredCharacters::any);
std::vector<std::string> stored_texts(std::span<const std::string> values, StoredCharacters characters);

// The value a stored text stands for: stored_text undone (the backslash
// escapes as NuvokCMS reads them, then one level of the five entities and the
// references of four-byte characters, and "nuvok@if" as a page shows it).
// shown_text(stored_text(v)) == v for every text without the defused words.
std::string shown_text(std::string_view stored);

}  // namespace dede
