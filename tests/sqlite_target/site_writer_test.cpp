// The whole-site run's writer on a real file: rows go in large transactions,
// final only once committed, and a failing row fails alone.

#include "sqlite_target/site_writer.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "sqlite_test_support.h"
#include "support/nuvok_shows.h"
#include "target_rows/content_rows.h"
#include "target_rows/migration_map.h"

namespace dede::sqlite_target {
namespace {

using testing::Connection;
using testing::log_lines;
using Lines = std::vector<std::string>;
using Rows = std::vector<std::vector<std::string>>;

// The run's own lines: a written row has none, a failed one no advice.
std::string failed_line(const std::string& id) { return "写入1条数据失败。原数据ID为：" + id + "执行时间："; }

struct RunWriterTest : ::testing::Test {
    testing::TempFolder folder;
    std::string path = testing::make_target_file(folder);
    testing::MemoryForm form;
    StagingList list{content_list_columns()};
    SiteWriter writer{path, form.log()};

    RunWriterTest() {
        EXPECT_TRUE(writer.open());
        EXPECT_TRUE(writer.execute(map_table_statement()));
        EXPECT_TRUE(writer.execute(sent_table_statement()));
    }
    // The article `id` as the run plans it, with its map entry.
    PlannedRow article(int id) {
        const std::size_t row = list.add_row();
        list.set_cell(row, content_col::kItemId, std::to_string(id));
        list.set_cell(row, content_col::kTitle, "It''s " + std::to_string(id));
        list.set_cell(row, content_col::kTime, "2021-02-03 04:05:06");
        list.set_cell(row, content_col::kUpdateTime, "2021-02-04 10:11:12");
        const ContentRowSettings settings{"cn", "12", true, true, "", ""};
        return {content_row(list, row, settings), std::to_string(id),
                MapEntry{"articles", id, fingerprint(list, row), 1, "2024-01-01 00:00:00"}};
    }
    std::vector<bool> outcomes() {
        std::vector<bool> written;
        for (const RowOutcome& outcome : writer.settled()) written.push_back(outcome.written);
        return written;
    }
};

TEST_F(RunWriterTest, AFailingRowFailsAloneAndTheRowsAroundItAreWrittenWithTheirEntries) {
    // Row 3 is there before, so its second INSERT breaks the primary key.
    writer.write(article(3), RowKind::content, "");
    ASSERT_TRUE(writer.commit());
    ASSERT_EQ(outcomes(), std::vector<bool>{true});
    Connection db(path);
    // The entry of row 5 is refused after its row went in: the row must go too.
    db.exec(
        "CREATE TRIGGER refuse_five BEFORE INSERT ON dede2nuvok_map WHEN NEW.dede_id = 5 "
        "BEGIN SELECT RAISE(ABORT, 'entry refused'); END");
    for (int id = 1; id <= 6; ++id) writer.write(article(id), RowKind::content, "");
    ASSERT_TRUE(writer.commit());

    EXPECT_EQ(outcomes(), (std::vector<bool>{true, true, false, true, false, true}));
    EXPECT_EQ(testing::nuvok_shows(db.rows("SELECT id, title FROM zq_content ORDER BY id")),
              (Rows{{"1", "It's 1"}, {"2", "It's 2"}, {"3", "It's 3"}, {"4", "It's 4"}, {"6", "It's 6"}}));
    EXPECT_EQ(db.rows("SELECT dede_id, nuvok_id FROM dede2nuvok_map ORDER BY dede_id"),
              (Rows{{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"6", "6"}}));
    // A failed row's line is followed by the database's words.
    EXPECT_EQ(log_lines(form),
              (Lines{"  数据库错误：entry refused，执行时间：", failed_line("5"),
                     "  数据库错误：UNIQUE constraint failed: zq_content.id，执行时间：", failed_line("3")}));
}

TEST_F(RunWriterTest, AQuestionSeesTheRowsOfTheOpenTransactionAndTheRowsStayOneTransaction) {
    for (int id = 1; id <= 3; ++id) writer.write(article(id), RowKind::content, "");
    const auto rows = writer.select("SELECT count(*) FROM zq_content");
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, (TextRows{{"3"}}));
    // Still one transaction: nothing final, nothing committed.
    EXPECT_TRUE(writer.settled().empty());
    EXPECT_EQ(Connection(path).value("SELECT count(*) FROM zq_content"), "0");
    writer.write(article(4), RowKind::content, "");
    writer.close();
    EXPECT_EQ(outcomes(), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(Connection(path).value("SELECT count(*) FROM dede2nuvok_map"), "4");
}

}  // namespace
}  // namespace dede::sqlite_target
