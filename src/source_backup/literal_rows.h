#pragma once
// The rows of an INSERT, checked as plain literals: a backup's rows are most
// of its bytes, so they are read byte by byte rather than as tokens.

#include <string>
#include <string_view>

namespace dede::backup_source {

// Literal rows, read byte by byte for speed (they are most of a backup):
// texts, numbers, NULL, DEFAULT, signs, and the introducers of a text
// (_binary '…', X'…'); no function, variable, comment or query.
// The rows themselves go to `rows`; the reason it refuses them is returned
// (empty: they are literals only).
[[nodiscard]] std::string check_rows(std::string_view text, bool gbk, std::string_view& rows);

}  // namespace dede::backup_source
