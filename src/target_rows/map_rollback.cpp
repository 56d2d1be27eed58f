#include "target_rows/map_rollback.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string_view>

#include "common/text.h"

namespace dede {

namespace {

// Entries read and removed at a time.
constexpr std::size_t kRollbackBatch = 1000;

constexpr std::string_view kCategoryTable = "zq_content_sort";

std::string joined(const std::vector<std::int64_t>& ids) {
    std::string text;
    for (std::int64_t id : ids) (text.empty() ? text : text += ',') += std::to_string(id);
    return text;
}

class Undo {
public:
    Undo(MigrationMap& map, TargetWriter& target, const MapUndo& undo, std::vector<RollbackKind>& kinds,
         std::vector<KeptRow>& kept)
        : map_(map), target_(target), undo_(undo), kinds_(kinds), kept_(kept) {}

    bool run() {
        const auto runs = map_.runs();
        if (!runs) return false;
        for (const std::int64_t run : *runs) {
            const auto kinds = map_.kinds_of_run(run);
            if (!kinds) return false;
            for (const std::string& kind : *kinds)
                if (!undo_kind(run, kind)) return false;
        }
        return undo_.dry_run || drop_unused_columns();
    }

private:
    RollbackKind& counts_of(const std::string& kind) {
        for (RollbackKind& counts : kinds_)
            if (counts.kind == kind) return counts;
        return kinds_.emplace_back(RollbackKind{kind, step_kinds::map_kind_label(kind, undo_.steps)});
    }

    bool undo_kind(std::int64_t run, const std::string& kind) {
        const step_kinds::StepFacts* step = step_kinds::step_of_map_kind(kind, undo_.steps);
        const std::string table(step ? step->table : map_table_of(kind).table);
        RollbackKind& counts = counts_of(kind);
        // A row that was there before the run gets back the values it had; one the run made goes.
        const bool restores = step && step->restores;
        counts.restored = restores;
        std::int64_t after = std::numeric_limits<std::int64_t>::min();
        while (true) {
            const auto entries = map_.run_entries(run, kind, after, kRollbackBatch, undo_.fingerprinted);
            if (!entries) return false;
            if (entries->empty()) return true;
            std::vector<std::int64_t> rows_out, entries_out;
            std::vector<const MigrationMap::RunEntry*> restoring;
            for (const MigrationMap::RunEntry& entry : *entries) {
                after = entry.dede_id;
                if (!entry.row_there) {  // its row is gone already: only the entry goes
                    ++counts.gone;
                    entries_out.push_back(entry.dede_id);
                    continue;
                }
                // An entry not fingerprinted yet (a run killed before) counts as unchanged.
                if (!entry.written.empty() && entry.written != entry.now && !undo_.force) {
                    ++counts.kept;
                    kept_.push_back({kind, entry.dede_id, entry.nuvok_id});
                    continue;
                }
                ++counts.removed;
                entries_out.push_back(entry.dede_id);
                if (restores && !entry.replaced.empty()) {
                    restoring.push_back(&entry);
                } else {
                    rows_out.push_back(entry.nuvok_id);
                }
            }
            if (table == kCategoryTable &&
                !keep_categories_in_use(*entries, kind, counts, rows_out, entries_out))
                return false;
            if (undo_.dry_run) continue;
            for (const MigrationMap::RunEntry* entry : restoring)
                if (!restore(table, *entry)) return false;
            // The rows before their entries: an entry left by a stop between the two
            // names a row that is gone, and the next rollback removes it.
            if (!rows_out.empty() &&
                !target_.execute("DELETE FROM " + table + " WHERE " +
                                 std::string(map_table_named(table).key) + " IN (" + joined(rows_out) + ")"))
                return false;
            if (!entries_out.empty() && !map_.remove_entries(run, kind, joined(entries_out))) return false;
        }
    }

