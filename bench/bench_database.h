#pragma once
// The DedeCMS database of the benchmarks: articles with ~2 KB bodies in one
// category, made on a MariaDB server with its sequence engine.
//
// Server: DEDE_BENCH_MYSQL_HOST/PORT/USER/PASSWORD, by default the sample
// site's server (127.0.0.1:3306, root / mzkq). A database is filled on its
// first use and reused afterwards.

#include <mysql.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace dede::bench {

inline std::string env_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

struct Server {
    std::string host = env_or("DEDE_BENCH_MYSQL_HOST", "127.0.0.1");
    std::string port = env_or("DEDE_BENCH_MYSQL_PORT", "3306");
    std::string user = env_or("DEDE_BENCH_MYSQL_USER", "root");
    std::string password = env_or("DEDE_BENCH_MYSQL_PASSWORD", "mzkq");
};

inline void run_all(MYSQL* mysql, const std::string& sql) {
    if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) throw std::runtime_error(mysql_error(mysql));
    do {
        if (MYSQL_RES* result = mysql_store_result(mysql)) mysql_free_result(result);
    } while (mysql_next_result(mysql) == 0);
    if (mysql_errno(mysql) != 0) throw std::runtime_error(mysql_error(mysql));
}

// The database of `articles` articles that the whole-site benchmarks share:
// dede_bench at 100,000 (shared with source_query_bench), else
// dede_bench_site_N (dede_bench_site_1000000 for a million).
inline std::string site_database(long articles) {
    return articles == 100000 ? "dede_bench" : "dede_bench_site_" + std::to_string(articles);
}

// Creates and fills `database` with `articles` articles of category 1,
// unless it already holds them.
inline void prepare_database(const Server& server, const std::string& database, int articles) {
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql_real_connect(mysql, server.host.c_str(), server.user.c_str(), server.password.c_str(), nullptr,
                            static_cast<unsigned>(std::stoi(server.port)), nullptr,
                            CLIENT_MULTI_STATEMENTS)) {
        throw std::runtime_error(std::string("bench server unreachable: ") + mysql_error(mysql));
    }
    const std::string count_sql = "SELECT COUNT(*) FROM " + database + ".dede_addonarticle";
    bool ready = false;
    if (mysql_real_query(mysql, count_sql.data(), count_sql.size()) == 0) {
        MYSQL_RES* result = mysql_store_result(mysql);
        MYSQL_ROW row = result ? mysql_fetch_row(result) : nullptr;
        ready = row && std::atoi(row[0]) == articles;
        if (result) mysql_free_result(result);
    }
    if (!ready) {
        std::ifstream schema(DEDE_FIXTURES "/dedecms/schema.sql");
        std::stringstream text;
        text << schema.rdbuf();
        const std::string sequence = "seq_1_to_" + std::to_string(articles);
        run_all(mysql, "SET NAMES utf8mb4; DROP DATABASE IF EXISTS " + database + "; CREATE DATABASE " +
                           database + " CHARACTER SET utf8mb4; USE " + database + "; " + text.str());
        run_all(
            mysql,
            "INSERT INTO dede_arctype (id, typename, typedir, channeltype) VALUES (1, '新闻', "
            "'{cmspath}/news', 1);"
            "INSERT INTO dede_archives (id, typeid, channel, click, title, shorttitle, litpic, pubdate, "
            "senddate, keywords, voteid, description, filename) SELECT seq, 1, 1, seq % 1000, CONCAT('第', "
            "seq, '篇 It''s news'), '短标题', '/uploads/allimg/a.jpg', 1700000000 + seq, 1700000000 + seq, "
            "'新闻,示例', 0, '摘要 description', '' FROM " +
                sequence +
                ";"
                "INSERT INTO dede_addonarticle (aid, typeid, body) SELECT seq, 1, REPEAT('<p>示例正文 It''s "
                "body text.</p>', 60) FROM " +
                sequence);
    }
    mysql_close(mysql);
}

// Gives each of the `articles` articles of `database` three tags (from a
// pool of 500) in the tag table, unless it already holds them.
inline void prepare_tags(const Server& server, const std::string& database, int articles) {
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql_real_connect(mysql, server.host.c_str(), server.user.c_str(), server.password.c_str(),
                            database.c_str(), static_cast<unsigned>(std::stoi(server.port)), nullptr,
                            CLIENT_MULTI_STATEMENTS)) {
        throw std::runtime_error(std::string("bench server unreachable: ") + mysql_error(mysql));
    }
    const std::string count_sql = "SELECT COUNT(*) FROM dede_taglist";
    bool ready = false;
    if (mysql_real_query(mysql, count_sql.data(), count_sql.size()) == 0) {
        MYSQL_RES* result = mysql_store_result(mysql);
        MYSQL_ROW row = result ? mysql_fetch_row(result) : nullptr;
        ready = row && std::atol(row[0]) == 3L * articles;
        if (result) mysql_free_result(result);
    }
    if (!ready) {
        run_all(mysql,
                "SET NAMES utf8mb4; DELETE FROM dede_taglist; INSERT INTO dede_taglist (tid, aid, arcrank, "
                "typeid, tag) SELECT (a.seq * 7 + t.seq) % 500 + 1, a.seq, 0, 1, CONCAT('标签', (a.seq * "
                "7 + t.seq) % 500 + 1) FROM seq_1_to_" +
                    std::to_string(articles) + " a, seq_1_to_3 t");
    }
    mysql_close(mysql);
}

inline long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace dede::bench
