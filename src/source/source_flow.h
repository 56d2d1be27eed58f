#pragma once
// The control flow shared by the source operations: connecting, running the
// one statement, and the failure paths with their log lines and messages.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "source/source_connection.h"

namespace dede {

class ExecutionLog;
class Form;
class StagingList;

struct QueryFailure {
    std::string_view log_line;
    std::string_view message;
    bool refresh_log;  // show_log between the log line and the message
};

inline constexpr QueryFailure kCategoryListingFailure{
    "执行查询失败，请检查MYSQL数据库后缀是否正确。执行时间：",
    "执行查询失败，请检查MYSQL数据库后缀是否正确。", false};
inline constexpr QueryFailure kIdGatheringFailure{"数据查询失败，请查看数据库前缀是否填写正确。执行时间：",
                                                  "数据查询失败，请查看数据库前缀是否填写正确", false};
inline constexpr QueryFailure kHighestIdFailure{
    "查询数据条数失败，请检查数据库链接信息或分类ID填写是否正确。执行时间：",
    "查询数据条数失败，请检查数据库链接信息或分类ID填写是否正确。", true};
inline constexpr QueryFailure kShortBatchFailure{
    "数据查询失败，请检查数据库链接信息是否正确，特别是数据库前缀和栏目分类ID填写格式。执行时间：",
    "数据查询失败，请检查数据库链接信息是否正确，特别是数据库前缀和栏目分类ID填写格式。", true};
inline constexpr QueryFailure kLongBatchFailure{
    "数据查询失败，请检查数据库链接信息是否正确，特别是数据库前缀和栏目分类ID填写格式。或者退出杀毒软件再尝试"
    "。执行时间：",
    "数据查询失败，请检查数据库链接信息是否正确，特别是数据库前缀和栏目分类ID填写格式。或者退出杀毒软件再尝试"
    "。",
    true};

inline constexpr std::string_view kBusyCaption = "查询中……";

// A query button that shows progress: disabled and captioned "查询中……" while
// the query runs, given back `idle_caption` afterwards.
struct ProgressButton {
    std::string_view button;
    std::string_view idle_caption;
};

void set_busy(Form& form, const ProgressButton* button);
void set_idle(Form& form, const ProgressButton* button);

// The log line and message of a connection that could not be made (DedeCMS
// source and NuvokCMS MySQL target alike), with the reason on a line of its
// own below the message and in a log line above the failure's.
void report_connect_failure(Form& form, const ConnectFailure& failure);

// Adds the line that names the timeout when the connection's last statement
// failed because the server stayed silent for it; nothing otherwise. Called
// on a failure path, after its own log line, so that it stands above it.
void report_timeout(Form& form, const SourceConnection& connection);
void report_timeout(ExecutionLog& log, const SourceConnection& connection);

// How far a listing in id batches got when one of its later batches failed.
struct PartialListing {
    long long batch = 0;  // the failed batch, counted from 1
    long long first_id = 0;
    long long last_id = 0;
    long long highest_id_listed = 0;  // 0 when this listing has added no row yet
    std::size_t rows_in_list = 0;
};

// What a failure says after an earlier batch has answered: the cause, the
// batch, the highest id listed and the rows the list holds, and that the list
// is to be cleared (or "追加" unticked) before listing again, so that a retry
// does not list the same rows twice.
std::string listing_stopped_text(std::string_view cause, const PartialListing& listing);
inline constexpr std::string_view kConnectionCause = "mysql链接失败，";
inline constexpr std::string_view kQueryCause = "数据查询失败，";

// Its log line (after which `report_timeout` may add its own) and message,
// with the log box refreshed in between; a connection that could not be made
// again adds its reason to both.
void report_listing_stopped(Form& form, std::string_view cause, const PartialListing& listing,
                            const SourceConnection* connection = nullptr,
                            const ConnectFailure* failure = nullptr);

// Opens the DedeCMS connection; on failure logs, tells the user, gives the
// button back and returns nothing.
// With `partial`, a later batch of a listing that fails: the failure says
// that the listing stopped partway.
[[nodiscard]] std::optional<SourceConnection> connect_source(Form& form, const SourceSettings& settings,
                                                             const ProgressButton* button = nullptr,
                                                             const PartialListing* partial = nullptr);

// Runs the statement and stores its result; on failure takes the failure
// path (the caller's connection closes when it goes out of scope).
[[nodiscard]] std::optional<ResultSet> run_source_query(Form& form, SourceConnection& connection,
                                                        std::string_view statement,
                                                        const QueryFailure& failure,
                                                        const ProgressButton* button = nullptr,
                                                        const PartialListing* partial = nullptr);

// "SELECT  * From " + prefix + tail, the form of every single-table query.
std::string select_all_from(const SourceSettings& settings, std::string_view tail);

// Empties the list unless "追加" is ticked.
void apply_append_rule(const Form& form, StagingList& list);

// "成功查出25条数据" and the like.
void report_row_count(Form& form, std::string_view success_word, const StagingList& list);

// Sets the cells of one result row (the row is already added).
using RowFiller = std::function<void(const ResultSet& result, StagingList& list, std::size_t row)>;

// One query of a whole single table (select_all_from(settings, tail)) into
// the staging list `list_name`, one list row per result row, with `button`
// showing progress; ends with "成功查出N条数据".
void query_table_into_list(Form& form, const ProgressButton& button, std::string_view tail,
                           std::string_view list_name, const RowFiller& fill_row);

}  // namespace dede
