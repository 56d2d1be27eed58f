/*
 * Gives a writer test a fresh NuvokCMS database file and an in-memory form that points at it, so
 * the test only stages rows, sets the controls it cares about, runs a writer and compares. The
 * staging helpers fill cells by column number. Expected log lines stop right after the time label,
 * where log_lines cuts the real ones. Results are read back through a separate connection, which
 * sees committed rows only.
 */
#pragma once
// What the writers' tests on real SQLite files share: a target file and a
// form set up like the window, a category and a content row of the staging
// lists, and the log lines of a row written or failed.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "sqlite_test_support.h"
#include "support/nuvok_shows.h"

namespace dede::sqlite_target {

using testing::add_row;
using testing::Connection;
using testing::log_lines;
using testing::MemoryForm;
using testing::nuvok_shows;
using testing::TempFolder;
using Lines = std::vector<std::string>;
using Rows = std::vector<std::vector<std::string>>;

inline constexpr const char* kDataFailure =
    "新增1条数数失败，请尝试phpstudy2018，关杀毒，降低mysql版本到5.5以下。原数据ID为：";

inline std::string ok_line(const std::string& id) {
    return "新增1条数据成功。原数据ID为：" + id + "执行时间：";
}
inline std::string failed_line(const std::string& id) { return kDataFailure + id + "执行时间："; }

struct WriterTest : ::testing::Test {
    // Order matters: path is made inside folder, and folder, destroyed last, deletes the file with
    // it.
    TempFolder folder;
    std::string path = testing::make_target_file(folder);
    MemoryForm form;
    WriterTest() { testing::prepare_form(form, path); }
    StagingList& list(std::string_view name) { return form.staging_list(name); }
    // A new connection per call; used as db().rows(...), it closes at the end of the statement and
    // leaves no lock behind.
    Connection db() { return Connection(path); }
};

inline void add_category(StagingList& list, const std::string& id, const std::string& name,
                         const std::string& channel, const std::string& page_kind) {
    add_row(list, {{0, id},
                   {1, "0"},
                   {2, name},
                   {3, channel},
                   {4, page_kind},
                   {5, "dir" + id},
                   {6, "SEO's"},
                   {7, "kw"},
                   {8, "desc"},
                   {9, "cover.html"},
                   {10, "list.html"},
                   {11, "show.html"},
                   {12, "12"},
                   {13, "sub"},
                   {14, "pic"}});
}

inline void add_content(StagingList& list, const std::string& category, const std::string& id,
                        const std::string& clicks = "5", const std::string& title = "标题") {
    // Columns 7 and 9 hold different times, so a test can tell which one reached create_time and
    // which one date and update_time.
    add_row(list, {{0, category},
                   {1, title},
                   {2, "正文"},
                   {3, "kw"},
                   {4, "desc"},
                   {5, "/a.jpg,/b.jpg"},
                   {6, "/thumb.jpg"},
                   {7, "2020-01-02 03:04:05"},
                   {8, id},
                   {9, "2021-06-07 08:09:10"},
                   {10, "http://dl"},
                   {11, clicks},
                   {12, "file" + id},
                   {13, "short"}});
}

}  // namespace dede::sqlite_target
