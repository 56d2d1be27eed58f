#pragma once
// The loop every writer of the MySQL target shares: one connection for the
// run, one statement and one log line per staging row.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mysql_target/landed_row.h"
#include "source/source_connection.h"
#include "source/source_settings.h"
#include "target_rows/target_row.h"
#include "target_rows/write_counts.h"

namespace dede {

class ExecutionLog;
class Form;

namespace mysql_target {

struct WriterTexts {
    std::string_view success;  // each followed by the row's log id and "执行时间："
    std::string_view failure;
    std::string_view done;  // the final message
};

// The lines of the writers that add or change content items (and links).
inline constexpr WriterTexts kContentItemTexts{
    "新增1条内容成功。原内容ID为：",
    "新增1条内容失败，或者数据库被杀毒挡住了无法写入数据，可以尝试暂时卸载杀毒。原内容ID为：",
    "执行完成了，请核对执行记录。^_^"};
inline constexpr WriterTexts kCategoryTexts{"新增1条分类成功。原分类ID为：",
                                            "新增1条分类失败，请尝试phpstudy2018，关杀毒，"
                                            "降低mysql版本到5.5以下，可以尝试暂时卸载杀毒。原分类ID为：",
                                            "执行完成了，请核对执行记录^_^"};
inline constexpr WriterTexts kTagTexts{
    "更新1条tags成功。原内容ID为：",
    "更新1条tags失败，请尝试phpstudy2018，关杀毒，降低mysql版本到5.5以下。原内容ID为：",
    kContentItemTexts.done};

// A writer that hands control back to the window between rows shows this
// caption on its disabled button meanwhile.
struct BusyButton {
    std::string_view button;
    std::string_view idle_caption;
    std::string_view busy_caption;
};

struct PlannedMysqlRow {
    PlannedRow row;
    // Names the item in the line about values the server cut or adjusted.
    std::string item;
};

// The connection of one run, with the server's statement limit; made again
// with the settings the run started with when it is lost.
class RunConnection {
public:
    explicit RunConnection(const SourceSettings& settings);

    explicit operator bool() const { return connection_.has_value(); }
    void close() { connection_.reset(); }
    SourceConnection& get() { return *connection_; }
    std::uint64_t largest_statement() const { return largest_statement_; }
    [[nodiscard]] bool connect();
    // Why the last connect() failed.
    const ConnectFailure& failure() const { return failure_; }

private:
    SourceSettings settings_;
    std::optional<SourceConnection> connection_;
    ConnectFailure failure_;
    std::uint64_t largest_statement_ = 0;
};

enum class RowResult { written, failed, connection_lost };

struct RowReport {
    RowResult result = RowResult::failed;
    std::string error;                 // the server's words, when it refused the row
    std::vector<std::string> columns;  // the columns it cut or adjusted, when written
};

// The work of one row on the run's connection: its statement (not sent when
// larger than the server takes), a lost connection made again once (the row
// sent again only when it did not land: LandedRows), its log
// line, and the line about values the server cut or adjusted. write_rows
// and the whole-site run share it; a lost connection is left to the caller
// to tell.
class RowCore {
public:
    RowCore();
    RowCore(RowCore&&) noexcept;
    RowCore& operator=(RowCore&&) noexcept;
    ~RowCore();
    // How a row goes to the server: for the first time, or again after the
    // connection it went on was lost, when it may or may not have landed.
    enum class Sending { first, again };
    RowReport write(ExecutionLog& log, RunConnection& connection, const PlannedMysqlRow& planned,
                    const WriterTexts& texts, Sending sending = Sending::first);
    // The whole-site run's log follows a failed row's line with the
    // database's words; the buttons' log keeps its own lines only.
    void log_row_errors(bool on) { log_row_errors_ = on; }
    // Rows of one shape that multi_row_insert() takes, as INSERTs of many
    // rows, each under the server's max_allowed_packet, with the same log
    // lines, reports and map entries as write() gives them one by one. When
    // an INSERT of many rows fails, its rows that did not land are sent again
    // one by one; when its connection is lost, they go again one by one on
    // the connection made anew. A report per row, in order.
    std::vector<RowReport> write_many(ExecutionLog& log, RunConnection& connection,
                                      std::span<const PlannedMysqlRow> rows, const WriterTexts& texts);

private:
    class WarningReader;
    bool log_row_errors_ = false;
    void send_many(ExecutionLog& log, RunConnection& connection, std::span<const PlannedMysqlRow> rows,
                   const std::string& statement, const WriterTexts& texts, std::span<RowReport> reports);
    // The lines and the map entries of rows that landed; `columns` are the
    // cut values of each, when known.
    void landed(ExecutionLog& log, RunConnection& connection, std::span<const PlannedMysqlRow> rows,
                const WriterTexts& texts, std::span<RowReport> reports,
                std::vector<std::vector<std::string>> columns);
    std::unique_ptr<WarningReader> warnings_;
    // Per table, whether a failed statement leaves its first rows written.
    std::map<std::string, bool, std::less<>> partial_;
    LandedRows landed_;
    // The places of the record of rows sent (MigrationMap::sent_statement)
    // that rows whose entries were lost still hold: the next rows' records go
    // after them, so that none is written over before it is taken in.
    int reserved_slots_ = 0;
};

// Whether a row may join an INSERT of many rows: an INSERT that names its
// own id (which its map entry takes, where a generated id would have to be
// guessed).
[[nodiscard]] bool multi_row_insert(const PlannedRow& row);
// Whether two such rows may share one INSERT.
[[nodiscard]] bool same_shape(const PlannedRow& a, const PlannedRow& b);

// Connects (a failure is logged and shown, and nothing else happens), then
// writes rows 0 .. row_count-1 as `plan` gives them, in order. A failed row
// is logged and the run goes on; a written row whose values the server cut or
// adjusted gets a second line above its success line that names the item and
// the columns. A row too large for the server's max_allowed_packet is not
// sent (the server would drop the connection): it fails with a line above
// its failure line that tells why. A connection lost on a row is made again
// once and the row sent again unless the server applied it before the
// answer was lost; when that fails too, the run stops with a
// line and a message that count what was written and what was not.
void write_rows(Form& form, std::size_t row_count, const std::function<PlannedMysqlRow(std::size_t)>& plan,
                const WriterTexts& texts, const std::optional<BusyButton>& busy);

// The line about cut or adjusted values.
std::string adjusted_values_line(std::string_view item, std::span<const std::string> columns);

// The line above the failure line of a row that is not sent because its
// statement is larger than the server's max_allowed_packet.
std::string oversized_row_line(std::string_view item, std::size_t statement_bytes,
                               std::uint64_t packet_limit);

// The message of a run stopped by a connection that could not be made again
// (its log line adds "执行时间："): the counts so far, the first row not
// written and how many rows, from it on, were not written.
std::string stopped_run_text(const WriteCounts& counts, std::string_view first_unwritten,
                             std::size_t unwritten);

}  // namespace mysql_target
}  // namespace dede
