#pragma once
// Reads each statement of a backup before it may reach the server: a backup
// comes from anyone, so only what loads DedeCMS's tables into the database
// being loaded passes (DROP TABLE, CREATE TABLE, INSERT, and what mysqldump
// and phpMyAdmin write around them); everything else is refused with the
// reason in the user's words.

#include <string>
#include <string_view>
#include <vector>

#include "source_backup/sql_tokens.h"

namespace dede::backup_source {

enum class StatementKind {
    table,     // DROP, CREATE or ALTER TABLE
    insert,    // INSERT or REPLACE of literal rows
    session,   // SET of a session variable, LOCK and UNLOCK TABLES, transactions
    database,  // the dump's own CREATE DATABASE or USE: taken as the database being loaded, not sent
    refused,
};

struct Verdict {
    StatementKind kind = StatementKind::refused;
    std::string table;  // table and insert: the (first) table's name
    // A plain `INSERT INTO t VALUES (...), (...)`: its rows, from the first
    // "(" to the last ")"; empty for any other statement (merged with none).
    std::string_view rows;
    std::string why;  // refused: why, in a few words
};

class StatementGuard {
public:
    // `database`: the one being loaded, the only one a statement may name.
    StatementGuard(std::string database, TokenOptions options);

    // `options.gbk` for the statements that follow (each file has its own).
    void set_gbk(bool gbk) { options_.gbk = gbk; }
    Verdict check(std::string_view statement);

    // The statement's first words as the server reads them, short enough for
    // a message: "SELECT 'x' INTO OUTFILE '/tmp/a'".
    std::string first_words(std::string_view statement);

private:
    Verdict check_tokens();

    std::string database_;
    TokenOptions options_;
    std::vector<Token> tokens_;
    std::string_view rows_text_;  // what follows an INSERT's VALUES
    std::string dump_database_;   // named by the dump's CREATE DATABASE or USE
    bool tables_seen_ = false;
};

}  // namespace dede::backup_source
