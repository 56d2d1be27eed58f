// What the map keeps for the rows a run set values in without making them
// (the site's settings): the values it replaced, and the condition a
// rollback's dry run tells the rows it would remove by.

#include "target_rows/migration_map.h"

namespace dede {

namespace {
const std::string kMap(kMapTable);
}  // namespace

std::optional<std::string> MigrationMap::replaced(std::string_view kind, std::int64_t dede_id) {
    const auto rows = target_.select("SELECT COALESCE(" + std::string(kReplacedValues) + ", '') FROM " +
                                     kMap + " WHERE kind = " + quoted(kind) + of_site() +
                                     " AND dede_id = " + std::to_string(dede_id));
    if (!rows) return std::nullopt;
    return rows->empty() || rows->front().empty() ? std::string() : rows->front().front();
}

std::string MigrationMap::mapped_condition(std::string_view kind) const {
    return "id in (SELECT nuvok_id FROM " + kMap + " WHERE kind = " + quoted(kind) + of_site() + ")";
}

}  // namespace dede
