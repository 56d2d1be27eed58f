#pragma once
// The DedeCMS queries of the whole-site run: batches that follow the ids that
// exist (the next items above the last id read), counts taken before writing,
// and a reader that keeps one connection and tries a failed query once more
// on a fresh one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "source/source_connection.h"
#include "source/source_settings.h"

namespace dede {

// The archives a channel query selects: published, with their addon row.
struct ArchiveSelection {
    std::string addon_table;   // prefix included
    std::string category_ids;  // as it goes into "in (...)", never empty
    std::string channel;       // a number
};

// The same rows as archive_batch_statement's, `limit` of them with aid above `after_id`.
std::string archive_page_statement(std::string_view table_prefix, const ArchiveSelection& selection,
                                   std::int64_t after_id, std::int64_t limit);
std::string archive_count_statement(std::string_view table_prefix, const ArchiveSelection& selection);

// What a run leaves out of the channel's categories, by category: typeid,
// unpublished (arcrank not 0), no_addon (published, without the addon row)
// and listed (what the run moves).
std::string archive_left_out_statement(std::string_view table_prefix, const ArchiveSelection& selection);

// Every archive of the channel in those categories, published or not, with
// or without its addon row: id, typeid, title, arcrank and the addon's aid.
std::string archive_census_statement(std::string_view table_prefix, const ArchiveSelection& selection,
                                     std::int64_t after_id, std::int64_t limit);

// The tags of a batch of items: the last of the next `limit` archive ids
// above `after_id` (one row "n"; none when fewer are left; the archives'
// index answers it, the tag table has none on its item ids), then every tag
// row whose item id is above `after_id` and up to `last_id` (0: no upper
// bound), in the table's own order, as the whole-table listing gives them.
// Successive ranges take every tag row once, those of unknown items too.
std::string tag_batch_end_statement(std::string_view table_prefix, std::int64_t after_id, std::int64_t limit);
std::string tag_batch_statement(std::string_view table_prefix, std::int64_t after_id, std::int64_t last_id);

class SourceReader {
public:
    explicit SourceReader(SourceSettings settings) : settings_(std::move(settings)) {}

    // Runs one SELECT and keeps its whole result. A failure (a lost
    // connection, a server that went away) is tried once more on a new
    // connection; nothing when that fails too, and error() says why.
    [[nodiscard]] std::optional<ResultSet> select(std::string_view statement);
    // A single number (a count); nothing on failure.
    [[nodiscard]] std::optional<std::int64_t> number(std::string_view statement);

    const std::string& error() const { return error_; }
    // The last failure was the server's own answer (a table missing or
    // crashed, say), not a connection that could not be made or broke.
    bool server_refused() const { return server_refused_; }
    // The last failure in the user's words: a broken connection only when one broke.
    std::string failure_words() const {
        return server_refused_ ? "读取织梦数据库失败" : "织梦数据库连接中断";
    }
    // The settings it connects with, the site's time zone read in on its
    // first connection (once: an operation's times all use the same zone).
    const SourceSettings& settings() const { return settings_; }

private:
    [[nodiscard]] std::optional<ResultSet> try_select(std::string_view statement);

    SourceSettings settings_;
    std::optional<SourceConnection> connection_;
    std::string error_;
    bool server_refused_ = false;
    bool zone_read_ = false;
};

}  // namespace dede
