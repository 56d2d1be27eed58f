#include <string>

#include "common/form.h"
#include "mysql_target/mysql_operations.h"
#include "mysql_target/table_statements.h"
#include "mysql_target/target_connection.h"

namespace dede::mysql_target {

namespace {

struct TableReset {
    std::string_view drop;
    std::string_view create;
    std::string_view drop_failed;
    std::string_view create_failed;
};

const TableReset kCategoryReset{"DROP TABLE IF EXISTS `zq_content_sort`;", create_category_table(),
                                "删除分类表失败，请用mysql5.5以下版本。。",
                                "创建分类表失败，请用mysql5.5以下版本。"};
const TableReset kContentReset{"DROP TABLE IF EXISTS `zq_content`;", create_content_table(),
                               "删除内容表失败，请用mysql5.5以下版本。",
                               "创建内容表失败，请用mysql5.5以下版本。"};

void fail(Form& form, const SourceConnection& connection, std::string_view message) {
    form.log_prepend(std::string(message) + "执行时间：");
    report_timeout(form, connection);
    form.message(message);
}

// Drop and create are two statements with nothing around them (MyISAM has no
// transactions): a create that fails after the drop leaves no table.
void reset_table(Form& form, const TableReset& reset) {
    std::optional<SourceConnection> connection = connect_target_or_report(form);
    if (!connection) return;
    if (!connection->execute(reset.drop)) return fail(form, *connection, reset.drop_failed);
    if (!connection->execute(reset.create)) return fail(form, *connection, reset.create_failed);
    connection.reset();
    form.show_log();
    form.message("重置成功");
}

}  // namespace

std::string reset_both_tables(SourceConnection& connection) {
    for (const TableReset* reset : {&kCategoryReset, &kContentReset}) {
        if (!connection.execute(reset->drop)) return std::string(reset->drop_failed);
        if (!connection.execute(reset->create)) return std::string(reset->create_failed);
    }
    return {};
}

void reset_category_table(Form& form) { reset_table(form, kCategoryReset); }
void reset_content_table(Form& form) { reset_table(form, kContentReset); }

}  // namespace dede::mysql_target
