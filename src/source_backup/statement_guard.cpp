/*
 * Decides whether one statement of a dump may run: it lets through a few known forms and refuses
 * the rest with a reason. A statement is first cut into tokens up to its rows; its first words
 * then choose a branch, which walks a cursor over the tokens and leaves rows, table definitions
 * and SET to checks of their own. The guard remembers the database the dump named and whether a
 * table statement has passed, so one guard must see the statements in the dump's order. Its token
 * vector is reused, so each reading replaces the last one's tokens.
 */
#include "source_backup/statement_guard.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace dede::backup_source {

namespace {

// The engines of a table that stays on this server's own disk.
constexpr std::array<std::string_view, 5> kEngines = {"MyISAM", "InnoDB", "Aria", "MEMORY", "HEAP"};

// The session variables that mysqldump and phpMyAdmin set around the rows.
constexpr std::array<std::string_view, 12> kSessionVariables = {"character_set_client",
                                                                "character_set_results",
                                                                "character_set_connection",
                                                                "collation_connection",
                                                                "time_zone",
                                                                "unique_checks",
                                                                "foreign_key_checks",
                                                                "sql_mode",
                                                                "sql_notes",
                                                                "autocommit",
                                                                "sql_quote_show_create",
                                                                "check_constraint_checks"};

// The words a table's definition may put before "(": types, keys, and the
// few functions of a column's default or a JSON column's check.
constexpr std::array<std::string_view, 44> kDefinitionCalls = {"tinyint",
                                                               "smallint",
                                                               "mediumint",
                                                               "int",
                                                               "integer",
                                                               "bigint",
                                                               "decimal",
                                                               "dec",
                                                               "numeric",
                                                               "fixed",
                                                               "float",
                                                               "double",
                                                               "real",
                                                               "bit",
                                                               "char",
                                                               "character",
                                                               "varchar",
                                                               "nchar",
                                                               "nvarchar",
                                                               "binary",
                                                               "varbinary",
                                                               "enum",
                                                               "set",
                                                               "year",
                                                               "time",
                                                               "datetime",
                                                               "timestamp",
                                                               "text",
                                                               "blob",
                                                               "key",
                                                               "index",
                                                               "unique",
                                                               "fulltext",
                                                               "spatial",
                                                               "check",
                                                               "primary",
                                                               "foreign",
                                                               "references",
                                                               "current_timestamp",
                                                               "now",
                                                               "localtimestamp",
                                                               "localtime",
                                                               "json_valid",
                                                               "values"};

// Words that make a definition do more than define a table on this disk.
constexpr std::array<std::string_view, 10> kDefinitionRefused = {
    "SELECT",   "CONNECTION", "DIRECTORY", "DISCARD",    "IMPORT",
    "EXCHANGE", "RENAME",     "UNION",     "TABLESPACE", "LIKE"};

// What ALTER TABLE may do: the keys and columns mysqldump and phpMyAdmin write.
constexpr std::array<std::string_view, 8> kAlterActions = {"ADD",    "MODIFY",         "CHANGE", "DISABLE",
                                                           "ENABLE", "AUTO_INCREMENT", "DROP",   "ALTER"};

// Databases a dump may never name as its own.
constexpr std::array<std::string_view, 4> kSystemDatabases = {"mysql", "information_schema",
                                                              "performance_schema", "sys"};

template <std::size_t N>
bool one_of(std::string_view word, const std::array<std::string_view, N>& words) {
    return std::any_of(words.begin(), words.end(), [word](std::string_view w) { return same_word(word, w); });
}

constexpr const char* kNotLoading = "不是载入数据表的语句";

// Walks the tokens of one statement and holds references to them and to the database's name, so
// both must outlive it. The take_ methods move on only when they match, which lets a branch try
// one form after another.
class Cursor {
public:
    Cursor(const std::vector<Token>& tokens, const std::string& database)
        : tokens_(tokens), database_(database) {
        // Closing semicolons are cut off, so done() means the end of the statement. One in the
        // middle stays a token, and a branch that asks for done() refuses what follows it.
        end_ = tokens_.size();
        while (end_ > 0 && tokens_[end_ - 1].kind == TokenKind::mark && tokens_[end_ - 1].text == ";") --end_;
    }

