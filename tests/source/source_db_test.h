#pragma once
// Base of the tests that query a DedeCMS database of their own.

#include <gtest/gtest.h>

#include <algorithm>

#include "common/staging_list.h"
#include "source/dede_database.h"
#include "source/staging_layouts.h"
#include "support/closed_port_failure.h"

namespace dede::testing {

struct SourceDbTest : ::testing::Test {
    SourceDbTest() : form(make_source_form(db.name())) {}

    StagingList& content() { return form.staging_list(kContentList); }
    // The content row whose item id is `id`; fails the test when there is none.
    std::vector<std::string> content_row(const std::string& id) {
        for (const auto& row : content().rows()) {
            if (row[content_col::kItemId] == id) return row;
        }
        ADD_FAILURE() << "no content row with id " << id;
        return std::vector<std::string>(content().column_count());
    }
    std::vector<std::string> item_ids() {
        std::vector<std::string> ids;
        for (const auto& row : content().rows()) ids.push_back(row[content_col::kItemId]);
        return ids;
    }
    // Inside one id batch the server decides the order.
    std::vector<std::string> sorted_item_ids() {
        std::vector<std::string> ids = item_ids();
        std::sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        return ids;
    }
    bool log_box_refreshed() const { return form.texts.count("执行记录") > 0; }

    DedeDatabase db;
    MemoryForm form;
};

// The site of tricky data.
struct TrickySiteTest : SourceDbTest {
    TrickySiteTest() { db.load("tricky.sql"); }
};

inline constexpr const char* kConnectFailureLine =
    "mysql链接失败。请检查mysql连接信息填写是否正确。执行时间：";
inline constexpr const char* kConnectFailureMessage = "mysql链接失败。请检查mysql连接信息填写是否正确。";
// The test form's log clock.
inline constexpr const char* kLogTime = "2022年10月25日9时5分3秒\r\n";

}  // namespace dede::testing
