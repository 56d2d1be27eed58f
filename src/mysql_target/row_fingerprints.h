#pragma once
// The fingerprint of a NuvokCMS row as the server computes it from the row
// as stored: the map keeps it to tell later whether NuvokCMS changed the row.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "source/source_connection.h"
#include "target_rows/target_row.h"

namespace dede::mysql_target {

// The SQL expression of the fingerprint over `columns` (each as the query
// names it).
std::string fingerprint_expression(std::span<const std::string> columns);

// The fingerprints of the rows of `table` at `ids`, by id, over the columns
// the map checks for that table; nothing for a table the map does not check
// or when the server did not answer.
std::map<std::int64_t, std::string> stored_fingerprints(SourceConnection& connection, std::string_view table,
                                                        std::span<const std::int64_t> ids);

// What fingerprint_expression() gives for `row` once the server has stored
// it as sent (no value cut or changed), computed here from the values
// instead of by the server from the row: the same text. Nothing for a table
// whose column types it does not know, or when a checked value may come
// back from the server in another form than it was sent.
std::optional<std::string> sent_fingerprint(const InsertRow& row);

}  // namespace dede::mysql_target
