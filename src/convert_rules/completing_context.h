#pragma once
// What the completing stage's rules share: the kind of page a template is,
// read from what the nine stages made of it, and the reading of one
// attribute of a DedeCMS opening tag.

#include <string>
#include <string_view>

namespace dede {

enum class PageContext {
    other,     // the home page, an include, a page of its own: no current category
    category,  // a category's list page: the current list and its page bar
    item,      // an item's page or a single page: the item's own fields
};

PageContext page_context(std::string_view converted);

// The category whose lists a DedeCMS list without a category shows: every
// category on a page without one, else the current one.
std::string_view current_categories(PageContext context);

// The value of `name` in a DedeCMS opening tag: name='v', name="v" or
// name=v (up to a blank, "/" or "}"); empty when the tag has none. The name
// must stand as a word of its own, so "typeid" is not read out of "mytypeid".
std::string tag_attribute(std::string_view head, std::string_view name);

}  // namespace dede
