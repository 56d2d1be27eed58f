// What a backup's statements may do: the forms DedeCMS, mysqldump and
// phpMyAdmin write pass; whatever could reach a file, another database,
// another server or the server's own settings is refused with its reason.

#include "source_backup/statement_guard.h"

#include <gtest/gtest.h>

#include <string>

namespace dede::backup_source {
namespace {

// Sends single SQL statements to StatementGuard::check and compares the Verdict it returns: the
// kind, part of the reason for a refusal and, for inserts, the table name and the text of the
// rows. A guard is built from the target database's name, a server version and a flag for GBK
// text. It remembers which database statements and tables it has seen, so the outcome of a check
// can depend on the checks before it. The long table of cases therefore builds a new guard for
// each row, while the test of the dump's own database keeps one guard and relies on the order of
// its calls.
constexpr unsigned long kServer = 101100;

TEST(StatementGuardTest, LetsThroughWhatLoadsTheTablesAndRefusesTheRest) {
    struct Case {
        std::string statement;
        StatementKind kind;
        // Left out, this is an empty string, which find() locates at position 0 of whatever reason
        // comes back. Such a row checks the kind alone, so accepted statements need no text here.
        std::string why = {};  // part of the reason, for refused ones
    };
    // A versioned comment is judged by what it holds: the one around SET NAMES has version 40101,
    // below kServer, so it counts as a SET and gives session. The one with 999999 is above kServer
    // and is skipped, so the SET TIME_ZONE after it decides. A DROP, CREATE or ALTER of a table
    // gives table when accepted, and a statement with nothing but a comment gives session.
    const Case cases[] = {
        // DedeCMS's own backup.
        {"DROP TABLE IF EXISTS `dede_arctype`;", StatementKind::table},
        {"CREATE TABLE `dede_arctype` (\r\n  `id` smallint(5) unsigned NOT NULL auto_increment,\r\n"
         "  `typename` char(30) NOT NULL default '',\r\n  PRIMARY KEY  (`id`),\r\n  KEY `reid` "
         "(`reid`,`ispart`)\r\n"
         ") ENGINE=MyISAM DEFAULT CHARSET=utf8;",
         StatementKind::table},
        {"INSERT INTO `dede_arctype` VALUES('1','0','新闻\\'s','{cmspath}/a/news','');",
         StatementKind::insert},
        // mysqldump and phpMyAdmin around the rows.
        {"/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;", StatementKind::session},
        {"/*!40101 SET NAMES utf8mb4 */;", StatementKind::session},
        {"/*!40014 SET @OLD_UNIQUE_CHECKS=@@UNIQUE_CHECKS, UNIQUE_CHECKS=0 */;", StatementKind::session},
        {"/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;", StatementKind::session},
        {"/*M!999999\\- enable the sandbox mode */ \n/*!40103 SET TIME_ZONE='+00:00' */;",
         StatementKind::session},
        {"SET SQL_MODE = \"NO_AUTO_VALUE_ON_ZERO\";", StatementKind::session},
        {"START TRANSACTION;", StatementKind::session},
        {"COMMIT;", StatementKind::session},
        {"LOCK TABLES `dede_archives` WRITE;", StatementKind::session},
        {"UNLOCK TABLES;", StatementKind::session},
        {"/*!40000 ALTER TABLE `dede_archives` DISABLE KEYS */;", StatementKind::table},
        {"ALTER TABLE `dede_archives`\n  ADD PRIMARY KEY (`id`),\n  ADD KEY `sortrank` (`sortrank`);",
         StatementKind::table},
        {"CREATE TABLE `t` (`c` json DEFAULT NULL CHECK (json_valid(`c`)), `d` timestamp NOT NULL DEFAULT "
         "current_timestamp() ON UPDATE current_timestamp()) ENGINE=InnoDB;",
         StatementKind::table},
        {"INSERT INTO `t` VALUES (1,-2.5,NULL,_binary 'a',X'0A',0x1F,'x'),(2,3e5,'','b');",
         StatementKind::insert},
        {"INSERT INTO `dedecms`.`t` VALUES (1);", StatementKind::insert},
        {"CREATE DATABASE /*!32312 IF NOT EXISTS*/ `ceshidede` /*!40100 DEFAULT CHARACTER SET utf8mb4 */;",
         StatementKind::database},
        {"USE `ceshidede`;", StatementKind::database},
        {"-- only a comment\n;", StatementKind::session},
        // What a backup must never do.
        {"SELECT '* * * * * root sh' INTO OUTFILE '/etc/cron.d/x';", StatementKind::refused,
         "不是载入数据表的语句"},
        {"/*!50000 SELECT 1 INTO OUTFILE '/tmp/x' */;", StatementKind::refused, "不是载入数据表的语句"},
        {"UPDATE dede_addonarticle SET body = HEX(LOAD_FILE('/etc/hostname'));", StatementKind::refused},
        {"INSERT INTO `dede_addonarticle` VALUES (1, LOAD_FILE('/etc/hostname'));", StatementKind::refused,
         "值中有 LOAD_FILE"},
        {"INSERT INTO `t` SELECT * FROM mysql.user;", StatementKind::refused},
        {"INSERT INTO `t` VALUES ((SELECT 1));", StatementKind::refused},
        {"INSERT INTO `t` VALUES (@a);", StatementKind::refused},
        {"INSERT INTO `t` VALUES (1) ON DUPLICATE KEY UPDATE a = LOAD_FILE('/etc/passwd');",
         StatementKind::refused},
        {"INSERT INTO mysql.user VALUES (1);", StatementKind::refused, "涉及其他数据库 mysql"},
        {"DROP TABLE IF EXISTS `other`.`t`;", StatementKind::refused, "涉及其他数据库 other"},
        {"SET GLOBAL general_log_file = '/etc/cron.d/x';", StatementKind::refused, "只允许会话变量"},
        {"SET @@global.general_log = 1;", StatementKind::refused},
        {"SET SESSION sql_log_bin = 0;", StatementKind::refused, "不允许设置 sql_log_bin"},
        {"SET @a = LOAD_FILE('/etc/hostname');", StatementKind::refused},
        {"SET STATEMENT max_statement_time=1 FOR SELECT 1;", StatementKind::refused},
        {"CREATE USER 'x'@'%' IDENTIFIED BY 'y';", StatementKind::refused},
        {"GRANT ALL ON *.* TO 'x'@'%';", StatementKind::refused},
        {"CREATE FUNCTION f() RETURNS INT RETURN 1;", StatementKind::refused},
        {"DROP DATABASE mysql;", StatementKind::refused},
        {"CREATE DATABASE mysql;", StatementKind::refused, "涉及其他数据库 mysql"},
        {"INSTALL SONAME 'ha_federatedx';", StatementKind::refused},
        {"CREATE TABLE `t` (a int) ENGINE=FEDERATED CONNECTION='mysql://u@10.0.0.1:3306/d/t';",
         StatementKind::refused, "存储引擎 FEDERATED 不允许"},
        {"CREATE TABLE `t` (a int) CONNECTION='mysql://u@10.0.0.1:3306/d/t';", StatementKind::refused,
         "不允许 CONNECTION"},
        {"CREATE TABLE `t` (a int) ENGINE=MyISAM DATA DIRECTORY='/etc';", StatementKind::refused,
         "不允许 DIRECTORY"},
        {"CREATE TABLE `t` (a text DEFAULT (LOAD_FILE('/etc/hostname')));", StatementKind::refused},
        {"CREATE TABLE `t` SELECT LOAD_FILE('/etc/hostname');", StatementKind::refused},
        {"CREATE TABLE `t` (a int) ENGINE=CONNECT TABLE_TYPE=MYSQL;", StatementKind::refused},
        {"ALTER TABLE `t` ENGINE=FEDERATED;", StatementKind::refused},
        {"ALTER TABLE `t` RENAME TO mysql.t;", StatementKind::refused},
        {"ALTER TABLE `t` DISCARD TABLESPACE;", StatementKind::refused},
        {"LOAD DATA INFILE '/etc/passwd' INTO TABLE t;", StatementKind::refused},
        {"/*!50003 CREATE*/ /*!50017 DEFINER=`root`@`localhost`*/ /*!50003 TRIGGER `x` BEFORE INSERT ON `t` "
         "FOR EACH ROW SET NEW.a = 1 */",
         StatementKind::refused},
        {"CREATE TEMPORARY TABLE t (a int);", StatementKind::refused},
        {"CHANGE MASTER TO MASTER_HOST='10.0.0.1';", StatementKind::refused},
        {"HANDLER t OPEN;", StatementKind::refused},
        {"DO SLEEP(100);", StatementKind::refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // A shared guard would make the rows depend on each other: once a table statement has
        // passed, a USE is refused, so the accepted CREATE DATABASE and USE rows would fail after
        // the table rows above them.
        StatementGuard guard("dedecms", {kServer, false});
        const Verdict verdict = guard.check(c.statement);
        // The reason is printed with the kind, so a statement refused by mistake tells in the test
        // output which rule stopped it.
        EXPECT_EQ(verdict.kind, c.kind) << verdict.why;
        // Compares a part of the reason, so the wording around it may change without breaking the
        // row.
        EXPECT_NE(verdict.why.find(c.why), std::string::npos) << verdict.why;
    }
}

// The name in the first CREATE DATABASE becomes the one the dump may use, although the guard was
// built for dedecms. USE `site` then matches it and USE `other` does not. The calls share one
// guard, so moving a line changes what the later ones should return.
TEST(StatementGuardTest, TheDumpsOwnDatabaseComesOnceBeforeItsTables) {
    StatementGuard guard("dedecms", {kServer, false});
    EXPECT_EQ(guard.check("CREATE DATABASE `site`;").kind, StatementKind::database);
    EXPECT_EQ(guard.check("USE `site`;").kind, StatementKind::database);
    EXPECT_EQ(guard.check("USE `other`;").kind, StatementKind::refused);
    // Passes although the statement before it was refused: a refusal does not spoil the guard for
    // what follows. This check also closes the time in which the dump may name its database.
    EXPECT_EQ(guard.check("CREATE TABLE `t` (a int);").kind, StatementKind::table);
    // After the tables, even the same name is another load.
    EXPECT_EQ(guard.check("USE `site`;").kind, StatementKind::refused);
    // Two rules refuse this one, the different name and the table that came before it, so it holds
    // whichever is tested first.
    EXPECT_EQ(guard.check("CREATE DATABASE other;").kind, StatementKind::refused);
}

TEST(StatementGuardTest, APlainInsertGivesItsRowsForMerging) {
    StatementGuard guard("dedecms", {kServer, false});
    // The semicolon in 'a;b' belongs to the text and must stay in the rows, while the closing
    // semicolon and the line end after it must not get into them.
    const std::string statement = "INSERT INTO `dede_flink` VALUES('1','a;b'),('2','c');\r\n";
    const Verdict plain = guard.check(statement);
    EXPECT_EQ(plain.table, "dede_flink");
    // The rows come back exactly as written, quotes and brackets included, from behind VALUES up
    // to the closing semicolon.
    EXPECT_EQ(plain.rows, "('1','a;b'),('2','c')");
    // A column list, IGNORE or REPLACE changes what the rows mean, and the rows alone would not
    // show it. These statements are still accepted as inserts, but their empty rows tell the
    // caller to run them as they stand.
    for (const char* other : {"INSERT INTO `t` (`a`) VALUES (1);", "INSERT IGNORE INTO `t` VALUES (1);",
                              "REPLACE INTO `t` VALUES (1);"}) {
        const Verdict verdict = guard.check(other);
        EXPECT_EQ(verdict.kind, StatementKind::insert) << other;
        EXPECT_TRUE(verdict.rows.empty()) << other;
    }
}

TEST(StatementGuardTest, AVersionedCommentAboveTheServerIsAComment) {
    StatementGuard guard("dedecms", {kServer, false});
    EXPECT_EQ(guard.check("/*M!999999 SELECT 1 INTO OUTFILE '/tmp/x' */;").kind, StatementKind::session);
    EXPECT_EQ(guard.check("/*!50000 SELECT 1 INTO OUTFILE '/tmp/x' */;").kind, StatementKind::refused);
    EXPECT_EQ(guard.check("/*M!100000 GRANT ALL ON *.* TO x */;").kind, StatementKind::refused);
}

TEST(StatementGuardTest, AGbkTextEndingInABackslashByteHidesNothing) {
    // 乗 is 0x81 0x5C: read byte by byte, the quote after it would be escaped
    // and the function call would look like part of the text.
    StatementGuard gbk("dedecms", {kServer, true});
    EXPECT_EQ(gbk.check("INSERT INTO `t` VALUES ('\x81\x5C', LOAD_FILE('/etc/hostname'));").kind,
              StatementKind::refused);
    // The same two bytes in an insert without a function call pass, so the refusal above comes
    // from LOAD_FILE and not from the bytes themselves.
    EXPECT_EQ(gbk.check("INSERT INTO `t` VALUES ('\x81\x5C', 'x');").kind, StatementKind::insert);
}

TEST(StatementGuardTest, FirstWordsAreShortAndReadable) {
    StatementGuard guard("dedecms", {kServer, false});
    // The leading comment is dropped, so the text begins with the words that explain a refusal.
    EXPECT_EQ(guard.first_words("-- note\nSELECT 'x' INTO OUTFILE '/tmp/a';"),
              "SELECT 'x' INTO OUTFILE '/tmp/a';");
    // A result of 0 from find() means the shortened text starts with these words. Where the long
    // value is cut is left open, so the limit can change without touching this test.
    EXPECT_EQ(guard.first_words("INSERT INTO `t` VALUES ('" + std::string(100, 'x') + "');")
                  .find("INSERT INTO `t` VALUES ('xxxx"),
              0u);
}

}  // namespace
}  // namespace dede::backup_source
