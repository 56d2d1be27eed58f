#pragma once
// Shaping of DedeCMS category paths for NuvokCMS.

#include <string>
#include <string_view>

namespace dede {

// Drops every "{cmspath}/" and then one leading "/".
std::string clean_typedir(std::string_view typedir);

// The last path piece of a template, ending in ".html" rather than ".htm".
std::string clean_template_name(std::string_view path);

}  // namespace dede
