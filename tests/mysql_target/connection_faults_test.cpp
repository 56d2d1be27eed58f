// The writers against a server that drops, loses or refuses their connection.

#include <functional>
#include <memory>

#include "mysql_target/table_statements.h"
#include "mysql_target/target_db_test.h"
#include "support/dropping_proxy.h"
#include "support/private_server.h"
#include "support/short_timeout.h"

namespace dede::testing {
namespace {

using Lines = std::vector<std::string>;
using namespace mysql_target;

constexpr const char* kDone = "执行完成了，请核对执行记录。^_^";
constexpr const char* kAdded = "新增1条内容成功。原内容ID为：";
constexpr const char* kFailed =
    "新增1条内容失败，或者数据库被杀毒挡住了无法写入数据，可以尝试暂时卸载杀毒。原内容ID为：";

// A content form on `db`, with rows 101.. whose bodies have the given sizes.
void add_bodies(TargetDbTest& test, std::initializer_list<std::size_t> sizes) {
    test.form.texts["编辑框15"] = "12";
    int id = 101;
    for (std::size_t size : sizes) test.add_content("5", "t", std::string(size, 'x'), std::to_string(id++));
}

TEST_F(PrivateTargetTest, ARowLargerThanTheServerTakesFailsAloneWithItsReason) {
    db.run("SET GLOBAL max_allowed_packet = 1048576");
    form = make_target_form(db);
    // The middle row's statement is too large; the last one just fits.
    add_bodies(*this, {10, 1100000, 1000000});
    import_content(form);
    EXPECT_EQ(db.value("SELECT GROUP_CONCAT(LENGTH(content) ORDER BY id) FROM zq_content"), "10,1000000");
    const Lines lines = log_lines(form);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], std::string(kAdded) + "103");
    EXPECT_TRUE(lines[1].starts_with("这一条数据的SQL语句有110")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with(
        "字节，超过了NUVOKCMS MYSQL的max_allowed_packet（1048576字节），没有发送。请在mysql的配置中调大"
        "max_allowed_packet（例如在[mysqld]下写max_allowed_packet=64M）并重启mysql后，再导入这一条。"
        "原内容ID为：102"))
        << lines[1];
    EXPECT_EQ(lines[2], std::string(kFailed) + "102");
    EXPECT_EQ(lines[3], std::string(kAdded) + "101");
    EXPECT_EQ(form.messages, Lines{std::string(kDone) + "\n成功2条，失败1条，请核对执行记录"});
}

// The size that the refusal line gives for the statement of a row.
std::size_t refused_statement_bytes(const std::string& line) {
    const std::string lead = "这一条数据的SQL语句有";
    if (!line.starts_with(lead)) return 0;
    return std::stoul(line.substr(lead.size()));
}

// The server takes a packet shorter than max_allowed_packet, and the packet
// holds a command byte beside the statement.
TEST_F(PrivateTargetTest, AStatementOneByteShortOfMaxAllowedPacketIsRefusedAndTheNextShorterWritten) {
    db.run("SET GLOBAL max_allowed_packet = 1048576");
    // A refused row tells how many bytes its statement has beside its body.
    form = make_target_form(db);
    add_bodies(*this, {1100000});
    import_content(form);
    ASSERT_EQ(log_lines(form).size(), 2u);
    const std::size_t beside_body = refused_statement_bytes(log_lines(form)[0]) - 1100000;
    ASSERT_LT(beside_body, 2000u) << log_lines(form)[0];

    form = make_target_form(db);
    add_bodies(*this, {10, 1048575 - beside_body, 1048574 - beside_body});
    import_content(form);
    EXPECT_EQ(db.value("SELECT GROUP_CONCAT(LENGTH(content) ORDER BY id) FROM zq_content"),
              "10," + std::to_string(1048574 - beside_body));
    const Lines lines = log_lines(form);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], std::string(kAdded) + "103");
    EXPECT_EQ(refused_statement_bytes(lines[1]), 1048575u) << lines[1];
    EXPECT_NE(lines[1].find("max_allowed_packet（1048576字节）"), std::string::npos) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("原内容ID为：102")) << lines[1];
    EXPECT_EQ(lines[2], std::string(kFailed) + "102");
    EXPECT_EQ(lines[3], std::string(kAdded) + "101");
    EXPECT_EQ(form.messages, Lines{std::string(kDone) + "\n成功2条，失败1条，请核对执行记录"});
}

