#pragma once
// The migration map, dede2nuvok_map, and everything said to it: one entry
// per row the whole-site run wrote, naming the DedeCMS row it came from, the
// NuvokCMS row it became, a fingerprint of the DedeCMS values it was built
// from, and one of the NuvokCMS row as the run left it. Resume, the rows a
// killed run sent without their entries, the verification, `--update` and the rollback read it through this
// class alone, so they agree on what "migrated" means; both writers write its entries with the statements it
// gives. No other file holds the map's SQL.
//
// The second fingerprint: the SQLite writer takes it with each entry, from
// the row just written, and the MySQL writer with the entries of rows it sends
// many to a statement; once a step has written its rows, the run records it
// for every entry still without one. The verification and the rollback
// compare it with the row as it is now to tell a row changed in NuvokCMS.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "step_kinds/step_kinds.h"
#include "target_rows/map_entry.h"
#include "target_rows/map_schema.h"
#include "target_rows/target_row.h"
#include "target_rows/target_writer.h"

namespace dede {

// The DedeCMS fingerprint of an item withdrawn in DedeCMS and hidden by the run.
inline constexpr std::string_view kWithdrawnFingerprint = "withdrawn";

// The table of the rows a run sent whose entries may not be written yet
// (MySQL, where a row and its entry are two statements outside any
// transaction): each such row is recorded before its statement goes.
inline constexpr std::string_view kSentTable = "dede2nuvok_sent";

// A NuvokCMS table that map entries name, the columns whose values say that a
// row was changed in NuvokCMS (not the id, not the columns later steps of the
// run write, tags and the detail URL's file name, not the counters the site
// itself moves, visits and likes), the column that titles a row, and the
// columns that name a row the run sent when its id is not known before it
// lands (a category by its code, a content row by code and title, a link by
// name and address).
struct MapTable {
    std::string_view table;
    std::span<const std::string_view> checked;
    std::string_view title;
    std::span<const std::string_view> keys;
    // The column the map's NuvokCMS id names: the row's id, or the item
    // whose values a row holds (one row an item).
    std::string_view key = "id";
};
std::span<const MapTable> map_tables();
// The table of a map kind of the standard steps (zq_content when unknown).
const MapTable& map_table_of(std::string_view kind);
const MapTable& map_table_named(std::string_view table);
// The column the map's NuvokCMS id names in `table`, as `alias.column`.
std::string row_key(const MapTable& table, std::string_view alias);
// The columns a map made before the tags, file names and captions were
// checked fingerprinted `table` over (map_tables.cpp, beside the tables).
std::span<const std::string_view> checked_before(const MapTable& table);
// The checked columns of `table` as `alias.column`, for a fingerprint expression.
std::vector<std::string> checked_columns(const MapTable& table, std::string_view alias);

// Creates the table of the rows sent when it is missing (a writer's tests make theirs with it too).
std::string_view sent_table_statement();

using ValueQuote = std::function<std::string(std::string_view)>;

// A row of the run on its way to the target, with its entry.
struct SentRow {
    const MapEntry& entry;
    const InsertRow& row;
};

class MigrationMap {
public:
    // `steps` say which NuvokCMS table each kind's rows live in, and the
    // order a rollback removes the kinds in.
    explicit MigrationMap(TargetWriter& target,
                          std::span<const step_kinds::StepFacts> steps = step_kinds::standard_steps())
        : target_(target), steps_(steps) {}

    // Its schema. Creates the map when it is missing (and upgrades one made
    // by an earlier version, map_schema.h); gives the number of a run that
    // starts now, one more than the last; nothing when the target failed.
    [[nodiscard]] std::optional<std::int64_t> start_run();
    // Brings a map made by an earlier version up to date (map_schema.h), and
    // makes the table of the rows sent when it is missing.
    [[nodiscard]] bool upgrade();
    struct Shape {
        bool exists = false;
        bool fingerprinted = false;  // it has the NuvokCMS fingerprints
        bool sited = false;          // its entries name their DedeCMS site
        bool current = false;        // it has every column of this version
    };
    [[nodiscard]] std::optional<Shape> shape();

