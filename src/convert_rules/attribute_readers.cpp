/*
 * Pulls single values out of the text of a tag or block. Most readers pair a static set of
 * patterns with a shared lookup that tries single quotes, then double quotes, then a bare number
 * where one is allowed. The first non-empty value wins. A missing attribute and an empty one look
 * the same to the caller.
 */
#include "convert_rules/attribute_readers.h"

#include <optional>

#include "convert_rules/rule_primitives.h"

namespace dede {
namespace {

// How one attribute is written: single-quoted, double-quoted, and for
// numbers also bare after its key.
struct AttributeForms {
    Pattern single_quoted;
    Pattern double_quoted;
    std::string_view bare_key;  // empty: no bare form
};

std::string first_group(const Pattern& pattern, std::string_view text) {
    const std::optional<PatternMatch> match = pattern_find_first(pattern, text);
    return match ? match->group(1) : std::string();
}

// A quoted value comes back as written, while a bare one must be a positive number: typeid='1,2'
// gives "1,2" but typeid=1,2 gives "1", and row='0' gives "0" but row=0 gives nothing.
std::string read_attribute(const AttributeForms& forms, std::string_view block) {
    std::string value = first_group(forms.single_quoted, block);
    if (value.empty()) value = first_group(forms.double_quoted, block);
    if (value.empty() && !forms.bare_key.empty()) value = read_bare_number(block, forms.bare_key);
    return value;
}

// A fixed set independent of the locale; unlike std::isspace, it also accepts negative char
// values, such as bytes of UTF-8 text.
bool is_c_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::string read_bare_number(std::string_view text, std::string_view key) {
    // The position counts from 1, and zero or less means the key is absent. Only this first
    // occurrence is read, even if no number follows it.
    const long position = find_text(text, key);
    if (position <= 0) return {};
    // Spaces and a sign use up part of the four bytes, so "row=12345" gives 1234 and "row=  123"
    // gives 12. The limit also keeps the number below 10000, so the int cannot overflow.
    const std::string_view digits = text.substr(static_cast<std::size_t>(position - 1) + key.size(), 4);
    std::size_t i = 0;
    while (i < digits.size() && is_c_space(digits[i])) ++i;
    bool negative = false;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) negative = digits[i++] == '-';
    int number = 0;
    for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i)
        number = number * 10 + (digits[i] - '0');
    // Having no digits leaves 0, so a quote right after the key ends here too. Leading zeros
    // vanish in the result: "007" becomes "7".
    if (negative || number <= 0) return {};
    return std::to_string(number);
}

std::string extract_typeid(std::string_view block) {
    static const AttributeForms forms{Pattern("typeid='(.*?)'"), Pattern("typeid=\"(.*?)\""), "typeid="};
    return read_attribute(forms, block);
}

std::string extract_idlist(std::string_view block) {
    // A list of IDs has no bare form, as the number reader would stop at the first comma.
    static const AttributeForms forms{Pattern("idlist='(.*?)'"), Pattern("idlist=\"(.*?)\""), ""};
    return read_attribute(forms, block);
}

std::string extract_row(std::string_view block) {
    static const AttributeForms forms{Pattern("row='(.*?)'"), Pattern("row=\"(.*?)\""), "row="};
    return read_attribute(forms, block);
}

std::string extract_titlelen(std::string_view block) {
    static const AttributeForms forms{Pattern("titlelen='(.*?)'"), Pattern("titlelen=\"(.*?)\""),
                                      "titlelen="};
    return read_attribute(forms, block);
}

std::string extract_mydate(std::string_view block) {
    // The ~ delimiter is needed because the double-quoted pattern contains )" itself, which would
    // end a plain raw string early. MyDate('Y-m-d',@me) gives Y-m-d.
    static const AttributeForms forms{Pattern(R"~(MyDate\('(.*?)')~"), Pattern(R"~(MyDate\("(.*?)")~"), ""};
    return read_attribute(forms, block);
}

std::string extract_pagesize(std::string_view block) {
    static const AttributeForms forms{Pattern("pagesize='(.*?)'"), Pattern("pagesize=\"(.*?)\""),
                                      "pagesize="};
    return read_attribute(forms, block);
}

std::string extract_mytypeid(std::string_view block) {
    static const AttributeForms forms{Pattern("mytypeid='(.*?)'"), Pattern("mytypeid=\"(.*?)\""),
                                      "mytypeid="};
    return read_attribute(forms, block);
}

std::string extract_include_filename(std::string_view block) {
    static const AttributeForms forms{Pattern("filename='(.*?)'"), Pattern("filename=\"(.*?)\""), ""};
    // The extension changes first because the suffix step looks for "_m.html": head_m.htm becomes
    // head_m.html, then head.html.
    const std::string name =
        replace_all_literal(read_attribute(forms, block), "htm", "html", CaseMode::sensitive);
    return replace_all_literal(name, "_m.html", ".html", CaseMode::sensitive);
}

std::string extract_href(std::string_view block) {
    static const Pattern href("href=\"(.*?)\"");
    return first_group(href, block);
}

}  // namespace dede
