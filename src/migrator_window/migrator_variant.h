#pragma once
// What tells dede_to_sqlite's window from dede_to_mysql's: title, the caption
// of the import page, the controls of the target side and the operations
// that the window's buttons run.

#include <span>
#include <string_view>
#include <vector>

#include "migrator_window/control_spec.h"
#include "site_profile/site_profile.h"
#include "source/source_operations.h"

namespace dede {

struct MigratorVariant {
    std::string_view program;
    std::string_view title;
    // Page 2's caption.
    std::string_view import_page_caption;
    std::vector<PageControls> controls;
    // Every button named here runs its operation when clicked; a button the
    // window has but no span names stays unbound.
    std::vector<std::span<const ButtonOperation>> operations;
    // Where the page "整站迁移" writes.
    site_profile::TargetKind site_target;
};

// dede_to_sqlite (library migrator_window_sqlite).
const MigratorVariant& sqlite_migrator();
// dede_to_mysql (library migrator_window_mysql).
const MigratorVariant& mysql_migrator();

}  // namespace dede