    // The DedeCMS site whose entries this map reads and writes (map_sites.cpp).
    // Until one is chosen, every entry is read, whichever its site.
    static constexpr std::int64_t kEverySite = 0;
    static constexpr std::int64_t kNoSite = -1;  // a site with no entry in the map
    void use_site(std::int64_t site) { site_ = site; }
    std::int64_t site() const { return site_; }
    struct MapSite {
        std::int64_t number = 0;  // 0: entries of a map made before sites were named
        std::string name;
        std::int64_t entries = 0;  // only counted for number 0
    };
    // The sites that have entries in the map.
    [[nodiscard]] std::optional<std::vector<MapSite>> sites();
    // The number of the site named `name`; kNoSite when the map has none, or,
    // with `add`, the number of a new site of that name.
    [[nodiscard]] std::optional<std::int64_t> site_number(const std::string& name, bool add);
    // Gives the entries of no site (a map made before sites were named) to `site`.
    [[nodiscard]] bool claim_unnamed_entries(std::int64_t site);
    // Reads the site named `name` (site_profile's site_name()), as a step that
    // runs within a run or a command after it does: every entry when the map
    // names no such site (a map of an earlier version). False when the target failed.
    [[nodiscard]] bool use_site_named(const std::string& name);

    // Entries, as a writer writes them with their rows. The entry as a row of
    // the map, replacing an older entry of the same item; `inserted_id` is the
    // id the row was inserted at, unless the entry names one. With
    // `nuvok_fingerprint` (taken as the row is written) it is not taken later.
    static InsertRow entry_row(const MapEntry& entry, std::int64_t inserted_id,
                               std::optional<std::string> nuvok_fingerprint = std::nullopt);
    // The statement of an entry (as entry_row gives it) that also takes the
    // fingerprint of its row in `table` as that row stands when it runs.
    // `value` renders the entry's values, then its NuvokCMS id once more;
    // `fingerprint` is the target's expression over the given columns.
    static std::string fingerprinted_entry_statement(
        const InsertRow& entry, const MapTable& table, const ValueQuote& value,
        const std::function<std::string(std::span<const std::string>)>& fingerprint);
    // A condition on a row's id: no entry of `kind` names it.
    static std::string unmapped_condition(std::string_view kind, const ValueQuote& value);

    // Rows sent. The statement that records `rows` as sent, before the
    // statement that writes them goes; `stored` renders a value as the row's
    // statement stores it. Each statement's rows take the places from
    // `first_slot` on, so the table never holds more than one statement's worth.
    static std::string sent_statement(std::span<const SentRow> rows, const ValueQuote& value,
                                      const ValueQuote& stored, int first_slot = 0);
    // A condition on a row's id: above every row its table held when the row
    // with `entry` was sent (a row looked for after a lost answer).
    static std::string sent_above_condition(const MapEntry& entry, const ValueQuote& value);
    // Takes into the map each row sent whose entry was not written (a kill,
    // a lost answer) and that is there as it was sent: at the id it was sent
    // with, or above what its table held then with the values that name it,
    // and named by no entry. Then forgets what was sent. Gives how many rows
    // it took in; nothing when the target failed.
    [[nodiscard]] std::optional<std::int64_t> take_in_sent();

