/*
 * Builds the zq_content_sort insert for one staged category. category_row reads the cells by
 * position, gets the model from category_model_code and the two templates from category_templates,
 * and lists the values in the order of kCategoryColumns. The functions keep no state, so rows can
 * be built in any order.
 */
#include "target_rows/category_rows.h"

#include <array>

#include "common/text.h"

namespace dede {
namespace {

namespace col {
// Positions of the staging list's columns; they must follow the order in which the list is filled,
// as cells are read by number.
constexpr std::size_t kId = 0, kParent = 1, kName = 2, kChannelType = 3, kPageKind = 4, kDirectory = 5,
                      kSeoTitle = 6, kKeywords = 7, kDescription = 8, kCoverTemplate = 9, kListTemplate = 10,
                      kArticleTemplate = 11, kSorting = 12, kSubname = 13, kPicture = 14;
}

// Names and values are matched by position, so a column added or moved here needs the same change
// in the value list of category_row.
constexpr std::array<std::string_view, 21> kCategoryColumns{
    "acode",       "mcode",    "pcode",   "scode",       "name",        "listtpl",     "contenttpl",
    "status",      "outlink",  "subname", "ico",         "pic",         "title",       "keywords",
    "description", "filename", "sorting", "create_user", "update_user", "create_time", "update_time"};

bool is_cover_page(const StagingList& list, std::size_t row) {
    // The cell is quote-doubled, but "1" has no apostrophe to undo.
    return list.cell(row, col::kPageKind) == "1";
}

}  // namespace

// Page kind "1" decides first, whatever the channel. Otherwise the model is the channel type plus
// one: "1" gives "2", "2" gives "3", and "3" would give 4 and so folds to "2".
std::string category_model_code(std::string_view channel_type, std::string_view page_kind) {
    if (page_kind == "1") return "1";
    // Widened before the addition, so adding one to a large int can't overflow.
    const std::int64_t model = static_cast<std::int64_t>(text_to_int(channel_type)) + 1;
    return model > 3 ? "2" : std::to_string(model);
}

// Any page kind other than "1", external links included, takes the list and article templates.
CategoryTemplates category_templates(const StagingList& list, std::size_t row) {
    if (is_cover_page(list, row)) return {"", list.cell(row, col::kCoverTemplate)};
    return {list.cell(row, col::kListTemplate), list.cell(row, col::kArticleTemplate)};
}

// Cells read through `doubled` have their apostrophe doubling undone; those read through `cell` go
// into the row exactly as staged.
InsertRow category_row(const StagingList& list, std::size_t row, std::string_view area_code,
                       std::string_view run_time) {
    auto cell = [&](std::size_t column) { return list.cell(row, column); };
    auto doubled = [&](std::size_t column) { return undo_quote_doubling(list.cell(row, column)); };
    CategoryTemplates templates = category_templates(list, row);
    // An external link keeps its address in its directory: in NuvokCMS that is
    // the outlink, and the category has no file name of its own (an address
    // there is no name NuvokCMS takes, and it would link to "/http://...").
    std::string outlink, filename = cell(col::kDirectory);
    // outlink is still empty here, so one swap both fills it and blanks the file name.
    if (doubled(col::kPageKind) == "2") std::swap(outlink, filename);
    return InsertRow{"zq_content_sort",
                     kCategoryColumns,
                     {std::string(area_code),
                      category_model_code(cell(col::kChannelType), cell(col::kPageKind)),
                      doubled(col::kParent),
                      cell(col::kId),
                      doubled(col::kName),
                      std::move(templates.list),
                      std::move(templates.content),
                      "1",
                      std::move(outlink),
                      cell(col::kSubname),
                      "",
                      cell(col::kPicture),
                      cell(col::kSeoTitle),
                      cell(col::kKeywords),
                      cell(col::kDescription),
                      std::move(filename),
                      cell(col::kSorting),
                      "admin",
                      "admin",
                      std::string(run_time),
                      std::string(run_time)}};
}

std::string category_log_id(const StagingList& list, std::size_t row) { return list.cell(row, col::kId); }

}  // namespace dede
