#pragma once
// Real SQLite files for the target tests: a temporary folder per test, target
// files made from the NuvokCMS fixture, a second connection to read back with
// or to hold the file, and a MemoryForm set up like the window.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "source/staging_layouts.h"
#include "sqlite_target/schema_scripts.h"
#include "support/memory_form.h"

namespace dede::testing {

class TempFolder {
public:
    TempFolder() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("sqlite-target-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const {
        return (path_ / std::filesystem::u8path(name)).string();
    }

private:
    std::filesystem::path path_;
};

// A second connection to a file, as another program would hold it.
class Connection {
public:
    explicit Connection(const std::string& path, bool create = false) {
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path;
    }
    ~Connection() { sqlite3_close_v2(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error ? error : "");
            sqlite3_free(error);
        }
    }

    // Every row of a SELECT, each column as text ("NULL" for NULL).
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        std::vector<std::vector<std::string>> result;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return result;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            auto& row = result.emplace_back();
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                row.emplace_back(text ? std::string(text, sqlite3_column_bytes(statement, c)) : "NULL");
            }
        }
        sqlite3_finalize(statement);
        return result;
    }

    std::string value(const std::string& sql) {
        auto result = rows(sql);
        return result.empty() || result[0].empty() ? "<no row>" : result[0][0];
    }

private:
    sqlite3* db_ = nullptr;
};

inline std::string fixture_text(const std::string& relative) {
    const char* root = std::getenv("DEDE_FIXTURES");
    std::ifstream in(std::string(root ? root : "tests/fixtures") + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A NuvokCMS file with the tables the migrators write, empty.
inline std::string make_target_file(const TempFolder& folder, const std::string& name = "nuvokcms.db") {
    const std::string path = folder.file(name);
    Connection db(path, true);
    db.exec(std::string(sqlite_target::category_reset_script()));
    db.exec(std::string(sqlite_target::content_reset_script()));
    db.exec(std::string(sqlite_target::written_tables_script()));
    return path;
}

// The window's controls with their defaults, the four lists and the file box.
inline void prepare_form(MemoryForm& form, const std::string& path) {
    form.add_list(std::string(kContentList), content_list_columns());
    form.add_list(std::string(kCategoryList), category_list_columns());
    form.add_list(std::string(kLinkList), link_list_columns());
    form.add_list(std::string(kTagList), tag_list_columns());
    form.texts["编辑框7"] = path;
    form.texts["编辑框16"] = "cn";
    form.texts["编辑框1"] = "年/月日/id";
    form.checks["选择框2"] = true;
    form.checks["选择框4"] = true;
}

inline void add_row(StagingList& list, const std::vector<std::pair<std::size_t, std::string>>& cells) {
    const std::size_t row = list.add_row();
    for (const auto& [column, text] : cells) list.set_cell(row, column, text);
}

// The log's lines, newest first, without their time stamps.
inline std::vector<std::string> log_lines(MemoryForm& form) {
    std::vector<std::string> lines;
    std::string_view text = form.log().text();
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        std::string_view line = text.substr(0, end);
        const std::size_t stamp = line.find("执行时间：");
        lines.emplace_back(line.substr(0, stamp == std::string_view::npos ? line.size() : stamp + 15));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 2);
    }
    return lines;
}

}  // namespace dede::testing
