#pragma once
// The loop every writer of the MySQL target shares: one connection for the
// run, one statement and one log line per staging row.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "target_rows/target_row.h"
#include "target_rows/target_writer.h"

namespace dede {

class ExecutionLog;
class Form;
class SourceConnection;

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

// The work of one row on an open connection: its statement, its log line,
// and the line about values the server cut or adjusted. write_rows and the
// whole-site run share it.
class RowCore {
public:
    RowCore();
    RowCore(RowCore&&) noexcept;
    RowCore& operator=(RowCore&&) noexcept;
    ~RowCore();
    RowOutcome write(ExecutionLog& log, SourceConnection& connection, const PlannedMysqlRow& planned,
                     const WriterTexts& texts);

private:
    class WarningReader;
    std::unique_ptr<WarningReader> warnings_;
};

// Connects (a failure is logged and shown, and nothing else happens), then
// writes rows 0 .. row_count-1 as `plan` gives them, in order. A failed row
// is logged and the run goes on; a written row whose values the server cut or
// adjusted gets a second line above its success line that names the item and
// the columns.
void write_rows(Form& form, std::size_t row_count, const std::function<PlannedMysqlRow(std::size_t)>& plan,
                const WriterTexts& texts, const std::optional<BusyButton>& busy);

// The line about cut or adjusted values.
std::string adjusted_values_line(std::string_view item, std::span<const std::string> columns);

}  // namespace mysql_target
}  // namespace dede
