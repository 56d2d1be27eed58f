// The site's settings: DedeCMS's name, keywords, description, ICP number and
// copyright into the zq_site row of the run's language. NuvokCMS makes that
// row itself, so the step rewrites it in place and its entry keeps the values
// it replaced, which a rollback puts back; a target without the row gets one
// of its own, which a rollback removes.

#include "site_run/site_settings.h"
#include "site_run/step_tracker.h"
#include "site_run/steps/steps.h"

using namespace dede::step_kinds;

namespace dede::site_migration {

namespace {

// The DedeCMS id of the one entry: the settings are one row of the site.
constexpr std::int64_t kSiteRow = 0;
constexpr std::string_view kTable = "zq_site";
const std::string kItem = "站点设置";

// A new zq_site row: the settings and NuvokCMS's values of a new site for the rest.
constexpr std::array<std::string_view, 11> kNewRowColumns{"acode", "title",       "subtitle",    "domain",
                                                          "logo",  "keywords",    "description", "icp",
                                                          "theme", "statistical", "copyright"};

InsertRow new_row(const std::string& area, const std::vector<std::string>& values) {
    return {kTable,
            kNewRowColumns,
            {area, values[0], "", "", "", values[1], values[2], values[3], "default", "", values[4]}};
}

bool stream_settings(StepHelpers& helpers, StepTracker& tracker) {
    RunContext& c = helpers.context();
    const auto values = planned_site_settings(c.source, helpers.prefix());
    if (!values) return helpers.source_lost();
    const std::vector<std::string_view> parts(values->begin(), values->end());
    MapEntry entry = helpers.map_entry(kMapSettings, kSiteRow, fingerprint_of(parts));
    const InsertRow settings{kTable, site_setting_columns(), *values};

    const auto mapped = helpers.mapped(kMapSettings);
    if (!mapped) return helpers.target_unanswered();
    if (const auto it = mapped->find(kSiteRow); it != mapped->end()) {
        const MigrationMap::Mapped& there = it->second;
        // A rewrite keeps the values the first run replaced; a row the
        // webmaster removed comes back (when asked) as a row of the run's own.
        if (there.row_there) {
            const auto replaced = helpers.map().replaced(kMapSettings, kSiteRow);
            if (!replaced) return helpers.target_unanswered();
            entry.replaced = *replaced;
        }
        const auto row = [&]() -> std::optional<InsertRow> {
            return there.row_there ? settings : new_row(helpers.options().area_code, *values);
        };
        return helpers.mapped_item(tracker, there, std::move(entry), row, RowKind::content, "", kItem,
                                   kSiteRow);
    }

    std::string columns;
    for (std::string_view column : site_setting_columns()) columns += ", " + std::string(column);
    const auto rows = c.target.select("SELECT id" + columns + " FROM " + std::string(kTable) +
                                      " WHERE acode = " + c.target.value_text(helpers.options().area_code) +
                                      " ORDER BY id");
    if (!rows) return helpers.target_unanswered();
    if (rows->empty())
        return helpers.write(tracker, {new_row(helpers.options().area_code, *values), "", std::move(entry)},
                             RowKind::content, kItem, kSiteRow);
    const std::vector<std::string> before(rows->front().begin() + 1, rows->front().end());
    const std::int64_t id = std::stoll(rows->front().front());
    entry.replaced = packed_values(before);
    entry.nuvok_id = id;
    return helpers.write(tracker, {rewrite_row(settings, id), "", std::move(entry)}, RowKind::content, kItem,
                         kSiteRow);
}

}  // namespace

Step settings_step(StepHelpers& helpers) {
    return {.count = [] { return std::optional<std::int64_t>(1); },
            .stream = [&helpers](StepTracker& tracker) { return stream_settings(helpers, tracker); }};
}

}  // namespace dede::site_migration