    // The columns of extended fields the rollback left without a field: no
    // field names them and no row staying holds a value in them. NuvokCMS
    // makes a field's column with the field, and the run made these.
    bool drop_unused_columns() {
        const auto named = target_.select("SELECT name FROM zq_extfield");
        const auto columns = target_.select(target_.column_names_statement("zq_content_ext"));
        // A target without NuvokCMS's extended fields has no column to drop.
        if (!named || !columns) return !target_.lost();
        std::set<std::string> fields;
        for (const auto& row : *named) fields.insert(ascii_lower(row.at(0)));
        for (const auto& row : *columns) {
            const std::string column = row.at(0);
            if (!column.starts_with("ext_") || fields.contains(ascii_lower(column))) continue;
            const auto used = target_.select("SELECT count(*) FROM zq_content_ext WHERE " + column +
                                             " IS NOT NULL AND " + column + " <> ''");
            if (!used) return false;
            if (!used->empty() && !used->front().empty() && used->front().front() != "0") continue;
            if (!target_.execute("ALTER TABLE zq_content_ext DROP COLUMN " + column)) return false;
        }
        return true;
    }

    // Puts back the values a run replaced in a row that was there before it;
    // false when the target failed. Values that cannot be read back (a map
    // edited by hand) leave the row as it is.
    bool restore(const std::string& table, const MigrationMap::RunEntry& entry) {
        const auto values = unpacked_values(entry.replaced);
        const MapTable& columns = map_table_named(table);
        if (!values || values->size() != columns.checked.size()) return true;
        std::string set;
        for (std::size_t k = 0; k < values->size(); ++k)
            (set.empty() ? set : set += ", ") +=
                std::string(columns.checked[k]) + " = " + target_.value_text((*values)[k]);
        return target_.execute("UPDATE " + table + " SET " + set +
                               " WHERE id = " + std::to_string(entry.nuvok_id));
    }

    // A category that rows staying in NuvokCMS still use (an item in it, or a
    // category under it that stays) is kept with its entry, so that no row is
    // left without its category; false when the target failed.
    bool keep_categories_in_use(const std::vector<MigrationMap::RunEntry>& entries, const std::string& kind,
                                RollbackKind& counts, std::vector<std::int64_t>& rows_out,
                                std::vector<std::int64_t>& entries_out) {
        while (!rows_out.empty()) {
            const std::string removing = joined(rows_out);
            const auto used = target_.select(
                "SELECT s.id FROM zq_content_sort s WHERE s.id IN (" + removing +
                ") AND (EXISTS (SELECT 1 FROM zq_content c WHERE (c.scode = s.scode OR c.subscode = "
                "s.scode)" +
                staying("zq_content", map_.mapped_content_condition()) +
                ") OR "
                "EXISTS (SELECT 1 FROM zq_content_sort k WHERE k.pcode = s.scode AND k.id NOT IN (" +
                removing + ")" + staying(kCategoryTable, map_.mapped_condition(kind)) + "))");
            if (!used) return false;
            if (used->empty()) return true;
            for (const auto& row : *used) {
                const std::int64_t id = row.empty() ? 0 : std::stoll("0" + row.front());
                const auto entry = std::ranges::find(entries, id, &MigrationMap::RunEntry::nuvok_id);
                if (entry == entries.end()) continue;
                std::erase(rows_out, id);
                std::erase(entries_out, entry->dede_id);
                --counts.removed;
                ++counts.kept;
                kept_.push_back({kind, entry->dede_id, id, true});
            }
        }
        return true;
    }

    // A dry run removes nothing: of the rows still there, those the undo
    // would remove (what the map lists of `table`, `mapped` says which, but
    // the rows it keeps) are left out of the question. Nothing to add otherwise.
    std::string staying(std::string_view table, const std::string& mapped) const {
        if (!undo_.dry_run) return {};
        std::vector<std::int64_t> kept;
        for (const KeptRow& row : kept_) {
            const step_kinds::StepFacts* step = step_kinds::step_of_map_kind(row.kind, undo_.steps);
            if ((step ? step->table : map_table_of(row.kind).table) == table) kept.push_back(row.nuvok_id);
        }
        return " AND (NOT (" + mapped + ")" + (kept.empty() ? "" : " OR id IN (" + joined(kept) + ")") + ")";
    }

    MigrationMap& map_;
    TargetWriter& target_;
    const MapUndo& undo_;
    std::vector<RollbackKind>& kinds_;
    std::vector<KeptRow>& kept_;
};

}  // namespace

bool undo_mapped_rows(MigrationMap& map, TargetWriter& target, const MapUndo& undo,
                      std::vector<RollbackKind>& kinds, std::vector<KeptRow>& kept) {
    return Undo(map, target, undo, kinds, kept).run();
}

}  // namespace dede
