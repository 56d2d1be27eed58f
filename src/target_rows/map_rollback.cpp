#include "target_rows/map_rollback.h"

#include <limits>

namespace dede {

namespace {

// Entries read and removed at a time.
constexpr std::size_t kRollbackBatch = 1000;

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
        return true;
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
        std::int64_t after = std::numeric_limits<std::int64_t>::min();
        while (true) {
            const auto entries = map_.run_entries(run, kind, after, kRollbackBatch, undo_.fingerprinted);
            if (!entries) return false;
            if (entries->empty()) return true;
            std::vector<std::int64_t> rows_out, entries_out;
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
                rows_out.push_back(entry.nuvok_id);
                entries_out.push_back(entry.dede_id);
            }
            if (undo_.dry_run) continue;
            // The rows before their entries: an entry left by a stop between the two
            // names a row that is gone, and the next rollback removes it.
            if (!rows_out.empty() &&
                !target_.execute("DELETE FROM " + table + " WHERE id IN (" + joined(rows_out) + ")"))
                return false;
            if (!entries_out.empty() && !map_.remove_entries(run, kind, joined(entries_out))) return false;
        }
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
