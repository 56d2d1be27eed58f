#pragma once
// Base of the tests that write into a NuvokCMS MySQL database of their own.

#include <gtest/gtest.h>

#include "common/staging_list.h"
#include "common/text.h"
#include "mysql_target/mysql_operations.h"
#include "mysql_target/nuvok_database.h"
#include "source/staging_layouts.h"
#include "support/private_server.h"

namespace dede::testing {

struct TargetDbTest : ::testing::Test {
    // `port` picks a server of the test's own.
    explicit TargetDbTest(std::string port = test_env("DEDE_TEST_MYSQL_PORT"))
        : db(std::move(port)), form(make_target_form(db)) {
        mysql_target::reset_category_table(form);
        mysql_target::reset_content_table(form);
        form = make_target_form(db);
    }

    // Appends a staging row; cells beyond the given ones stay empty.
    void add_row(std::string_view list_name, const std::vector<std::string>& cells) {
        StagingList& list = form.staging_list(list_name);
        const std::size_t row = list.add_row();
        for (std::size_t column = 0; column < cells.size(); ++column)
            list.set_cell(row, column, cells[column]);
    }
    // A content row: category, title, body, item id, clicks (the title and body
    // quote-doubled as the queries leave them).
    void add_content(const std::string& category, const std::string& title, const std::string& body,
                     const std::string& id, const std::string& clicks = "0") {
        StagingList& list = form.staging_list(kContentList);
        const std::size_t row = list.add_row();
        list.set_cell(row, content_col::kCategoryId, category);
        list.set_cell(row, content_col::kTitle, double_single_quotes(title));
        list.set_cell(row, content_col::kBody, double_single_quotes(body));
        list.set_cell(row, content_col::kItemId, id);
        list.set_cell(row, content_col::kClicks, clicks);
        list.set_cell(row, content_col::kTime, "2021-02-03 04:05:06");
        list.set_cell(row, content_col::kUpdateTime, "2021-02-04 10:11:12");
    }

    bool log_box_refreshed() const { return form.texts.count("执行记录") > 0; }

    NuvokDatabase db;
    MemoryForm form;
};

// The server is a base of its own, so that it starts before the database
// is made and stops after it is dropped.
struct WithPrivateServer {
    PrivateServer server;
};
// A target database on a server of the test's own, for tests that stop,
// freeze or reconfigure it.
struct PrivateTargetTest : WithPrivateServer, TargetDbTest {
    PrivateTargetTest() : TargetDbTest(server.port()) {}
};

}  // namespace dede::testing
