#pragma once
// Undoing a migration (the undo itself: target_rows/map_rollback.h, beside
// the map): the rows the migration map lists are removed with their entries,
// the newest run first, and nothing else, so NuvokCMS's own content,
// categories and links stay. A row changed in NuvokCMS since the run wrote it
// is kept and listed unless forced. Tags and the detail URL's file
// name are columns of an item's row and go with it. It reads only the target:
// the DedeCMS site need not be reachable.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "site_profile/site_profile.h"
#include "step_kinds/step_kinds.h"
#include "target_rows/map_rollback.h"

namespace dede {
class ExecutionLog;
}

namespace dede::site_migration {

struct RollbackSettings {
    site_profile::SiteProfile profile;
    bool dry_run = false;  // count what would go, remove nothing
    bool force = false;    // remove rows changed in NuvokCMS too
    // The step table's facts: the NuvokCMS table of each kind, the removal order.
    std::span<const step_kinds::StepFacts> steps = step_kinds::standard_steps();
};

// What each kind lost and kept: the map's undo's rows (target_rows/map_rollback.h).
struct RollbackResult {
    bool refused = false;  // nothing was removed: the target could not be opened, or another run holds it
    std::string message;   // why refused, or why it stopped partway
    std::vector<RollbackKind> kinds;
    std::vector<KeptRow> kept;
    std::int64_t left = 0;  // entries in the map afterwards (after a dry run: as they are)

    // The map is empty afterwards.
    [[nodiscard]] bool emptied() const { return !refused && message.empty() && left == 0; }
};

[[nodiscard]] RollbackResult rollback_migration(const RollbackSettings& settings, ExecutionLog& log);

// The map's entries per kind, for the question before a rollback; nothing
// when the target could not be read (`error` says why). A target without a
// map gives none.
struct MapCount {
    std::string kind;
    std::string label;
    std::int64_t entries = 0;
};
[[nodiscard]] std::optional<std::vector<MapCount>> map_counts(const site_profile::SiteProfile& profile,
                                                              std::string& error);

// The question before a rollback, naming the map's counts per kind.
std::string rollback_question(const std::vector<MapCount>& counts);

// A few lines for the end of a rollback: what was removed per kind, what was kept and why.
std::string rollback_summary(const RollbackResult& result, bool dry_run);

}  // namespace dede::site_migration
