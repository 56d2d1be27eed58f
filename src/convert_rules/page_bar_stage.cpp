#include "convert_rules/page_bar_stage.h"

#include "convert_rules/rule_primitives.h"

namespace dede {

std::string convert_pagelist(std::string_view text) {
    // List items and list size have no counterpart; the bar decides itself.
    static const Pattern page_tag(R"~(\{dede:pagelist(.*?)\/\})~");
    return pattern_replace_all(page_tag, text, "{page:bar}");
}

}  // namespace dede
