#pragma once
// Undoing a migration through its map, beside the map's class: the rows the
// map lists are removed with their entries (a row that was there before the
// run, the site's settings, gets back the values it had), the newest run first and within
// a run in the step table's removal order, and nothing else, so NuvokCMS's own
// content, categories and links stay. A row changed in NuvokCMS since the run
// wrote it is kept and listed unless forced; a category that rows staying
// still use is kept, forced or not. site_run/rollback.h opens the
// target for it and tells the result.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "step_kinds/step_kinds.h"
#include "target_rows/migration_map.h"
#include "target_rows/target_writer.h"

namespace dede {

// One kind of the map (in removal order): "articles", "category", "page", "link" ...
struct RollbackKind {
    std::string kind;
    std::string label;         // "文章" ...
    std::int64_t removed = 0;  // rows removed with their entries (a dry run: would be)
    std::int64_t gone = 0;     // entries whose row was no longer there: only the entry goes
    std::int64_t kept = 0;     // rows changed in NuvokCMS or still in use, kept with their entries
    // Its rows were there before the run: `removed` counts rows given back
    // the values the run replaced, not rows removed.
    bool restored = false;
};

// A row kept because NuvokCMS changed it, or (a category) because rows that
// stay still use it.
struct KeptRow {
    std::string kind;
    std::int64_t dede_id = 0;
    std::int64_t nuvok_id = 0;
    bool in_use = false;
};

struct MapUndo {
    bool dry_run = false;       // count what would go, remove nothing
    bool force = false;         // remove rows changed in NuvokCMS too
    bool fingerprinted = true;  // the map has the NuvokCMS fingerprints
    std::span<const step_kinds::StepFacts> steps = step_kinds::standard_steps();
};

// Undoes what the map lists, counting into `kinds` and `kept`; false when the
// target failed (what was removed so far stays removed, and the next undo
// goes on from there).
[[nodiscard]] bool undo_mapped_rows(MigrationMap& map, TargetWriter& target, const MapUndo& undo,
                                    std::vector<RollbackKind>& kinds, std::vector<KeptRow>& kept);

}  // namespace dede
