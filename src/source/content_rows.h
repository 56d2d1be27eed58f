#pragma once
// The content-list cells that every archive query sets from the archive
// table (the channel queries and the custom model).

#include <cstddef>

namespace dede {

class ResultSet;
class StagingList;

// Columns 0, 1, 3, 4, 6 to 9, 11 to 17, 19 and 20 of the content list; the times
// as the site showed them (`zone_seconds`, SourceSettings::zone_seconds).
void set_archive_cells(StagingList& list, std::size_t row, const ResultSet& result, int zone_seconds);

// Columns 1 to 4 stand between single quotes in the writers' SQL.
bool is_quote_doubled_content_column(std::size_t column);

}  // namespace dede
