/*
 * Accepts the rows of an INSERT when they hold literals alone, in one pass over the bytes.
 * check_rows walks the text, keeps count of one level of parentheses and hands each quoted text to
 * text_end, which jumps past its closing quote with a stop table picked by encoding and quote. The
 * first word or byte out of place ends the walk with a message, and `rows` is then left untouched.
 */
#include "source_backup/literal_rows.h"

#include <array>
#include <cctype>

#include "source_backup/sql_tokens.h"

namespace dede::backup_source {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool name_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) || c == '_' || c == '$' || c == '.' || byte >= 0x80;
}

// The bytes that end a run of plain text inside a quote: [gbk][double].
using TextStops = std::array<bool, 256>;
// Built once, so that text_end needs one lookup per byte of plain text. Under GBK the lead bytes
// 0x81 to 0xFE stop the run too, since the byte after one may be 0x5C, the code of a backslash.
const std::array<std::array<TextStops, 2>, 2> kTextStops = [] {
    std::array<std::array<TextStops, 2>, 2> all{};
    for (int gbk = 0; gbk < 2; ++gbk)
        for (int double_quote = 0; double_quote < 2; ++double_quote) {
            TextStops& stops = all[gbk][double_quote];
            stops[double_quote ? '"' : '\''] = true;
            stops['\\'] = true;
            if (gbk)
                for (int byte = 0x81; byte <= 0xFE; ++byte) stops[static_cast<std::size_t>(byte)] = true;
        }
    return all;
}();

// The end of the quoted text that starts at `at`, past its closing quote.
std::size_t text_end(std::string_view text, std::size_t at, bool gbk) {
    const char quote = text[at];
    const TextStops& stops = kTextStops[gbk][quote == '"'];
    std::size_t i = at + 1;
    while (i < text.size()) {
        while (i < text.size() && !stops[static_cast<unsigned char>(text[i])]) ++i;
        if (i == text.size()) break;
        const char c = text[i];
        if (c == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        const auto byte = static_cast<unsigned char>(c);
        // The byte after a backslash or a lead byte is skipped unseen. With `gbk`, BF 5C 27 is one
        // character and the closing quote; without it, 5C would escape the quote and the text
        // would run on.
        i += c == '\\' || (gbk && byte >= 0x81 && byte <= 0xFE) ? 2 : 1;
    }
    // No closing quote was found. A final backslash can push `i` one past the end, so the size is
    // returned instead; within a row, the open parenthesis then makes check_rows refuse.
    return text.size();
}

}  // namespace

std::string check_rows(std::string_view text, bool gbk, std::string_view& rows) {
    std::size_t first = std::string_view::npos, last = 0;
    int depth = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (blank(c)) {
            ++i;
        } else if (c == '\'' || c == '"') {
            i = text_end(text, i, gbk);
        } else if (c == '(' || c == ')') {
            depth += c == '(' ? 1 : -1;
            if (depth < 0 || depth > 1) return "值中有括号嵌套";
            if (first == std::string_view::npos) first = i;
            if (c == ')') last = i;
            ++i;
        } else if (c == ',' || c == '-' || c == '+') {
            ++i;
        } else if (c == ';') {
            if (text.find_first_not_of(" \t\r\n", i + 1) != std::string_view::npos) return "分号后还有语句";
            break;
        } else if (name_byte(c)) {
            std::size_t end = i + 1;
            while (end < text.size() && name_byte(text[end])) ++end;
            const std::string_view word = text.substr(i, end - i);
            const bool number = std::isdigit(static_cast<unsigned char>(c)) || c == '.';
            std::size_t next = end;
            while (next < text.size() && blank(text[next])) ++next;
            const bool before_text = next < text.size() && (text[next] == '\'' || text[next] == '"');
            // _binary may stand apart from its quote, but x, b and n must touch it: x'41' passes,
            // x '41' is refused.
            const bool introducer =
                before_text &&
                (word[0] == '_' ||
                 (next == end && (same_word(word, "x") || same_word(word, "b") || same_word(word, "n"))));
            if (!number && !introducer && !same_word(word, "NULL") && !same_word(word, "DEFAULT") &&
                !same_word(word, "TRUE") && !same_word(word, "FALSE"))
                return "值中有 " + std::string(word);
            i = end;
        } else {
            return "值中有 " + std::string(1, c);
        }
    }
    if (depth != 0 || first == std::string_view::npos || text[text.find_first_not_of(" \t\r\n")] != '(')
        return "值中有括号不成对";
    // A view into `text`, valid as long as its bytes are, without the semicolon: (1),(2); gives
    // (1),(2).
    rows = text.substr(first, last + 1 - first);
    return {};
}

}  // namespace dede::backup_source