TEST_F(TargetDbTest, AConnectionKilledMidRunIsMadeAgainAndTheRowSentAgain) {
    add_bodies(*this, {1, 1, 1});
    form.on_process_events = [&] {
        if (form.events_processed != 1) return;
        const std::string writer = db.value("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '" +
                                            db.name() + "' AND ID <> CONNECTION_ID()");
        ASSERT_FALSE(writer.empty());
        db.run("KILL CONNECTION " + writer);
    };
    import_content(form);
    EXPECT_EQ(db.value("SELECT GROUP_CONCAT(id ORDER BY id) FROM zq_content"), "1,2,3");
    EXPECT_EQ(log_lines(form),
              (Lines{std::string(kAdded) + "103", std::string(kAdded) + "102", std::string(kAdded) + "101"}));
    EXPECT_EQ(form.messages, Lines{kDone});
}

// The server applies a row and the answer is lost with the connection: the
// row is sent again only when it is not there, found by its id when it names
// one and otherwise by its values.
TEST_F(TargetDbTest, ARowWhoseAnswerIsLostIsSentAgainOnlyWhenItDidNotLand) {
    db.run(mysql_target::create_written_tables().front());
    struct Case {
        const char* table;
        std::function<void(MemoryForm&)> fill;
        void (*write)(Form&);
        const char* added;
    };
    const Case cases[] = {
        {"zq_link",
         [](MemoryForm& form) {
             for (const char* name : {"一", "二", "三"}) {
                 StagingList& list = form.staging_list(kLinkList);
                 const std::size_t row = list.add_row();
                 list.set_cell(row, 0, name);
                 list.set_cell(row, 1, std::string("http://") + name + ".example/");
             }
         },
         import_links, kAdded},
        {"zq_content",
         [this](MemoryForm& form) {
             form.texts["编辑框15"] = "12";
             form.checks["选择框3"] = true;  // the rows name their ids
             for (const char* id : {"101", "102", "103"}) add_content("5", "t", "b", id);
         },
         import_content, kAdded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const DroppingProxy proxy(std::stoi(db.port()), {c.table});
        form = make_target_form(db);
        form.texts["编辑框24"] = std::to_string(proxy.port());
        c.fill(form);
        c.write(form);
        EXPECT_EQ(proxy.drops(), 1);
        EXPECT_EQ(db.value(std::string("SELECT count(*) FROM ") + c.table), "3");
        for (const std::string& line : log_lines(form)) EXPECT_TRUE(line.starts_with(c.added)) << line;
        EXPECT_EQ(form.messages, Lines{kDone});
    }
}

TEST_F(PrivateTargetTest, AServerGoneForGoodStopsTheRunWithWhatWasLeft) {
    add_bodies(*this, {1, 1, 1, 1});
    form.on_process_events = [&] {
        if (form.events_processed == 1) server.kill_now();
    };
    import_content(form);
    const std::string stopped =
        "与NUVOKCMS MYSQL的连接断开了，重新连接一次仍然失败，已停止写入。成功1条，失败0条；"
        "没有写入的第一条是原内容ID为：102，从这一条起共3条没有写入，请检查mysql后从这一条起重新导入。";
    // No failure line for each row left.
    EXPECT_EQ(log_lines(form), (Lines{stopped, std::string(kAdded) + "101"}));
    EXPECT_EQ(form.messages, Lines{stopped});
    EXPECT_EQ(form.events_processed, 1);
    EXPECT_EQ(form.button_history, (Lines{"导入中…… (disabled)", "导入NUVOKCMS MYSQL"}));
    EXPECT_TRUE(log_box_refreshed());
}

constexpr const char* kTimedOut = "mysql服务器2秒没有响应，已断开连接（读写超时）。";

TEST_F(PrivateTargetTest, AServerFrozenMidRunTimesOutAndStopsTheRun) {
    const ShortTimeout timeout(2);
    add_bodies(*this, {1, 1, 1});
    // Resumed whatever happens, so that the database can be dropped.
    const std::unique_ptr<PrivateServer, void (*)(PrivateServer*)> resume(
        &server, [](PrivateServer* s) { s->resume(); });
    // After the first row, and certain: the next row finds the server silent.
    bool frozen = false;
    form.on_process_events = [&] {
        if (form.events_processed == 1) frozen = server.freeze();
    };
    import_content(form);
    ASSERT_TRUE(frozen);
    const std::string stopped =
        "与NUVOKCMS MYSQL的连接断开了，重新连接一次仍然失败，已停止写入。成功1条，失败0条；"
        "没有写入的第一条是原内容ID为：102，从这一条起共2条没有写入，请检查mysql后从这一条起重新导入。";
    EXPECT_EQ(log_lines(form), (Lines{stopped, kTimedOut, std::string(kAdded) + "101"}));
    EXPECT_EQ(form.messages, Lines{stopped});
    EXPECT_EQ(form.buttons["按钮17"].caption, "导入NUVOKCMS MYSQL");
    EXPECT_TRUE(form.buttons["按钮17"].enabled);
}

// A table locked by another session keeps the server silent on the query.
TEST_F(TargetDbTest, AListingOnASilentServerFailsAsUsualAndNamesTheTimeout) {
    const ShortTimeout timeout(2);
    form.texts["编辑框2"] = "12";
    db.run("LOCK TABLES zq_content WRITE");
    query_url_articles(form);
    db.run("UNLOCK TABLES");
    EXPECT_EQ(log_lines(form),
              (Lines{kTimedOut, "查询数据条数失败，请检查数据库链接信息或分类ID填写是否正确。"}));
    EXPECT_EQ(form.messages, Lines{"查询数据条数失败，请检查数据库链接信息或分类ID填写是否正确。"});
    EXPECT_TRUE(log_box_refreshed());
}

}  // namespace
}  // namespace dede::testing

