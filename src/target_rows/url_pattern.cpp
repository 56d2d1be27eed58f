/*
 * Builds the SELECT that lists content rows of chosen categories, and the UPDATE that gives one
 * listed row its new filename. url_category_codes turns a comma-separated text into the codes that
 * url_batch_statement puts into the query. The listed rows are then read back from a StagingList
 * by detail_url_update, which expands the pattern with the row's time and name. Nothing here runs
 * SQL or keeps state between calls.
 */
#include "target_rows/url_pattern.h"

#include <cctype>
#include <optional>

#include "common/text.h"
#include "source/batched_query.h"

namespace dede {
namespace {

// Holds only what a pattern can show: read_date checks a time of day but drops it. The defaults
// are the fallback date of expand_detail_url.
struct Date {
    int year = 100, month = 1, day = 1;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Reads 1 to `max_digits` digits at `pos`; -1 when there are none.
int read_number(std::string_view text, std::size_t& pos, std::size_t max_digits) {
    int value = 0;
    std::size_t digits = 0;
    // The cast matters for UTF-8 bytes, which can be negative as char and are then outside what
    // isdigit accepts. A longer run is cut: with max_digits 2, "123" gives 12 and leaves pos at
    // the 3.
    while (pos < text.size() && digits < max_digits && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        value = value * 10 + (text[pos++] - '0');
        ++digits;
    }
    return digits == 0 ? -1 : value;
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month indexes the table, so it must already be 1 to 12; read_date checks that first.
    return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// Y-M-D with an optional H:M[:S] after a blank, as the time texts of the
// staging lists are written; "/" also separates the date.
std::optional<Date> read_date(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && is_blank(text[pos])) ++pos;
    Date date;
    // Moves pos only when a separator is there; the increment comes last in the chain and its
    // result is never zero.
    auto separator = [&] { return pos < text.size() && (text[pos] == '-' || text[pos] == '/') && ++pos; };
    date.year = read_number(text, pos, 4);
    // A missing number is -1, so the range tests here and below also catch absent digits.
    if (date.year < 100 || !separator()) return std::nullopt;
    date.month = read_number(text, pos, 2);
    if (date.month < 1 || date.month > 12 || !separator()) return std::nullopt;
    date.day = read_number(text, pos, 2);
    if (date.day < 1 || date.day > days_in_month(date.year, date.month)) return std::nullopt;
    while (pos < text.size() && is_blank(text[pos])) ++pos;
    if (pos == text.size()) return date;
    const int limits[] = {23, 59, 59};
    // Hour, minute, second. The text may end only before the seconds: "2022-03-07 8:05" passes,
    // "2022-03-07 8" does not.
    for (std::size_t field = 0; field < 3; ++field) {
        if (field > 0) {
            if (pos == text.size() && field == 2) break;
            if (pos == text.size() || text[pos++] != ':') return std::nullopt;
        }
        const int value = read_number(text, pos, 2);
        if (value < 0 || value > limits[field]) return std::nullopt;
    }
    while (pos < text.size() && is_blank(text[pos])) ++pos;
    return pos == text.size() ? std::optional(date) : std::nullopt;
}

std::string two_digits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

std::string expand_detail_url(std::string_view pattern, std::string_view date_time, std::string_view name) {
    const Date date = read_date(date_time).value_or(Date{});
    std::string url = replace_all(pattern, "年", std::to_string(date.year), false);
    url = replace_all(url, "月", two_digits(date.month), false);
    url = replace_all(url, "日", two_digits(date.day), false);
    // The name goes in last, so a name that itself holds 月 or 日 comes through unchanged.
    return replace_all(url, "id", name, false);
}

std::string url_batch_statement(std::span<const std::string> codes, std::int64_t batch,
                                const ValueText& value) {
    std::string values;
    for (const std::string& code : codes) {
        if (!values.empty()) values += ',';
        values += value(code);
    }
    // BETWEEN includes both ends, so batches neither overlap nor leave a gap: batch 3 asks for
    // 2001 to 3000.
    return "SELECT * From `zq_content` WHERE scode in (" + values + ")  and id between " +
           std::to_string(kBatchSize * batch - (kBatchSize - 1)) + " and " +
           std::to_string(kBatchSize * batch);
}

std::vector<std::string> url_category_codes(std::string_view text) {
    std::vector<std::string> codes;
    for (std::string_view member : split_id_list(text)) {
        while (!member.empty() && is_blank(member.front())) member.remove_prefix(1);
        while (!member.empty() && is_blank(member.back())) member.remove_suffix(1);
        // The length test keeps a lone apostrophe from counting as both ends of a pair. A member
        // of just two apostrophes becomes empty and is dropped below.
        if (member.size() >= 2 && member.front() == '\'' && member.back() == '\'')
            member = member.substr(1, member.size() - 2);
        if (!member.empty()) codes.emplace_back(member);
    }
    return codes;
}

UpdateRow detail_url_update(const StagingList& list, std::size_t row, std::string_view pattern,
                            bool use_filename) {
    const std::string& filename = list.cell(row, url_col::kFilename);
    const std::string& id = list.cell(row, url_col::kId);
    const std::string& name = use_filename && !filename.empty() ? filename : id;
    // The id stays the key of the UPDATE whichever name goes into the pattern.
    return UpdateRow{"zq_content", "filename",
                     expand_detail_url(pattern, list.cell(row, url_col::kCreateTime), name), text_to_int(id)};
}

std::string detail_url_log_id(const StagingList& list, std::size_t row) {
    return list.cell(row, url_col::kId);
}

}  // namespace dede
