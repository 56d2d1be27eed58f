#pragma once
// The operations of the page "代码转换": each works on the code box alone.

#include <string>
#include <string_view>

#include "common/form.h"

namespace dede {

// A conversion of the code box; `complete` is the state of "补全转换".
using TextConversion = std::string (*)(std::string_view text, bool complete);

// The four conversions of the code box, with slide blocks converted too; the
// search-list ones convert their blocks alone, never completed.
std::string convert_pc_code(std::string_view text, bool complete);
std::string convert_mobile_code(std::string_view text, bool complete);
std::string convert_pc_search_code(std::string_view text, bool complete);
std::string convert_mobile_search_code(std::string_view text, bool complete);

// Converts the code box's text (completed when "补全转换" is ticked), puts the result on the clipboard as
// plain text, writes it back into the code box and shows how many DedeCMS tags it still holds ("未转换：N
// 处").
void convert_code_box(Form& form, TextConversion conversion);

// Replaces the code box's text; the clipboard is left alone. These two clear
// the count of the last conversion.
void insert_snippet(Form& form, std::string_view snippet);

void clear_code_box(Form& form);

}  // namespace dede