    // Lookups. An item is migrated when the map names it and its row still exists.
    struct Mapped {
        std::int64_t nuvok_id = 0;
        std::string fingerprint;
        bool changed = false;   // only from checked() and entries(): its row changed in NuvokCMS since
        bool row_there = true;  // only entries() names an entry whose row is gone
        // Only from entries(): the NuvokCMS fingerprints as written and as the row is now.
        std::string written{}, now{};
    };
    // The entries of `kind` among `dede_ids` (a list of numbers; all of the
    // kind when empty) whose row is still in `table`, by DedeCMS id.
    [[nodiscard]] std::optional<std::map<std::int64_t, Mapped>> mapped(std::string_view kind,
                                                                       std::string_view table,
                                                                       const std::string& dede_ids = {});
    // The entries of `kind` among `dede_ids` (all of the kind when empty),
    // those whose row is gone too, each with whether NuvokCMS changed or
    // removed its row since the run wrote it: what a run decides by.
    [[nodiscard]] std::optional<std::map<std::int64_t, Mapped>> entries(std::string_view kind,
                                                                        const std::string& dede_ids = {});
    // The same for content rows, with whether each row changed in NuvokCMS.
    [[nodiscard]] std::optional<std::map<std::int64_t, Mapped>> checked(std::string_view kind,
                                                                        const std::string& dede_ids);
    // Of `ids`, the content rows an item's entry names at the item's own id.
    [[nodiscard]] std::optional<std::set<std::int64_t>> items_at_own_ids(const std::string& ids);
    // Of the archives at `dede_ids`, the NuvokCMS id of each item whose row is
    // still there, by DedeCMS id (with or without kept ids).
    [[nodiscard]] std::optional<std::map<std::int64_t, std::int64_t>> items_of(const std::string& dede_ids);
    // The code of each category row the map names, by DedeCMS id.
    [[nodiscard]] std::optional<std::map<std::int64_t, std::string>> category_codes();
    // The items of DedeCMS ids in (after, last] (to the end when `last` is 0)
    // whose row holds tags, NuvokCMS id by DedeCMS id.
    [[nodiscard]] std::optional<std::map<std::int64_t, std::int64_t>> items_with_tags(std::int64_t after,
                                                                                      std::int64_t last);
    // A condition on zq_content's id: a row the map gives to an item or a page.
    std::string mapped_content_condition() const;
    // A condition on a row's id: a row the map gives to an entry of `kind`.
    std::string mapped_condition(std::string_view kind) const;
    // The values an item's entry says its run replaced (MapEntry::replaced);
    // empty when none or no entry.
    [[nodiscard]] std::optional<std::string> replaced(std::string_view kind, std::int64_t dede_id);
    // The kinds whose rows live in zq_content (the content kinds and the single pages).
    [[nodiscard]] std::optional<std::vector<std::string>> content_kinds();
    // The rows of zq_content that entries of `kind` name and `condition` (over
    // `t`) keeps, in the entries' order after the entry of DedeCMS id `after`:
    // each row's DedeCMS id, then `columns` (as `t.column`). The map's key
    // leads each batch, so a batch costs the same at the start and the end.
    [[nodiscard]] std::optional<TextRows> content_rows_of(const std::string& kind, std::string_view columns,
                                                          std::string_view condition, std::int64_t after,
                                                          std::size_t limit);

    // Fingerprints. The expression of a row of `table` named `alias`.
    std::string row_fingerprint_sql(const MapTable& table, std::string_view alias) const;
    // Gives every entry without a NuvokCMS fingerprint that of its row as it is now.
    [[nodiscard]] bool record_fingerprints();
    // Of the rows of `table` at `ids`, those the map gives to a DedeCMS row,
    // each with whether it changed in NuvokCMS since the run wrote it: the
    // run's later rewrites touch only those, and only when unchanged.
    // `run`: the run asking, whose own entries (written moments ago) are
    // taken as unchanged without reading their rows' fingerprints.
    [[nodiscard]] std::optional<std::map<std::int64_t, bool>> own_rows(std::string_view table,
                                                                       const std::vector<std::int64_t>& ids,
                                                                       std::int64_t run = 0);
    // The fingerprint of the row `t` of entry `m` as it is now; for an entry
    // of `run`, the one it was written with.
    std::string current_fingerprint_sql(const MapTable& table, std::int64_t run) const;
    // The run rewrites the rows of `table` at `ids` itself (their tags, file
    // names, links, file addresses). Before, their entries lose their
    // NuvokCMS fingerprints, which an entry without one is taken as
    // unchanged, so that a kill in between never makes the rewrite read as
    // an edit; after, the fingerprints are taken again of the rows as the
    // run left them. Only for rows NuvokCMS did not change (own_rows()).
    [[nodiscard]] bool forget_fingerprints(std::string_view table, const std::vector<std::int64_t>& ids);
    [[nodiscard]] bool take_fingerprints(std::string_view table, const std::vector<std::int64_t>& ids);
    // Marks the entries of `kind` at `dede_ids` as of items DedeCMS withdrew
    // and the run hid, so that an item published again reads as changed.
    [[nodiscard]] bool mark_withdrawn(std::string_view kind, const std::vector<std::int64_t>& dede_ids);
    // Drops the entries of the rows a fresh start removes (categories and
    // content), and removes the items' extended values with theirs; the
    // entries of the kinds in other tables (friend links, labels, fields, the
    // site's settings, members, comments, messages, slides) stay with their rows.
    [[nodiscard]] bool forget_reset_rows();

