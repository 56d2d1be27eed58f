#pragma once
// One row of an HTML table in a report, its values escaped.

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/html_escape.h"

namespace dede {

inline std::string table_row(std::initializer_list<std::string_view> values, std::string_view tag) {
    std::string row = "<tr>";
    for (std::string_view value : values)
        row.append("<")
            .append(tag)
            .append(">")
            .append(html_escape(value))
            .append("</")
            .append(tag)
            .append(">");
    return row + "</tr>\n";
}

}  // namespace dede