    bool done() const { return at_ >= end_; }
    std::size_t at() const { return at_; }
    std::size_t end() const { return end_; }
    // Null past the end, so word_is and mark_is are just false there and callers need no bounds
    // test of their own.
    const Token* peek(std::size_t ahead = 0) const {
        return at_ + ahead < end_ ? &tokens_[at_ + ahead] : nullptr;
    }
    bool word_is(std::string_view name, std::size_t ahead = 0) const {
        const Token* token = peek(ahead);
        return token && token->kind == TokenKind::word && same_word(token->text, name);
    }
    bool mark_is(char mark, std::size_t ahead = 0) const {
        const Token* token = peek(ahead);
        // A mark token is one byte long, so text[0] exists.
        return token && token->kind == TokenKind::mark && token->text[0] == mark;
    }
    bool take_word(std::string_view name) {
        if (!word_is(name)) return false;
        ++at_;
        return true;
    }
    bool take_mark(char mark) {
        if (!mark_is(mark)) return false;
        ++at_;
        return true;
    }
    void skip() { ++at_; }

    // A table's name, `db`.`name` only for the database being loaded; empty,
    // with `why` set, for anything else.
    std::string table_name(std::string& why) {
        std::optional<std::string> first = name();
        if (!first) {
            why = kNotLoading;
            return {};
        }
        // With no dot the name stands alone and needs no database check.
        if (!take_mark('.')) return *first;
        std::optional<std::string> second = name();
        // Compared byte for byte, unlike keywords. With shop being loaded, shop.a gives a, while
        // Shop.a and other.a are refused with the foreign name in the reason.
        if (*first != database_) {
            why = "涉及其他数据库 " + *first;
            return {};
        }
        if (!second) why = kNotLoading;
        return second.value_or("");
    }

private:
    std::optional<std::string> name() {
        const Token* token = peek();
        if (!token || (token->kind != TokenKind::word && token->kind != TokenKind::quoted_name))
            return std::nullopt;
        ++at_;
        return std::string(token->text);
    }

    const std::vector<Token>& tokens_;
    const std::string& database_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
};

// The rest of a CREATE or ALTER TABLE: only this disk's engines, no other
// server or folder, no query, no function beyond a default's.
std::string check_definition(Cursor& cursor, const std::vector<Token>& tokens, const std::string& database) {
    // Goes by index from where the cursor stands, behind the table's name, and leaves the cursor
    // in place. The index is needed because some tests look at the token before or after.
    for (std::size_t i = cursor.at(); i < cursor.end(); ++i) {
        const Token& token = tokens[i];
        const Token* next = i + 1 < cursor.end() ? &tokens[i + 1] : nullptr;
        if (token.kind == TokenKind::variable) return "含有变量 " + std::string(token.text);
        // What stands before a dot must be the loaded database, so REFERENCES other.t is refused.
        // The dot of 1.5 is inside its number token and does not come here.
        if (token.kind == TokenKind::mark && token.text == "." && i > 0 && next &&
            tokens[i - 1].kind != TokenKind::number && tokens[i - 1].text != database)
            return "涉及其他数据库 " + std::string(tokens[i - 1].text);
        // Only bare words are tested as keywords or functions, so a column named `rename` in
        // backquotes passes.
        if (token.kind != TokenKind::word) continue;
        if (one_of(token.text, kDefinitionRefused)) return "不允许 " + std::string(token.text);
        if (same_word(token.text, "ENGINE") || same_word(token.text, "TYPE")) {
            std::size_t engine = i + 1;
            // The equals sign may be left out: ENGINE=InnoDB and ENGINE InnoDB reach the same
            // test.
            if (engine < cursor.end() && tokens[engine].text == "=") ++engine;
            if (engine < cursor.end() && !one_of(tokens[engine].text, kEngines))
                return "存储引擎 " + std::string(tokens[engine].text) +
                       " 不允许（只允许 MyISAM、InnoDB、Aria、MEMORY）";
        }
        // A bare word before a bracket must be on the list: varchar(30) passes, sleep(1) is
        // refused as a function.
        if (next && next->kind == TokenKind::mark && next->text == "(" &&
            !one_of(token.text, kDefinitionCalls))
            return "含有函数 " + std::string(token.text) + "()";
    }
    return {};
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
// Unlike a name in the tokens, a word here may hold a dot, so 1.5 in a row is read as one word.
bool name_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) || c == '_' || c == '$' || c == '.' || byte >= 0x80;
}

