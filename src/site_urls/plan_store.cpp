/*
 * Keeps the redirect plan in a temporary SQLite database instead of in memory, with the first
 * entry for an old path or a claimed new path winning. The constructor creates the tables and
 * opens one transaction, the writing methods fill it through cached prepared statements, and
 * finish commits it. A failed write clears ok_, which stays cleared, so later writes report
 * failure too.
 */
#include "site_urls/plan_store.h"

#include <sqlite3.h>

#include <array>

#include "common/text.h"
#include "site_urls/url_plan.h"

namespace dede::site_urls {

namespace {

// Without rowids: each table is its key's b-tree, read in the key's (byte) order.
constexpr std::string_view kSchema =
    "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -8192;"
    "PRAGMA temp_store = FILE;"
    "CREATE TABLE address (old TEXT PRIMARY KEY, new TEXT NOT NULL, kind INT NOT NULL, id INT NOT NULL, "
    "same INT NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE new_raw (path TEXT PRIMARY KEY) WITHOUT ROWID;"
    "CREATE TABLE owner (path TEXT PRIMARY KEY, id INT NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE page (category INT, id INT, path TEXT NOT NULL, PRIMARY KEY (category, id)) WITHOUT ROWID;"
    "BEGIN";

// Each name is the index of its SQL text in kStatements, so both lists must keep the same order,
// with kCount last as the size.
enum Statement { kAdd, kFind, kEach, kAddNew, kLeadsTo, kClaim, kOwner, kSetPage, kPage, kCount };
constexpr std::array<std::string_view, kCount> kStatements{
    "INSERT OR IGNORE INTO address (old, new, kind, id, same) VALUES (?1, ?2, ?3, ?4, ?5)",
    "SELECT old, new, kind, id FROM address WHERE old = ?1",
    "SELECT old, new, kind, id FROM address WHERE same = ?1 ORDER BY old",
    "INSERT OR IGNORE INTO new_raw (path) VALUES (?1)",
    "SELECT 1 FROM new_raw WHERE path = ?1",
    "INSERT OR IGNORE INTO owner (path, id) VALUES (?1, ?2)",
    "SELECT id FROM owner WHERE path = ?1",
    "INSERT OR REPLACE INTO page (category, id, path) VALUES (?1, ?2, ?3)",
    "SELECT path FROM page WHERE category = ?1 AND id = ?2"};

void bind_text(sqlite3_stmt* statement, int at, std::string_view text) {
    // SQLITE_STATIC means SQLite keeps the pointer without copying, so the text must stay alive
    // and unchanged until the statement has been stepped.
    sqlite3_bind_text64(statement, at, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string column_text(sqlite3_stmt* statement, int column) {
    // The text is fetched before its byte count, so the count belongs to the UTF-8 form. A NULL
    // column becomes an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

// Relies on the column order old, new, kind, id, which kFind and kEach share.
Redirect redirect_at(sqlite3_stmt* statement) {
    return {column_text(statement, 0), column_text(statement, 1),
            static_cast<UrlKind>(sqlite3_column_int(statement, 2)), sqlite3_column_int64(statement, 3)};
}

// Resets the statement when it goes out of scope, whatever the way out.
struct Reset {
    // Must not be null; the methods test their statement before they make a Reset.
    sqlite3_stmt* statement;
    ~Reset() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

}  // namespace

PlanStore::PlanStore() {
    // An empty name: a private database in a temporary file that SQLite removes on close.
    if (sqlite3_open_v2("", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) return;
    // The schema text ends in BEGIN, so the inserts that follow share one transaction rather than
    // each committing alone.
    ok_ = sqlite3_exec(db_, std::string(kSchema).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    writing_ = ok_;
}

PlanStore::~PlanStore() {
    // Statements go before the connection they belong to; finalizing one that was never prepared
    // does nothing.
    for (sqlite3_stmt* statement : statements_) sqlite3_finalize(statement);
    sqlite3_close_v2(db_);
}

sqlite3_stmt* PlanStore::statement(int which) const {
    // Prepared at first use and kept for later calls. Once the store has failed nothing new is
    // prepared, so callers must expect null.
    if (!statements_[which] && ok_)
        sqlite3_prepare_v2(db_, kStatements[which].data(), static_cast<int>(kStatements[which].size()),
                           &statements_[which], nullptr);
    return statements_[which];
}

// For statements that return no rows: anything but SQLITE_DONE counts as failure. It returns the
// store's state, so it stays false after an earlier failure even if this step succeeds.
bool PlanStore::run(sqlite3_stmt* statement) {
    if (!statement || sqlite3_step(statement) != SQLITE_DONE) ok_ = false;
    return ok_;
}

// Returns the redirect already stored for the same old path, or nothing when this one went in or
// the write failed. If "/a" leads to "/x", adding "/a" to "/y" returns the first redirect and "/y"
// is not recorded as a new path.
std::optional<Redirect> PlanStore::add(const Redirect& redirect, bool same) {
    sqlite3_stmt* add = statement(kAdd);
    if (!add) return std::nullopt;
    {
        Reset reset{add};
        bind_text(add, 1, redirect.old_path);
        bind_text(add, 2, redirect.new_path);
        sqlite3_bind_int(add, 3, static_cast<int>(redirect.kind));
        sqlite3_bind_int64(add, 4, redirect.id);
        sqlite3_bind_int(add, 5, same ? 1 : 0);
        if (!run(add)) return std::nullopt;
    }
    // Zero changes means the insert was ignored as a duplicate. This has to be read before another
    // insert overwrites the count.
    if (sqlite3_changes(db_) == 0) return find(redirect.old_path);
    sqlite3_stmt* add_new = statement(kAddNew);
    if (!add_new) return std::nullopt;
    Reset reset{add_new};
    // Stored decoded because leads_to is asked with raw paths: "/a%20b" is kept as "/a b".
    const std::string raw = percent_decode(redirect.new_path);
    bind_text(add_new, 1, raw);
    run(add_new);
    return std::nullopt;
}

std::optional<Redirect> PlanStore::find(const std::string& old_path) const {
    sqlite3_stmt* find = statement(kFind);
    if (!find) return std::nullopt;
    Reset reset{find};
    bind_text(find, 1, old_path);
    if (sqlite3_step(find) != SQLITE_ROW) return std::nullopt;
    return redirect_at(find);
}

// Visits in byte order of the old path, one row at a time. The callback must not call each again,
// since both calls would step the same cached statement.
void PlanStore::each(bool same, const std::function<void(const Redirect&)>& visit) const {
    sqlite3_stmt* each = statement(kEach);
    if (!each) return;
    Reset reset{each};
    sqlite3_bind_int(each, 1, same ? 1 : 0);
    while (sqlite3_step(each) == SQLITE_ROW) visit(redirect_at(each));
}

bool PlanStore::leads_to(const std::string& raw_new_path) const {
    sqlite3_stmt* leads = statement(kLeadsTo);
    if (!leads) return false;
    Reset reset{leads};
    bind_text(leads, 1, raw_new_path);
    return sqlite3_step(leads) == SQLITE_ROW;
}

// Nothing means the path is now this id's, or the store failed; otherwise the earlier owner comes
// back. After claim("/x", 7), claim("/x", 9) returns 7, and so does a repeated claim by 7 itself.
std::optional<std::int64_t> PlanStore::claim(const std::string& new_path, std::int64_t id) {
    sqlite3_stmt* claim = statement(kClaim);
    if (!claim) return std::nullopt;
    {
        Reset reset{claim};
        bind_text(claim, 1, new_path);
        sqlite3_bind_int64(claim, 2, id);
        if (!run(claim)) return std::nullopt;
    }
    if (sqlite3_changes(db_) > 0) return std::nullopt;
    sqlite3_stmt* owner = statement(kOwner);
    if (!owner) return std::nullopt;
    Reset reset{owner};
    bind_text(owner, 1, new_path);
    if (sqlite3_step(owner) != SQLITE_ROW) return std::nullopt;
    return sqlite3_column_int64(owner, 0);
}

// A later page replaces the earlier one. The category flag is part of the key, so a category and
// another entry with the same id keep separate pages.
void PlanStore::set_page(bool category, std::int64_t id, const std::string& page) {
    sqlite3_stmt* set = statement(kSetPage);
    if (!set) return;
    Reset reset{set};
    sqlite3_bind_int(set, 1, category ? 1 : 0);
    sqlite3_bind_int64(set, 2, id);
    bind_text(set, 3, page);
    run(set);
}

std::optional<std::string> PlanStore::page(bool category, std::int64_t id) const {
    sqlite3_stmt* page = statement(kPage);
    if (!page) return std::nullopt;
    Reset reset{page};
    sqlite3_bind_int(page, 1, category ? 1 : 0);
    sqlite3_bind_int64(page, 2, id);
    if (sqlite3_step(page) != SQLITE_ROW) return std::nullopt;
    return column_text(page, 0);
}

void PlanStore::finish() {
    if (!writing_) return;
    // Cleared before the commit, so a second call does nothing, even when the commit failed.
    writing_ = false;
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) ok_ = false;
}

}  // namespace dede::site_urls