    // The rollback's reading. The runs, newest first; the kinds of a run, in
    // removal order.
    [[nodiscard]] std::optional<std::vector<std::int64_t>> runs();
    [[nodiscard]] std::optional<std::vector<std::string>> kinds_of_run(std::int64_t run);
    struct RunEntry {
        std::int64_t dede_id = 0;
        std::int64_t nuvok_id = 0;
        std::string written;  // the NuvokCMS fingerprint taken when written; empty when not taken
        std::string now;      // that of its row as it is now
        bool row_there = false;
        std::string replaced;  // MapEntry::replaced, for a kind whose step restores
    };
    // The entries of a run's kind after `after` (by DedeCMS id), `limit` at a time.
    [[nodiscard]] std::optional<std::vector<RunEntry>> run_entries(std::int64_t run, const std::string& kind,
                                                                   std::int64_t after, std::size_t limit,
                                                                   bool fingerprinted);
    [[nodiscard]] bool remove_entries(std::int64_t run, const std::string& kind, const std::string& dede_ids);
    [[nodiscard]] std::optional<std::int64_t> entry_count();
    // The entries per kind, in removal order.
    [[nodiscard]] std::optional<std::vector<std::pair<std::string, std::int64_t>>> entries_by_kind();
    // Lower first.
    int removal_rank(std::string_view kind) const;

    // The verification's reading: the kinds in the map of a step (a content
    // step: of every content kind), and their entries with their rows' titles.
    [[nodiscard]] std::optional<std::vector<std::string>> kinds_of(const step_kinds::StepFacts& step);
    struct TitledEntry {
        std::int64_t dede_id = 0;
        std::string title;  // empty when the row is gone
    };
    [[nodiscard]] std::optional<std::vector<TitledEntry>> titled_entries(const std::string& kind,
                                                                         std::int64_t after,
                                                                         std::size_t limit);
    // The entries of content rows whose stored body holds one of `parts`
    // (LIKE: in any ASCII letter case on both targets, MySQL's collation
    // being case-insensitive), after the row `after`, by NuvokCMS id.
    struct BodyEntry {
        std::string kind;
        std::int64_t dede_id = 0, nuvok_id = 0;
        std::string title, body;  // as stored
    };
    [[nodiscard]] std::optional<std::vector<BodyEntry>> bodies_holding(
        std::span<const std::string_view> parts, std::int64_t after, std::size_t limit);

private:
    // The statements that take the fingerprints over the tags, file names
    // and captions too, for a map made before they were checked.
    [[nodiscard]] std::optional<std::vector<std::string>> widened_fingerprints();
    std::string quoted(std::string_view text) const { return target_.value_text(text); }
    // " AND alias.site = N" for the chosen site; empty while every site's entries are read.
    std::string of_site(std::string_view alias = {}) const;
    const MapTable& table_of(std::string_view kind) const;
    // The rows of `table` at the ids of the records of INSERTs of many rows
    // that have their category code and that no entry names (`unnamed`), as
    // take_in_sent() reads the records of single rows.
    [[nodiscard]] std::optional<TextRows> packed_rows(const std::string& table, std::string_view code_column,
                                                      const std::string& unnamed);
    // The map's kinds whose rows live in `table`, as a condition on `kind`.
    std::string kinds_in(std::string_view table) const;
    // The kinds of the steps that are no content kinds, quoted, comma separated.
    std::string fixed_kinds(std::string_view table = {}, bool in_table = false) const;

    TargetWriter& target_;
    std::span<const step_kinds::StepFacts> steps_;
    std::int64_t site_ = kEverySite;
};

}  // namespace dede