// The bytes that end a run of plain text inside a quote: [gbk][double].
using TextStops = std::array<bool, 256>;
// Built once, so that text_end can pass over plain bytes with one lookup each. Just the text's own
// kind of quote is a stop: a double quote within '...' is plain.
const std::array<std::array<TextStops, 2>, 2> kTextStops = [] {
    std::array<std::array<TextStops, 2>, 2> all{};
    for (int gbk = 0; gbk < 2; ++gbk)
        for (int double_quote = 0; double_quote < 2; ++double_quote) {
            TextStops& stops = all[gbk][double_quote];
            stops[double_quote ? '"' : '\''] = true;
            stops['\\'] = true;
            if (gbk)
                for (int byte = 0x81; byte <= 0xFE; ++byte) stops[static_cast<std::size_t>(byte)] = true;
        }
    return all;
}();

// The end of the quoted text that starts at `at`, past its closing quote.
std::size_t text_end(std::string_view text, std::size_t at, bool gbk) {
    // For 'it''s' the quote at offset 3 is followed by another, so the reading goes on at 5; the
    // quote at 6 stands alone and the result is 7.
    const char quote = text[at];
    const TextStops& stops = kTextStops[gbk][quote == '"'];
    std::size_t i = at + 1;
    while (i < text.size()) {
        while (i < text.size() && !stops[static_cast<unsigned char>(text[i])]) ++i;
        if (i == text.size()) break;
        const char c = text[i];
        if (c == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        const auto byte = static_cast<unsigned char>(c);
        // A backslash or the first byte of a GBK character takes the next byte along, so neither
        // an escaped quote nor a second byte equal to a backslash is misread. The step may pass
        // the end, which just ends the loop.
        i += c == '\\' || (gbk && byte >= 0x81 && byte <= 0xFE) ? 2 : 1;
    }
    // A text that never closes takes the rest of the statement. Begun inside a row, it swallows
    // the closing bracket, and check_rows then refuses the row as unpaired.
    return text.size();
}

// Literal rows, read byte by byte for speed (they are most of a backup):
// texts, numbers, NULL, DEFAULT, signs, and the introducers of a text
// (_binary '…', X'…'); no function, variable, comment or query.
std::string check_rows(std::string_view text, bool gbk, std::string_view& rows) {
    // `first` is the offset of the first bracket and `last` that of the latest closing one;
    // together they cut the rows out at the end.
    std::size_t first = std::string_view::npos, last = 0;
    int depth = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (blank(c)) {
            ++i;
        } else if (c == '\'' || c == '"') {
            i = text_end(text, i, gbk);
        } else if (c == '(' || c == ')') {
            depth += c == '(' ? 1 : -1;
            // Depth may be only 0 or 1, the brackets of the row itself. (1,(2)) fails at its
            // second opening bracket, and a closing bracket that comes first makes the depth -1.
            if (depth < 0 || depth > 1) return "值中有括号嵌套";
            if (first == std::string_view::npos) first = i;
            if (c == ')') last = i;
            ++i;
        } else if (c == ',' || c == '-' || c == '+') {
            ++i;
        } else if (c == ';') {
            // Blanks may follow the semicolon; anything else would be a second statement hidden
            // behind the rows.
            if (text.find_first_not_of(" \t\r\n", i + 1) != std::string_view::npos) return "分号后还有语句";
            break;
        } else if (name_byte(c)) {
            std::size_t end = i + 1;
            while (end < text.size() && name_byte(text[end])) ++end;
            const std::string_view word = text.substr(i, end - i);
            // A word that begins with a digit or a dot is taken whole as a number: 0x1F and 1e3
            // are one word each, and 1e-3 is read as 1e, a sign and 3.
            const bool number = std::isdigit(static_cast<unsigned char>(c)) || c == '.';
            std::size_t next = end;
            while (next < text.size() && blank(text[next])) ++next;
            const bool before_text = next < text.size() && (text[next] == '\'' || text[next] == '"');
            // An introducer such as _binary may have blanks before its text, but X, B and N must
            // touch it: X'1F' passes and X '1F' is refused. NOW() is refused at the word NOW,
            // before its brackets are reached.
            const bool introducer =
                before_text &&
                (word[0] == '_' ||
                 (next == end && (same_word(word, "x") || same_word(word, "b") || same_word(word, "n"))));
            if (!number && !introducer && !same_word(word, "NULL") && !same_word(word, "DEFAULT") &&
                !same_word(word, "TRUE") && !same_word(word, "FALSE"))
                return "值中有 " + std::string(word);
            i = end;
        } else {
            // The @ of a variable, the # or / that opens a comment and a backquote all end here,
            // since no literal value begins with them.
            return "值中有 " + std::string(1, c);
        }
    }
    // The order of the tests matters: once a bracket has been found, the text has a byte that is
    // not blank, so the index in the last test is valid. That test refuses rows with something
    // before their first bracket, such as a comma.
    if (depth != 0 || first == std::string_view::npos || text[text.find_first_not_of(" \t\r\n")] != '(')
        return "值中有括号不成对";
    // For " (1,'a'),(2,'b');" this gives "(1,'a'),(2,'b')", without the blank and the semicolon.
    rows = text.substr(first, last + 1 - first);
    return {};
}

