#pragma once
// The content import's plan of each staging row, one for both import
// buttons and the whole-site run: the NuvokCMS category code the row's
// DedeCMS category pairs with, the row as the import writes it, and a row
// whose category has no code left unwritten with the line that says why.

#include <optional>
#include <string>
#include <string_view>

#include "common/staging_list.h"
#include "target_rows/content_rows.h"
#include "target_rows/target_row.h"

namespace dede {

// What the content import writes the same way for every row.
struct ContentImport {
    std::string area_code;
    bool keep_id = false;     // "使用原文章ID"
    bool keep_times = false;  // "原发布时间"
    // The items' own DedeCMS author and source (the whole-site run), or the
    // buttons' fixed "admin" and "本站".
    bool dede_author_source = false;
    // The code of a second category; unset: its partner in the two boxes.
    CategoryCode second_category{};
};

class ContentRowPlanner {
public:
    // `dede_ids` and `nuvok_codes`: the two category boxes, paired by position.
    ContentRowPlanner(std::string_view dede_ids, std::string_view nuvok_codes, ContentImport import);

    // Moves to staging row `row`: its DedeCMS category's code from now on (a
    // category that is not listed keeps the code of the last row that was).
    void next_row(const StagingList& list, std::size_t row);

    // The current row's code; nothing when its category has no partner code.
    const std::optional<std::string>& category_code() const { return pairing_.code(); }

    // The current row as the import writes it, nothing without a code.
    // Without the kept times, the row takes the time it is planned at.
    std::optional<InsertRow> insert(const StagingList& list, std::size_t row) const;

    // The current row's work: its insert, or without a code a row left
    // unwritten with its log line.
    PlannedRow plan(const StagingList& list, std::size_t row) const;

private:
    CategoryPairing pairing_;
    ContentImport import_;
};

}  // namespace dede
