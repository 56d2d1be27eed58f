/*
 * Turns the current row of a query result into the cells of one staging row, with a function for
 * each kind of listing. The caller moves the cursor, adds the staging row and passes its index. A
 * field the result lacks reads as empty text, so it does not stop the row. Whether single quotes
 * are doubled is decided by the column a value goes to, while other values are copied as read.
 */
#include "source/row_fillers.h"

#include <array>

#include "common/staging_list.h"
#include "common/text.h"
#include "common/time_text.h"
#include "source/category_listing.h"
#include "source/content_parsers.h"
#include "source/content_rows.h"
#include "source/source_connection.h"
#include "source/staging_layouts.h"

namespace dede {

// The shared archive cells go in first, then those that depend on the channel. A special_nodes
// source takes neither branch below, so its body cell gets the plain body_field text ("note" for
// kSpecialSource).
void fill_channel_row(const ChannelSource& source, const ResultSet& result, StagingList& list,
                      std::size_t row, int zone_seconds) {
    set_archive_cells(list, row, result, zone_seconds);
    list.set_cell(row, content_col::kBody, double_single_quotes(result.field_text(source.body_field)));
    if (source.extra == ChannelSource::Extra::image_list) {
        list.set_cell(row, content_col::kPictures, parse_ddimg_list(result.field_text("imgurls")));
        list.set_cell(row, content_col::kCaptions, parse_ddimg_captions(result.field_text("imgurls")));
    } else if (source.extra == ChannelSource::Extra::download_links) {
        list.set_cell(row, content_col::kDownload, parse_softlinks(result.field_text("softlinks")));
    }
}

void fill_custom_row(std::span<const CustomFieldCopy> copies, const ResultSet& result, StagingList& list,
                     std::size_t row, int zone_seconds) {
    set_archive_cells(list, row, result, zone_seconds);
    for (const CustomFieldCopy& copy : copies) {
        if (copy.field.empty()) continue;
        std::string value(result.field_text(copy.field));
        if (copy.target == "pics") {
            // The captions must be parsed before value is replaced by the picture list below. They
            // are written only when the copy goes to the pictures column; an image list sent
            // elsewhere leaves the captions cell alone.
            if (text_to_int(copy.position) - 1 == static_cast<int>(content_col::kPictures))
                list.set_cell(row, content_col::kCaptions, parse_ddimg_captions(value));
            value = parse_ddimg_list(value);
        }
        // Position "3" gives index 2. "0" gives -1 and is skipped, as is a position past the last
        // column, so a bad one costs that field and not the row.
        const long long column = static_cast<long long>(text_to_int(copy.position)) - 1;
        if (column < 0 || column >= static_cast<long long>(list.column_count())) continue;
        const auto index = static_cast<std::size_t>(column);
        // The target column decides the quoting, not the source field. Copies run in order, so of
        // two with the same position the later is written last.
        list.set_cell(row, index,
                      is_quote_doubled_content_column(index) ? double_single_quotes(value) : value);
    }
}

// Columns 13 and 14 are written only when their field name is given; otherwise those cells stay as
// they were.
void fill_category_row(const ResultSet& result, StagingList& list, std::size_t row,
                       std::string_view subname_field, std::string_view pic_field) {
    const auto field = [&](std::string_view name) { return std::string(result.field_text(name)); };
    list.set_cell(row, 0, field("id"));
    list.set_cell(row, 1, double_single_quotes(result.field_text("reid")));
    list.set_cell(row, 2, double_single_quotes(result.field_text("typename")));
    list.set_cell(row, 3, double_single_quotes(result.field_text("channeltype")));
    list.set_cell(row, 4, double_single_quotes(result.field_text("ispart")));
    list.set_cell(row, 5, clean_typedir(result.field_text("typedir")));
    list.set_cell(row, 6, field("seotitle"));
    list.set_cell(row, 7, field("keywords"));
    list.set_cell(row, 8, field("description"));
    list.set_cell(row, 9, clean_template_name(result.field_text("tempindex")));
    list.set_cell(row, 10, clean_template_name(result.field_text("templist")));
    list.set_cell(row, 11, clean_template_name(result.field_text("temparticle")));
    list.set_cell(row, 12, field("sortrank"));
    if (!subname_field.empty()) {
        const std::string subname = field(subname_field);
        // A subname with a tilde is dropped whole: "a~b" gives an empty cell, not "a".
        list.set_cell(row, 13, subname.find('~') == std::string::npos ? subname : std::string());
    }
    if (!pic_field.empty()) list.set_cell(row, 14, field(pic_field));
}

// The one id serves as both category id and item id, and the time is the moment of filling, since
// none is read from the result.
void fill_single_page_row(const ResultSet& result, StagingList& list, std::size_t row) {
    using namespace content_col;
    const auto quoted = [&](std::string_view name) { return double_single_quotes(result.field_text(name)); };
    list.set_cell(row, kCategoryId, std::string(result.field_text("id")));
    list.set_cell(row, kTitle, quoted("typename"));
    list.set_cell(row, kBody, quoted("content"));
    list.set_cell(row, kKeywords, quoted("keywords"));
    list.set_cell(row, kDescription, quoted("description"));
    list.set_cell(row, kTime, current_time_text());
    list.set_cell(row, kItemId, std::string(result.field_text("id")));
}

namespace {
struct TableCell {
    std::string_view field;
    bool quote_doubled;
};

// An entry's place in the array is its column number, so reordering entries moves the data to
// other columns.
template <std::size_t N>
void fill_cells(const std::array<TableCell, N>& cells, const ResultSet& result, StagingList& list,
                std::size_t row) {
    for (std::size_t column = 0; column < N; ++column) {
        const std::string_view value = result.field_text(cells[column].field);
        list.set_cell(row, column,
                      cells[column].quote_doubled ? double_single_quotes(value) : std::string(value));
    }
}
}  // namespace

void fill_tag_row(const ResultSet& result, StagingList& list, std::size_t row) {
    fill_cells(std::array{TableCell{"aid", false}, TableCell{"tag", true}}, result, list, row);
}

void fill_link_row(const ResultSet& result, StagingList& list, std::size_t row) {
    fill_cells(std::array{TableCell{"webname", false}, TableCell{"url", true}, TableCell{"logo", true}},
               result, list, row);
}

}  // namespace dede