// SET of session variables and user variables, to values that call nothing.
std::string check_set(Cursor& cursor) {
    if (cursor.take_word("NAMES") || cursor.take_word("CHARSET") ||
        (cursor.take_word("CHARACTER") && cursor.take_word("SET"))) {
        // Words, texts and quoted names may follow, as in SET NAMES utf8mb4 COLLATE utf8mb4_bin. A
        // comma is refused, so no further assignment can ride along behind the character set.
        while (!cursor.done()) {
            const Token* token = cursor.peek();
            if (token->kind != TokenKind::word && token->kind != TokenKind::text &&
                token->kind != TokenKind::quoted_name)
                return "SET NAMES 后有 " + std::string(token->text);
            cursor.skip();
        }
        return {};
    }
    // Each turn takes one assignment and its comma. In SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE=''
    // the first target is a user variable and needs no list, and the second is found in
    // kSessionVariables.
    while (!cursor.done()) {
        const Token* target = cursor.peek();
        if (cursor.word_is("GLOBAL") || cursor.word_is("PERSIST") || cursor.word_is("PERSIST_ONLY"))
            return "只允许会话变量（不允许 SET " + std::string(target->text) + "）";
        if (cursor.word_is("SESSION") || cursor.word_is("LOCAL")) cursor.skip();
        // Read again because the scope word may have been skipped; null when nothing follows it,
        // as in a bare SET SESSION.
        target = cursor.peek();
        if (!target) return kNotLoading;
        std::string_view name = target->text;
        if (target->kind == TokenKind::variable && name.starts_with("@@")) {
            name.remove_prefix(2);
            // @@session.sql_mode is cut down to sql_mode before the list is asked.
            // @@global.sql_mode keeps its scope, is therefore not on the list and is refused.
            for (std::string_view scope : {"session.", "local."})
                if (name.size() > scope.size() && same_word(name.substr(0, scope.size()), scope))
                    name.remove_prefix(scope.size());
        } else if (target->kind == TokenKind::variable) {
            name = {};  // a user variable: the session's own
        } else if (target->kind != TokenKind::word) {
            return kNotLoading;
        }
        if (!name.empty() && !one_of(name, kSessionVariables))
            return "不允许设置 " + std::string(target->text);
        cursor.skip();
        // The tokens hold := as two marks, so it is taken in two steps.
        if (!cursor.take_mark('=') && !(cursor.take_mark(':') && cursor.take_mark('='))) return kNotLoading;
        // A value runs to the next comma; a comma inside quotes belongs to its text token and does
        // not end it. Without brackets a value can hold neither a call nor a subquery.
        for (; !cursor.done() && !cursor.mark_is(','); cursor.skip()) {
            const Token* value = cursor.peek();
            if (value->kind == TokenKind::mark && (value->text == "(" || value->text == ")"))
                return "值中有函数或查询";
        }
        cursor.take_mark(',');
    }
    return {};
}

Verdict refused(std::string why) { return {StatementKind::refused, {}, {}, std::move(why)}; }

}  // namespace

StatementGuard::StatementGuard(std::string database, TokenOptions options)
    : database_(std::move(database)), options_(options) {
    // Set whatever the caller passed, because check relies on the tokens ending at VALUES and on
    // the rows being left as text.
    options_.stop_at_rows = true;
}

Verdict StatementGuard::check(std::string_view statement) {
    // The offset is at most the statement's size, so substr does not throw; for a statement
    // without rows the rest is empty.
    rows_text_ = statement.substr(sql_tokens(statement, options_, tokens_));
    return check_tokens();
}

