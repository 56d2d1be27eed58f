#pragma once
// The typical migration by hand, as the README tells it: a script for a
// migrator's scripted mode, clicking every button in order with the DedeCMS
// ids kept; and the NuvokCMS tables' columns to compare two targets by.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace dede::testing {

// The target side of each program: its buttons and how it finds its target.
struct ByHandTarget {
    std::map<std::string, std::string> buttons;
    std::string settings;  // script lines that point the window at the target
};

inline ByHandTarget sqlite_by_hand(const std::string& file) {
    return {{{"reset categories", "按钮9"},
             {"reset content", "按钮10"},
             {"create categories", "按钮12"},
             {"import", "按钮8"},
             {"single pages", "按钮28"},
             {"tags", "按钮35"},
             {"links", "按钮32"},
             {"url query", "按钮3"},
             {"url rewrite", "按钮1"}},
            "set 编辑框7 " + file + "\n"};
}

inline ByHandTarget mysql_by_hand(const std::string& host, const std::string& port, const std::string& user,
                                  const std::string& password, const std::string& database) {
    return {{{"reset categories", "按钮18"},
             {"reset content", "按钮19"},
             {"create categories", "按钮20"},
             {"import", "按钮17"},
             {"single pages", "按钮29"},
             {"tags", "按钮36"},
             {"links", "按钮33"},
             {"url query", "按钮4"},
             {"url rewrite", "按钮2"}},
            "set 编辑框19 " + host + "\nset 编辑框24 " + port + "\nset 编辑框20 " + user + "\nset 编辑框21 " +
                password + "\nset 编辑框22 " + database + "\n"};
}

// The DedeCMS login boxes.
struct ByHandSource {
    std::string host, port, user, password, database;
};

// The sample site's migration: every channel through its id button copied
// into both id boxes, the custom model of category 9, single pages, tags,
// links, and the URL rewrite of every category's items.
inline std::string migration_script(const ByHandSource& source, const ByHandTarget& target,
                                    const std::string& log_file) {
    auto button = [&](const char* step) { return target.buttons.at(step); };
    auto channel = [&](const char* ids, const char* query) {
        return std::string("click ") + ids + "\ncopy 编辑框18 编辑框14\ncopy 编辑框18 编辑框15\nclick " +
               query + "\nclick " + button("import") + "\n";
    };
    return "set 编辑框8 " + source.host + "\nset 编辑框13 " + source.port + "\nset 编辑框9 " + source.user +
           "\nset 编辑框10 " + source.password + "\nset 编辑框12 " + source.database + "\n" +
           target.settings + "click " + button("reset categories") + "\nclick " + button("reset content") +
           "\nclick 按钮11\nclick " + button("create categories") +
           "\ncheck 选择框4 off\ncheck 选择框3 on\n" + channel("按钮13", "按钮6") +
           channel("按钮14", "按钮7") + channel("按钮23", "按钮25") + channel("按钮24", "按钮26") +
           "set 编辑框27 17\nset 编辑框23 9\nset 编辑框25 dede_addoncase\nset 编辑框26 story\n"
           "set 编辑框4 gallery\nset 编辑框5 pics\nset 编辑框17 6\nset 编辑框14 9\nset 编辑框15 9\nclick "
           "按钮30\n"
           "click " +
           button("import") + "\nclick 按钮27\nclick " + button("single pages") + "\nclick 按钮34\nclick " +
           button("tags") + "\nclick 按钮31\nclick " + button("links") +
           "\nclick 按钮16\ncopy 编辑框18 编辑框2\nclick " + button("url query") + "\nclick " +
           button("url rewrite") + "\nclick 按钮22\nsave 执行记录 " + log_file + "\n";
}

inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs a program on a script in `dir`; its standard output.
inline std::string run_program(const std::string& program, const std::string& script,
                               const std::string& dir) {
    const std::string script_file = dir + "/script.txt", out_file = dir + "/out.txt";
    std::ofstream(script_file, std::ios::binary) << script;
    const int status =
        std::system((program + " --script " + script_file + " >" + out_file + " 2>&1").c_str());
    const std::string out = read_text(out_file);
    EXPECT_EQ(status, 0) << program << "\n" << out;
    return out;
}

struct NuvokTable {
    const char* name;
    const char* columns;
};
// The columns to compare two targets by; categories and links are matched by
// their order, since their row ids are the database's own.
inline constexpr NuvokTable kNuvokTables[] = {
    {"zq_content_sort",
     "acode, mcode, pcode, scode, name, listtpl, contenttpl, status, outlink, subname, ico, pic, title, "
     "keywords, "
     "description, filename, sorting, create_user, update_user, create_time, update_time, gtype, gid, gnote"},
    {"zq_content",
     "id, acode, scode, subscode, title, titlecolor, subtitle, author, source, outlink, date, ico, pics, "
     "content, "
     "tags, enclosure, keywords, description, sorting, status, istop, isrecommend, isheadline, visits, "
     "likes, "
     "oppose, create_user, update_user, create_time, update_time, gtype, gid, gnote"},
    {"zq_link", "acode, gid, name, link, logo, sorting, create_user, update_user, create_time, update_time"},
};

using Rows = std::vector<std::vector<std::string>>;

// Every row of a SELECT on a SQLite file, NULL read as "(null)".
inline Rows sqlite_rows(const std::string& file, const std::string& select) {
    Rows rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, select.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            auto& row = rows.emplace_back();
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                row.emplace_back(text ? text : "(null)");
            }
        }
    } else {
        ADD_FAILURE() << "SQLite: " << sqlite3_errmsg(db) << "\n" << select;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// A time of the run itself, which no two runs share.
inline bool is_clock_time(const std::string& value, const std::string& run_start) {
    return value.size() == 19 && value[4] == '-' && value[13] == ':' && value >= run_start;
}

}  // namespace dede::testing
