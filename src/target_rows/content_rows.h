#pragma once
// The zq_content rows of the content import and the single-page import, and
// the pairing of DedeCMS category ids with NuvokCMS category codes.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/staging_list.h"
#include "target_rows/target_row.h"

namespace dede {

// Which NuvokCMS category code the items of each DedeCMS category go to: the
// two lists pair by position. The code lives across rows: a row of a category
// that is not listed keeps the code of the last row that was.
class CategoryPairing {
public:
    CategoryPairing(std::string_view dede_ids, std::string_view nuvok_codes);

    // Moves to the row of DedeCMS category `dede_id`. Later equal members win.
    void next_row(std::string_view dede_id);

    // The code for the current row; nothing when the last matching member
    // has no partner code (the row must not be written).
    const std::optional<std::string>& code() const { return code_; }
    // The DedeCMS id whose partner is missing, for the log line.
    const std::string& unpaired_id() const { return unpaired_id_; }

private:
    std::vector<std::string> dede_ids_;
    std::vector<std::string> nuvok_codes_;
    std::optional<std::string> code_ = std::string();
    std::string unpaired_id_;
};

// The log line of a row left unwritten because its category has no partner code.
std::string unpaired_category_log_line(std::string_view dede_id, std::string_view item_id);

// The NuvokCMS code a DedeCMS category id went to; nothing when it was not migrated.
using CategoryCode = std::function<std::optional<std::string>(std::string_view dede_id)>;

struct ContentRowSettings {
    std::string area_code;
    std::string category_code;  // S
    bool keep_id = false;       // "使用原文章ID"
    bool keep_times = false;    // "原发布时间"
    std::string now_created;    // C when the times are not kept
    std::string now_published;  // P when the times are not kept
    // The item's own author and source (the whole-site run), or the fixed
    // "admin" and "本站" of the import buttons.
    bool dede_author_source = false;
    // The code of each of the item's second categories, for subscode.
    CategoryCode second_category{};
};

// The code of a DedeCMS category among the two id boxes (the buttons' second
// categories): its partner in `nuvok_codes`, the last equal member winning.
CategoryCode paired_code(std::string_view dede_ids, std::string_view nuvok_codes);
InsertRow content_row(const StagingList& list, std::size_t row, const ContentRowSettings& settings);

// `item_time`: column 7 when the times are kept, otherwise the current time.
// `id`: the row's id, when it is not left to the table.
InsertRow single_page_row(const StagingList& list, std::size_t row, std::string_view area_code,
                          std::string_view item_time, std::optional<std::int64_t> id = std::nullopt);

// The item id named in a content row's log line (column 8).
std::string content_log_id(const StagingList& list, std::size_t row);

}  // namespace dede