Verdict StatementGuard::check_tokens() {
    Cursor cursor(tokens_, database_);
    if (cursor.done()) return {StatementKind::session, {}, {}, {}};  // nothing but comments
    std::string why;
    if (cursor.take_word("INSERT") || cursor.take_word("REPLACE")) {
        // Looked at before the loop below takes these words, since afterwards nothing would tell
        // that they were there.
        const bool plain = !cursor.word_is("IGNORE") && !cursor.word_is("LOW_PRIORITY") &&
                           !cursor.word_is("DELAYED") && !cursor.word_is("HIGH_PRIORITY");
        while (cursor.take_word("IGNORE") || cursor.take_word("LOW_PRIORITY") ||
               cursor.take_word("DELAYED") || cursor.take_word("HIGH_PRIORITY")) {
        }
        cursor.take_word("INTO");
        Verdict verdict{StatementKind::insert, cursor.table_name(why), {}, {}};
        if (verdict.table.empty()) return refused(why);
        const bool columns = cursor.take_mark('(');
        if (columns) {
            while (!cursor.done() && !cursor.mark_is(')')) {
                const Token* token = cursor.peek();
                if (token->kind != TokenKind::word && token->kind != TokenKind::quoted_name &&
                    token->text != ",")
                    return refused(kNotLoading);
                cursor.skip();
            }
            // Also refuses a column list that ran to the end of the statement without its closing
            // bracket.
            if (!cursor.take_mark(')')) return refused(kNotLoading);
        }
        // INSERT ... SELECT and INSERT ... SET are refused here, as neither has VALUES at this
        // place.
        if (!cursor.take_word("VALUES") && !cursor.take_word("VALUE")) return refused(kNotLoading);
        std::string_view rows;
        // The reader normally stops at VALUES, so nothing is left. Rows written inside a versioned
        // comment are read as tokens instead, and such a statement is refused because check_rows
        // would not see them.
        if (!cursor.done()) return refused(kNotLoading);
        why = check_rows(rows_text_, options_.gbk, rows);
        if (!why.empty()) return refused(why);
        // Rows are handed out only for a plain INSERT, where the table and the rows say
        // everything. A modifier, a column list or REPLACE changes what the statement does, so
        // `rows` stays empty although the statement is allowed.
        if (plain && !columns && same_word(tokens_.front().text, "INSERT")) verdict.rows = rows;
        // Set after the checks, so a refused statement does not end the time in which the dump may
        // name its database.
        tables_seen_ = true;
        return verdict;
    }
    if (cursor.take_word("DROP")) {
        if (!cursor.take_word("TABLE")) return refused(kNotLoading);
        if (cursor.take_word("IF") && !cursor.take_word("EXISTS")) return refused(kNotLoading);
        Verdict verdict{StatementKind::table, {}, {}, {}};
        do {
            const std::string table = cursor.table_name(why);
            if (table.empty()) return refused(why);
            // DROP TABLE a, b gives a as the verdict's table, but b goes through the same name
            // check.
            if (verdict.table.empty()) verdict.table = table;
        } while (cursor.take_mark(','));
        if (!cursor.done()) return refused(kNotLoading);
        tables_seen_ = true;
        return verdict;
    }
    // Looks ahead without moving the cursor, because CREATE may still turn out to begin a table
    // further down.
    const bool database_statement =
        (cursor.word_is("CREATE") && (cursor.word_is("DATABASE", 1) || cursor.word_is("SCHEMA", 1))) ||
        cursor.word_is("USE");
    if (database_statement) {
        if (!cursor.take_word("USE")) {
            cursor.skip();
            cursor.skip();
            if (cursor.take_word("IF") && !(cursor.take_word("NOT") && cursor.take_word("EXISTS")))
                return refused(kNotLoading);
        }
        const Token* name = cursor.peek();
        if (!name || (name->kind != TokenKind::word && name->kind != TokenKind::quoted_name))
            return refused(kNotLoading);
        // The dump's own name for its database, which may differ from the one being loaded; it is
        // held against the name the dump gave before, not against database_.
        const std::string database(name->text);
        // Only the dump's one database, named before its first table.
        if (tables_seen_ || one_of(database, kSystemDatabases) ||
            (!dump_database_.empty() && dump_database_ != database))
            return refused("涉及其他数据库 " + database);
        // CREATE DATABASE shop and then USE shop both pass, but a later USE other is refused.
        dump_database_ = database;
        return {StatementKind::database, {}, {}, {}};
    }
    if (cursor.take_word("CREATE") || cursor.take_word("ALTER")) {
        // The cursor has already passed this word, so the first token is asked which of the two it
        // was.
        const bool alter = same_word(tokens_.front().text, "ALTER");
        if (!cursor.take_word("TABLE")) return refused(kNotLoading);
        if (!alter && cursor.take_word("IF") && !(cursor.take_word("NOT") && cursor.take_word("EXISTS")))
            return refused(kNotLoading);
        Verdict verdict{StatementKind::table, cursor.table_name(why), {}, {}};
        if (verdict.table.empty()) return refused(why);
        // Tests the first action only; a later one, such as RENAME after ADD and a comma, is met
        // by the refused words in check_definition.
        if (alter && !cursor.done() && !one_of(cursor.peek()->text, kAlterActions))
            return refused(kNotLoading);
        // Refuses CREATE TABLE a LIKE b and CREATE TABLE a SELECT ..., which have no definition of
        // their own in brackets here.
        if (!alter && !cursor.mark_is('(')) return refused(kNotLoading);
        why = check_definition(cursor, tokens_, database_);
        if (!why.empty()) return refused(why);
        tables_seen_ = true;
        return verdict;
    }
    if (cursor.take_word("LOCK")) {
        if (!cursor.take_word("TABLES") && !cursor.take_word("TABLE")) return refused(kNotLoading);
        do {
            if (cursor.table_name(why).empty()) return refused(why);
            if (cursor.take_word("AS")) cursor.skip();
            cursor.take_word("LOW_PRIORITY");
            // The comma operator makes LOCAL optional: it is taken when present, and READ alone
            // counts as well.
            if (!cursor.take_word("WRITE") &&
                !(cursor.take_word("READ") && (cursor.take_word("LOCAL"), true)))
                return refused(kNotLoading);
            cursor.take_word("CONCURRENT");
        } while (cursor.take_mark(','));
        return cursor.done() ? Verdict{StatementKind::session, {}, {}, {}} : refused(kNotLoading);
    }
    const bool unlock =
        cursor.word_is("UNLOCK") && (cursor.word_is("TABLES", 1) || cursor.word_is("TABLE", 1));
    const bool transaction = (cursor.word_is("START") && cursor.word_is("TRANSACTION", 1)) ||
                             cursor.word_is("BEGIN") || cursor.word_is("COMMIT");
    if (unlock || transaction) {
        cursor.skip();
        // UNLOCK TABLES and START TRANSACTION have a second word to pass; BEGIN and COMMIT do not.
        // Anything left after an optional WORK is refused, such as WITH CONSISTENT SNAPSHOT.
        if (unlock || cursor.word_is("TRANSACTION")) cursor.skip();
        cursor.take_word("WORK");
        return cursor.done() ? Verdict{StatementKind::session, {}, {}, {}} : refused(kNotLoading);
    }
    if (cursor.take_word("SET")) {
        why = check_set(cursor);
        return why.empty() ? Verdict{StatementKind::session, {}, {}, {}} : refused(why);
    }
    // Whatever no branch above took ends here, such as GRANT, LOAD DATA, CALL or DELETE, so a new
    // kind of statement stays refused until it gets a branch.
    return refused(kNotLoading);
}

