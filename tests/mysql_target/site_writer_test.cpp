// The whole-site run's writer on a real server: rows that name their ids go
// as INSERTs of many rows, and each row still gets its own outcome, lines
// and map entry.

#include "mysql_target/site_writer.h"

#include "common/execution_log.h"
#include "mysql_target/target_connection.h"
#include "mysql_target/target_db_test.h"
#include "target_rows/content_rows.h"
#include "target_rows/migration_map.h"

namespace dede::testing {
namespace {

using Lines = std::vector<std::string>;
using Rows = std::vector<std::vector<std::string>>;
using mysql_target::SiteWriter;

// The run's own lines: a written row has none, a failed one no advice.
constexpr const char* kFailed = "写入1条数据失败。原数据ID为：";

std::string failed(int id) { return kFailed + std::to_string(id); }
std::string cut_line(int id, const std::string& column) {
    std::string line = mysql_target::adjusted_values_line("原内容ID为：" + std::to_string(id), Lines{column});
    line.resize(line.size() - std::string("执行时间：").size());
    return line;
}

struct RunWriter {
    explicit RunWriter(TargetDbTest& test)
        : test_(test), writer_(mysql_target::read_target_settings(test.form), test.form.log()) {
        EXPECT_TRUE(writer_.open());
        EXPECT_TRUE(writer_.execute(map_table_statement()));
        EXPECT_TRUE(writer_.execute(sent_table_statement()));
    }
    // The article `id` as the run plans it (ids kept), with its map entry.
    void write(int id, const std::string& title = "t", std::size_t body = 1) {
        test_.add_content("5", title, std::string(body, 'x'), std::to_string(id));
        const StagingList& list = test_.form.staging_list(kContentList);
        const std::size_t row = list.row_count() - 1;
        const ContentRowSettings settings{"cn", "12", true, true, "", ""};
        writer_.write({content_row(list, row, settings), std::to_string(id),
                       MapEntry{"articles", id, fingerprint(list, row), 1, "2024-01-01 00:00:00"}},
                      RowKind::content, "原内容ID为：" + std::to_string(id));
    }
    std::vector<RowOutcome> commit() {
        EXPECT_TRUE(writer_.commit());
        return writer_.settled();
    }
    SiteWriter& get() { return writer_; }

private:
    TargetDbTest& test_;
    SiteWriter writer_;
};

std::vector<bool> written(const std::vector<RowOutcome>& outcomes) {
    std::vector<bool> flags;
    for (const RowOutcome& outcome : outcomes) flags.push_back(outcome.written);
    return flags;
}

TEST_F(TargetDbTest, ARowFailingInAnInsertOfManyRowsFailsAloneAndTheRowsAroundItAreWritten) {
    RunWriter writer(*this);
    writer.write(103, "there before");
    ASSERT_EQ(written(writer.commit()), std::vector<bool>{true});
    // One INSERT of five rows: MyISAM keeps the two before the duplicate,
    // and the value cut in one of them is still told.
    for (int id = 101; id <= 105; ++id) writer.write(id, id == 102 ? std::string(150, 'T') : "t");
    EXPECT_TRUE(writer.get().settled().empty());  // held back until the next statement
    const std::vector<RowOutcome> outcomes = writer.commit();
    EXPECT_EQ(written(outcomes), (std::vector<bool>{true, true, false, true, true}));
    ASSERT_EQ(outcomes.size(), 5u);
    EXPECT_NE(outcomes[2].error.find("Duplicate"), std::string::npos) << outcomes[2].error;
    EXPECT_EQ(db.rows("SELECT id, title FROM zq_content ORDER BY id"), (Rows{{"101", "t"},
                                                                             {"102", std::string(100, 'T')},
                                                                             {"103", "there before"},
                                                                             {"104", "t"},
                                                                             {"105", "t"}}));
    EXPECT_EQ(db.rows("SELECT dede_id, nuvok_id FROM dede2nuvok_map ORDER BY dede_id"),
              (Rows{{"101", "101"}, {"102", "102"}, {"103", "103"}, {"104", "104"}, {"105", "105"}}));
    EXPECT_EQ(outcomes[1].columns, Lines{"title（最长100个字符）"});
    // The entries of the rows the INSERT of many rows kept hold the
    // fingerprint of the row as stored (the cut title's too), as the end of
    // the step would take it; the rows sent alone are left to the end of the step.
    std::vector<std::string> checked;
    for (std::string_view column : map_table_of("articles").checked)
        checked.push_back("t." + std::string(column));
    EXPECT_EQ(db.rows("SELECT m.dede_id FROM dede2nuvok_map m JOIN zq_content t ON t.id = m.nuvok_id WHERE "
                      "BINARY m.nuvok_fingerprint = BINARY " +
                      writer.get().fingerprint_sql(checked) + " ORDER BY m.dede_id"),
              (Rows{{"101"}, {"102"}}));
    EXPECT_EQ(db.rows("SELECT dede_id FROM dede2nuvok_map WHERE nuvok_fingerprint = '' ORDER BY dede_id"),
              (Rows{{"103"}, {"104"}, {"105"}}));
    // A failed row's line is followed by the database's words.
    EXPECT_EQ(log_lines(form), (Lines{"  数据库错误：Duplicate entry '103' for key 'PRIMARY'，", failed(103),
                                      cut_line(102, "title（最长100个字符）")}));
}

// The writer takes the fingerprint of a row stored as sent from the values it
// sent, and the server's for the others: both must be the text the server's
// own expression gives for the row as stored, which later runs compare with.
TEST_F(TargetDbTest, EveryEntryHoldsTheFingerprintTheServerGivesItsRow) {
    RunWriter writer(*this);
    const std::vector<std::string> titles{"It''s C:\\new <b>&amp;</b> GET[x]", "表情😀与中文",
                                          "a blank at its end ", "", std::string(120, 'T')};
    for (std::size_t k = 0; k < titles.size(); ++k) writer.write(201 + static_cast<int>(k), titles[k], 3);
    ASSERT_EQ(written(writer.commit()), std::vector<bool>(titles.size(), true));
    std::vector<std::string> checked;
    for (std::string_view column : map_table_of("articles").checked)
        checked.push_back("t." + std::string(column));
    EXPECT_EQ(db.rows("SELECT m.dede_id FROM dede2nuvok_map m JOIN zq_content t ON t.id = m.nuvok_id WHERE "
                      "BINARY m.nuvok_fingerprint = BINARY " +
                      writer.get().fingerprint_sql(checked) + " ORDER BY m.dede_id"),
              (Rows{{"201"}, {"202"}, {"203"}, {"204"}, {"205"}}));
}

// An empty content table is filled as a restore fills it: its plain indexes
// are off while the rows go in and built when the step commits; a table that
// a killed run left with them off gets them back at the next run's first row.
TEST_F(TargetDbTest, TheKeysOfAnEmptyContentTableAreBuiltWhenTheStepCommits) {
    const std::string disabled =
        "SELECT count(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = "
        "'zq_content' AND COMMENT = 'disabled'";
    {
        RunWriter writer(*this);
        writer.write(301);
        writer.write(302);
        ASSERT_TRUE(writer.get().select("SELECT 1"));  // sends the rows
        EXPECT_NE(db.value(disabled), "0");
        ASSERT_EQ(written(writer.commit()), (std::vector<bool>{true, true}));
        EXPECT_EQ(db.value(disabled), "0");
        EXPECT_EQ(db.value("SELECT count(*) FROM zq_content WHERE scode = '12'"), "2");
    }
    db.run("ALTER TABLE zq_content DISABLE KEYS");
    RunWriter writer(*this);
    writer.write(303);
    ASSERT_EQ(written(writer.commit()), std::vector<bool>{true});
    EXPECT_EQ(db.value(disabled), "0");
}

TEST_F(TargetDbTest, ACutValueInAnInsertOfManyRowsIsToldForItsOwnRow) {
    RunWriter writer(*this);
    writer.write(101);
    writer.write(102, std::string(150, 'T'));
    writer.write(103);
    const std::vector<RowOutcome> outcomes = writer.commit();
    EXPECT_EQ(written(outcomes), (std::vector<bool>{true, true, true}));
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_TRUE(outcomes[0].columns.empty());
    EXPECT_EQ(outcomes[1].columns, Lines{"title（最长100个字符）"});
    EXPECT_TRUE(outcomes[2].columns.empty());
    EXPECT_EQ(log_lines(form), (Lines{cut_line(102, "title（最长100个字符）")}));
    EXPECT_EQ(db.value("SELECT count(*) FROM dede2nuvok_map"), "3");
}

TEST_F(PrivateTargetTest, InsertsOfManyRowsAreSplitAtThePacketBoundary) {
    db.run("SET GLOBAL max_allowed_packet = 1048576");
    form = make_target_form(db);
    const auto inserts = [&] {
        return std::stoi(
            db.value("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                     "WHERE VARIABLE_NAME = 'COM_INSERT'"));
    };
    RunWriter writer(*this);
    const int before = inserts();
    // Three rows fit one statement; the fourth is too large even alone and
    // is not sent; the last two share one more statement.
    for (int id = 101; id <= 106; ++id) writer.write(id, "t", id == 104 ? 1100000 : 300000);
    const std::vector<RowOutcome> outcomes = writer.commit();
    EXPECT_EQ(written(outcomes), (std::vector<bool>{true, true, true, false, true, true}));
    EXPECT_EQ(inserts() - before, 2);
    EXPECT_EQ(db.value("SELECT GROUP_CONCAT(id ORDER BY id) FROM zq_content"), "101,102,103,105,106");
    EXPECT_EQ(db.value("SELECT GROUP_CONCAT(dede_id ORDER BY dede_id) FROM dede2nuvok_map"),
              "101,102,103,105,106");
    const Lines lines = log_lines(form);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("这一条数据的SQL语句有110")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("原内容ID为：104")) << lines[0];
    EXPECT_EQ(lines[1], failed(104));
}

}  // namespace
}  // namespace dede::testing
