#pragma once
// The DedeCMS site of the whole-site benchmark: every kind the run moves, in
// proportion to its number of items N (articles 60 %, image sets, software
// and products), each item with three tags and a body that links to another
// item's old address and shows a picture; N/1,000 single pages, N/100
// friend links, 16 content categories under 4 channels. Made on a MariaDB
// server with its sequence engine, filled on first use and reused.

#include <string>

#include "bench_database.h"

namespace dede::bench {

inline std::string whole_site_database(long items) { return "dede_bench_whole_" + std::to_string(items); }

inline void prepare_whole_site(const Server& server, long items) {
    const std::string database = whole_site_database(items);
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql_real_connect(mysql, server.host.c_str(), server.user.c_str(), server.password.c_str(), nullptr,
                            static_cast<unsigned>(std::stoi(server.port)), nullptr, CLIENT_MULTI_STATEMENTS))
        throw std::runtime_error(std::string("bench server unreachable: ") + mysql_error(mysql));
    // The links are written last: a site is ready when they are all there.
    const long links = items / 100;
    const std::string count_sql = "SELECT COUNT(*) FROM " + database + ".dede_flink";
    bool ready = false;
    if (mysql_real_query(mysql, count_sql.data(), count_sql.size()) == 0) {
        MYSQL_RES* result = mysql_store_result(mysql);
        MYSQL_ROW row = result ? mysql_fetch_row(result) : nullptr;
        ready = row && std::atol(row[0]) == links;
        if (result) mysql_free_result(result);
    }
    if (ready) return mysql_close(mysql);
    std::ifstream schema(DEDE_FIXTURES "/dedecms/schema.sql");
    std::stringstream text;
    text << schema.rdbuf();
    const std::string n = std::to_string(items);
    const std::string items_seq = "seq_1_to_" + n;
    run_all(mysql, "SET NAMES utf8mb4; DROP DATABASE IF EXISTS " + database + "; CREATE DATABASE " +
                       database + " CHARACTER SET utf8mb4; USE " + database + "; " + text.str());
    // Channels 1 (articles), 2 (image sets), 3 (software), 6 (products): a
    // top category each (1-4) with four children (5-20); the pages from 100.
    const std::string channel = "ELT(1 + (seq % 20 >= 12) + (seq % 20 >= 15) + (seq % 20 >= 18), 1, 2, 3, 6)";
    const std::string top = "(1 + (seq % 20 >= 12) + (seq % 20 >= 15) + (seq % 20 >= 18))";
    const std::string category = "(1 + 4 * " + top + " + seq % 4)";
    // The link names another item by its dynamic address, which every item has.
    const std::string body = "CONCAT('<p><a href=\"/plus/view.php?aid=', 1 + (seq * 7) % " + n +
                             ", '\">相关</a><img src=\"/uploads/allimg/a.jpg\"></p>', REPEAT('<p>示例正文 "
                             "It''s body text.</p>', 55))";
    run_all(mysql,
            "SET NAMES utf8mb4;"
            "INSERT INTO dede_sysconfig (aid, varname, value) VALUES (1, 'cfg_cmspath', ''), (2, "
            "'cfg_cli_time', '8');"
            "INSERT INTO dede_arctype (id, reid, topid, typename, typedir, channeltype, isdefault, namerule, "
            "namerule2) SELECT seq, 0, 0, CONCAT('频道', seq), CONCAT('{cmspath}/a/t', seq), ELT(seq, 1, 2, "
            "3, 6), "
            "1, '{typedir}/{Y}{M}{D}/{aid}.html', '{typedir}/list_{tid}_{page}.html' FROM seq_1_to_4;"
            "INSERT INTO dede_arctype (id, reid, topid, typename, typedir, channeltype, isdefault, namerule, "
            "namerule2) SELECT 4 + seq, 1 + (seq - 1) DIV 4, 1 + (seq - 1) DIV 4, CONCAT('栏目', seq), "
            "CONCAT('{cmspath}/a/c', 4 + seq), ELT(1 + (seq - 1) DIV 4, 1, 2, 3, 6), 1, "
            "'{typedir}/{Y}{M}{D}/{aid}.html', '{typedir}/list_{tid}_{page}.html' FROM seq_1_to_16;"
            "INSERT INTO dede_arctype (id, typename, typedir, channeltype, ispart, content, keywords, "
            "description) SELECT 99 + seq, CONCAT('单页', seq), CONCAT('{cmspath}/p/', seq), 1, 1, " +
                body + ", '单页', '单页摘要' FROM seq_1_to_" + std::to_string(std::max(1L, items / 1000)) +
                ";"
                "INSERT INTO dede_archives (id, typeid, channel, click, title, shorttitle, writer, source, "
                "litpic, pubdate, senddate, keywords, voteid, description, filename) SELECT seq, " +
                category + ", " + channel +
                ", seq % 1000, CONCAT('第', seq, '篇 It''s news'), '短标题', '作者', '来源', "
                "'/uploads/allimg/a.jpg', 1700000000 + seq, 1700000000 + seq, '新闻,示例', 0, '摘要 "
                "description', '' FROM " +
                items_seq + ";");
    run_all(mysql,
            "INSERT INTO dede_addonarticle (aid, typeid, body) SELECT seq, " + category + ", " + body +
                " FROM " + items_seq + " WHERE seq % 20 < 12;" +
                "INSERT INTO dede_addonimages (aid, typeid, imgurls, body) SELECT seq, " + category +
                ", '{dede:img ddimg=''/uploads/allimg/b.jpg'' text=''图'' width=''600'' height=''400''} "
                "/uploads/allimg/b.jpg {/dede:img}', " +
                body + " FROM " + items_seq + " WHERE seq % 20 BETWEEN 12 AND 14;" +
                "INSERT INTO dede_addonsoft (aid, typeid, softlinks, introduce) SELECT seq, " + category +
                ", '{dede:link text=''下载''} /uploads/soft/a.zip {/dede:link}', " + body + " FROM " +
                items_seq + " WHERE seq % 20 BETWEEN 15 AND 17;" +
                "INSERT INTO dede_addonshop (aid, typeid, body, templet, userip, redirecturl) SELECT seq, " +
                category + ", " + body + ", '', '', '' FROM " + items_seq + " WHERE seq % 20 >= 18;" +
                "INSERT INTO dede_taglist (tid, aid, arcrank, typeid, tag) SELECT (a.seq * 7 + t.seq) % " +
                std::to_string(std::max(1L, items / 20)) +
                " + 1, a.seq, 0, 1 + 4 * (1 + (a.seq % 20 >= 12) + (a.seq % 20 >= 15) + (a.seq % 20 >= 18)) "
                "+ a.seq % 4, CONCAT('标签', (a.seq * 7 + t.seq) % " +
                std::to_string(std::max(1L, items / 20)) + " + 1) FROM " + items_seq + " a, seq_1_to_3 t;" +
                "INSERT INTO dede_flink (id, sortrank, url, webname, dtime) SELECT seq, seq, CONCAT('https://"
                "link', seq, '.example.com/'), CONCAT('友站', seq), 1700000000 FROM seq_1_to_" +
                std::to_string(links));
    mysql_close(mysql);
}

}  // namespace dede::bench
