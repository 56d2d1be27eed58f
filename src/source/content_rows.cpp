#include "source/content_rows.h"

#include <string>

#include "common/staging_list.h"
#include "common/text.h"
#include "common/time_text.h"
#include "source/source_connection.h"
#include "source/staging_layouts.h"

namespace dede {

void set_archive_cells(StagingList& list, std::size_t row, const ResultSet& result, int zone_seconds) {
    using namespace content_col;
    const auto plain = [&](std::string_view name) { return std::string(result.field_text(name)); };
    const auto quoted = [&](std::string_view name) { return double_single_quotes(result.field_text(name)); };
    list.set_cell(row, kCategoryId, plain("typeid"));
    list.set_cell(row, kTitle, quoted("title"));
    list.set_cell(row, kKeywords, quoted("keywords"));
    list.set_cell(row, kDescription, quoted("description"));
    list.set_cell(row, kThumbnail, plain("litpic"));
    list.set_cell(row, kTime, dede_time_text(result.field_text("senddate"), zone_seconds));
    list.set_cell(row, kItemId, plain("aid"));
    list.set_cell(row, kUpdateTime, dede_time_text(result.field_text("pubdate"), zone_seconds));
    list.set_cell(row, kClicks, plain("click"));
    list.set_cell(row, kFilename, plain("filename"));
    list.set_cell(row, kSubtitle, plain("shorttitle"));
    list.set_cell(row, kFlags, plain("flag"));
    // DedeCMS keeps an item on top by giving it a sort time after its publication.
    const bool on_top =
        text_to_int(result.field_text("sortrank")) > text_to_int(result.field_text("pubdate"));
    list.set_cell(row, kOnTop, on_top ? "1" : "0");
    list.set_cell(row, kSecondCategories, plain("typeid2"));
    list.set_cell(row, kRedirect, plain("redirecturl"));
    list.set_cell(row, kWriter, plain("writer"));
    list.set_cell(row, kSource, plain("source"));
}

// Column 2, the body, counts as well, though set_archive_cells does not write it.
bool is_quote_doubled_content_column(std::size_t column) { return column >= 1 && column <= 4; }

}  // namespace dede
