#pragma once
// Readers of one value out of a DedeCMS tag or block. An empty result means
// "not found"; callers test only the length.

#include <string>
#include <string_view>

namespace dede {

// The number written right after `key` (first occurrence, case-sensitive),
// read atoi-style from at most four bytes; only a number above 0 counts.
std::string read_bare_number(std::string_view text, std::string_view key);

std::string extract_typeid(std::string_view block);
std::string extract_idlist(std::string_view block);
std::string extract_row(std::string_view block);
std::string extract_titlelen(std::string_view block);
std::string extract_mydate(std::string_view block);
std::string extract_pagesize(std::string_view block);
std::string extract_mytypeid(std::string_view block);
// The include file name with ".htm" made ".html" and a "_m" suffix dropped.
std::string extract_include_filename(std::string_view block);
// The first double-quoted href value.
std::string extract_href(std::string_view block);

}  // namespace dede
