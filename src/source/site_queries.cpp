/*
 * Builds the SELECT texts of the whole-site run and runs them through a reader that holds one
 * connection. Batches continue from the last id read, so rows added or removed meanwhile do not
 * shift them as a row offset would. The archive statements share one FROM and WHERE, which keeps
 * counts, pages and left-out figures about the same categories and channel.
 */
#include "source/site_queries.h"

#include "common/text.h"
#include "source/site_zone.h"

namespace dede {

namespace {
// The left join keeps an archive without an addon row, with aid NULL, and each statement then
// decides about it. Only archives gets the prefix here, as addon_table already has it. Empty
// category_ids would give "in ()", which MySQL rejects.
std::string archive_from(std::string_view table_prefix, const ArchiveSelection& selection) {
    std::string s = " From `";
    s.append(table_prefix).append("archives` arc LEFT JOIN `");
    s.append(selection.addon_table).append("` addt ON addt.aid=arc.id  WHERE arc.typeid in (");
    s.append(selection.category_ids).append(") and arc.channel=").append(selection.channel);
    return s;
}
}  // namespace

// A NULL aid fails "aid > N", so archives without an addon row drop out here, as they do from the
// count through "is not null".
std::string archive_page_statement(std::string_view table_prefix, const ArchiveSelection& selection,
                                   std::int64_t after_id, std::int64_t limit) {
    return "SELECT arc.*, addt.*" + archive_from(table_prefix, selection) + " and arc.arcrank=0 and aid > " +
           std::to_string(after_id) + " order by aid limit " + std::to_string(limit);
}

std::string archive_count_statement(std::string_view table_prefix, const ArchiveSelection& selection) {
    return "SELECT count(*) AS n" + archive_from(table_prefix, selection) +
           " and arc.arcrank=0 and aid is not null";
}

// A comparison is 1 or 0 in MySQL, so each sum counts the archives that meet its condition.
std::string archive_left_out_statement(std::string_view table_prefix, const ArchiveSelection& selection) {
    return "SELECT arc.typeid AS typeid, sum(arc.arcrank<>0) AS unpublished, "
           "sum(arc.arcrank=0 and addt.aid is null) AS no_addon, "
           "sum(arc.arcrank=0 and addt.aid is not null) AS listed" +
           archive_from(table_prefix, selection) + " group by arc.typeid";
}

// Pages on arc.id, because aid is NULL for an archive without its addon row and could not carry
// the position.
std::string archive_census_statement(std::string_view table_prefix, const ArchiveSelection& selection,
                                     std::int64_t after_id, std::int64_t limit) {
    return "SELECT arc.id AS id, arc.typeid AS typeid, arc.title AS title, arc.arcrank AS arcrank, addt.aid "
           "AS aid" +
           archive_from(table_prefix, selection) + " and arc.id > " + std::to_string(after_id) +
           " order by arc.id limit " + std::to_string(limit);
}

// With after_id 1000 and limit 500, "limit 499,1" gives the 500th id above 1000; limit must be at
// least 1, or the offset is negative. When fewer ids remain there is no row, SourceReader::number
// gives 0, and that 0 as last_id lifts the upper bound, so the last batch takes the rest.
std::string tag_batch_end_statement(std::string_view table_prefix, std::int64_t after_id,
                                    std::int64_t limit) {
    return "SELECT id AS n From " + std::string(table_prefix) + "archives WHERE id > " +
           std::to_string(after_id) + " order by id limit " + std::to_string(limit - 1) + ",1";
}

std::string tag_batch_statement(std::string_view table_prefix, std::int64_t after_id, std::int64_t last_id) {
    // No order: the rows of an item come in the order the whole-table listing
    // gives them, which decides the order of the item's tags.
    std::string s =
        "SELECT  * From " + std::string(table_prefix) + "taglist WHERE aid > " + std::to_string(after_id);
    if (last_id > 0) s += " and aid <= " + std::to_string(last_id);
    return s;
}

namespace {
// ER_NO_SUCH_TABLE: most often a table prefix that is not the site's.
constexpr unsigned kNoSuchTable = 1146;
constexpr unsigned kFirstClientError = 2000;

std::string prefix_hint(std::string_view prefix) {
    return "（织梦数据库中没有这个表。表前缀现在是“" + std::string(prefix) +
           "”，请核对它与织梦安装时设的表前缀一致，织梦默认的前缀是 dede_）";
}
}  // namespace

std::optional<ResultSet> SourceReader::try_select(std::string_view statement) {
    ConnectFailure failure;
    if (!connection_) connection_ = SourceConnection::open(settings_, AffectedRows::changed, &failure);
    if (!connection_) {
        error_ = cannot_connect_text("织梦数据库", settings_, failure);
        server_refused_ = false;
        return std::nullopt;
    }
    if (!zone_read_) {
        settings_.zone_seconds = read_zone_seconds(*connection_, settings_.table_prefix);
        // Set even when the read fell back to the default, so a later reconnection cannot change
        // the zone midway.
        zone_read_ = true;
    }
    std::optional<ResultSet> result;
    if (connection_->run_query(statement)) result = connection_->store_result();
    if (!result) {
        // The error text and number have to be read before the reset below destroys the
        // connection.
        error_ = connection_->error();
        // The client's own errors (2000 and up) are those of the connection.
        server_refused_ = connection_->error_code() != 0 && connection_->error_code() < kFirstClientError;
        if (connection_->error_code() == kNoSuchTable) error_ += prefix_hint(settings_.table_prefix);
        connection_.reset();  // the next try starts on a new connection
    }
    return result;
}

// A failed try leaves no connection behind, so the second call opens a new one, and error() then
// tells of the second failure.
std::optional<ResultSet> SourceReader::select(std::string_view statement) {
    if (auto result = try_select(statement)) return result;
    return try_select(statement);
}

// The statement must name its column n. A result without rows counts as 0, not as a failure.
std::optional<std::int64_t> SourceReader::number(std::string_view statement) {
    std::optional<ResultSet> result = select(statement);
    if (!result) return std::nullopt;
    return result->first_row() ? text_to_int(result->field_text("n")) : 0;
}

}  // namespace dede