namespace dede::testing {
namespace {

// The target boxes' logins: a wrong password, a closed port and a database
// that does not exist each give their own reason, below the message.
TEST(TargetLoginTest, EachRefusedLoginGivesItsOwnReason) {
    NuvokDatabase db;
    const struct {
        const char* box;
        std::string text;
        std::string reason;
    } cases[] = {
        {"编辑框21", "wrong password", "用户名或密码错误（MySQL错误 1045："},
        {"编辑框24", unused_port(), "无法连接到服务器（地址或端口错误，或服务器没有运行）（MySQL错误 2002："},
        {"编辑框22", "no_such_database", "数据库不存在（MySQL错误 1049："},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        MemoryForm form = make_target_form(db);
        form.texts[c.box] = c.text;
        mysql_target::reset_category_table(form);
        ASSERT_EQ(form.messages.size(), 1u);
        EXPECT_EQ(
            form.messages[0].rfind("mysql链接失败。请检查mysql连接信息填写是否正确。\n原因：" + c.reason, 0),
            0u)
            << form.messages[0];
        ASSERT_EQ(log_lines(form).size(), 2u);
        EXPECT_EQ(log_lines(form)[0].rfind("mysql链接失败的原因：" + c.reason, 0), 0u) << log_lines(form)[0];
    }
}

}  // namespace
}  // namespace dede::testing