std::string StatementGuard::first_words(std::string_view statement) {
    // A copy, so that the rows are read as tokens here while check still stops at them. The
    // reading replaces the tokens of the last check.
    TokenOptions whole = options_;
    whole.stop_at_rows = false;
    sql_tokens(statement, whole, tokens_);
    // The total is tested before each token, so the result can pass 80 bytes by one cut token: at
    // 79 bytes one more is still added.
    constexpr std::size_t kTokenBytes = 40, kBytes = 80;
    std::string words;
    for (const Token& token : tokens_) {
        if (words.size() >= kBytes) {
            words += " …";
            break;
        }
        // With three-byte characters the cut at 40 falls inside the 14th. The byte at 40 is a
        // continuation byte, so one byte is dropped, and the byte at 39 begins a character, which
        // leaves 13 whole ones.
        std::string text(token.text.substr(0, kTokenBytes));
        // Not inside a UTF-8 character.
        while (text.size() < token.text.size() && !text.empty() &&
               (static_cast<unsigned char>(token.text[text.size()]) & 0xC0) == 0x80)
            text.pop_back();
        if (text.size() < token.text.size()) text += "…";
        // A run of blanks or comments between two tokens becomes one space, and tokens that
        // touched stay together.
        if (!words.empty() && token.glued == false) words += ' ';
        if (token.kind == TokenKind::quoted_name) text = "`" + text + "`";
        words += text;
    }
    return words;
}

}  // namespace dede::backup_source
