// Reading what the plan needs: DedeCMS's categories, items and settings, and
// the NuvokCMS rows they became.

#include <map>

#include "common/text.h"
#include "site_profile/profile_places.h"
#include "site_urls/dede_rows.h"
#include "site_urls/site_urls.h"
#include "source/site_queries.h"
#include "source/sql_inputs.h"
#include "target_rows/migration_map.h"
#include "target_rows/stored_text.h"
#include "target_rows/target_writer.h"

namespace dede::site_urls {

namespace {

// Rows are keyed by scode, the code that category_codes yields, so the two meet in plan_site_urls.
// A scode that occurs twice keeps the row read last. An empty table gives an empty map; only a
// failed select gives nullopt.
std::optional<std::map<std::string, NuvokCategory>> nuvok_categories(TargetWriter& target) {
    const auto rows = target.select("SELECT scode, filename FROM zq_content_sort");
    if (!rows) return std::nullopt;
    std::map<std::string, NuvokCategory> categories;
    for (const auto& row : *rows) categories[row.at(0)] = {row.at(0), shown_text(row.at(1))};
    return categories;
}

}  // namespace

// The prefix goes into the SQL as it is, so a caller checks it with is_sql_name first, as
// plan_site_urls does. The number columns arrive as text and are converted here.
std::optional<std::vector<DedeCategory>> dede_categories(SourceReader& source, std::string_view prefix) {
    auto result =
        source.select("SELECT id, typedir, namerule, namerule2, isdefault, defaultname, ispart FROM " +
                      std::string(prefix) + "arctype order by id asc");
    if (!result) return std::nullopt;
    std::vector<DedeCategory> categories;
    for (bool more = result->first_row(); more; more = result->next_row())
        categories.push_back(
            {text_to_int(result->field_text("id")), std::string(result->field_text("typedir")),
             std::string(result->field_text("namerule")), std::string(result->field_text("namerule2")),
             static_cast<int>(text_to_int(result->field_text("isdefault"))),
             std::string(result->field_text("defaultname")),
             static_cast<int>(text_to_int(result->field_text("ispart")))});
    return categories;
}

// Every category gets a code, from the first source that has one: the target's migration map, then
// the profile's category_map, then its own id. With category 12 and a profile entry 12 -> 40 the
// code is "40", without the entry "12"; a map entry "57" wins over both.
std::optional<std::map<std::int64_t, std::string>> category_codes(const site_profile::SiteProfile& profile,
                                                                  const std::vector<DedeCategory>& categories,
                                                                  TargetWriter& target) {
    // A target no run wrote (the buttons migrated it) has no map, and its codes are the profile's.
    MigrationMap map(target);
    // Only the profile's own site's categories, when the map holds several.
    auto moved =
        map.use_site_named(site_profile::site_name(profile.source)) ? map.category_codes() : std::nullopt;
    // A missing map is a normal case, a lost connection is not. Without this test a dropped
    // connection would pass for a target without a map, and the profile's codes would be used in
    // place of the real ones.
    if (!moved && target.lost()) return std::nullopt;
    std::map<std::int64_t, std::string> codes;
    for (const DedeCategory& category : categories) {
        const auto code = profile.category_map.find(category.id);
        codes[category.id] = std::to_string(code == profile.category_map.end() ? category.id : code->second);
        if (moved)
            if (const auto put = moved->find(category.id); put != moved->end())
                codes[category.id] = put->second;
    }
    return codes;
}

// Both prefix and where are pasted in unescaped, so callers build them from checked names and
// numbers. A limit of 0 or less leaves the limit clause out, and the order by id lets a caller go
// on from the last id it saw.
std::string dede_items_select(std::string_view prefix, std::string_view where, std::int64_t limit) {
    return "SELECT id, typeid, senddate, filename, arcrank, ismake, money FROM " + std::string(prefix) +
           "archives WHERE " + std::string(where) + " order by id" +
           (limit > 0 ? " limit " + std::to_string(limit) : std::string());
}

// Fields are fetched by name, so the column order of dede_items_select is free, but every name
// used here has to be among its columns.
DedeItem dede_item(const ResultSet& row) {
    return {text_to_int(row.field_text("id")),
            text_to_int(row.field_text("typeid")),
            text_to_int(row.field_text("senddate")),
            std::string(row.field_text("filename")),
            static_cast<int>(text_to_int(row.field_text("arcrank"))),
            static_cast<int>(text_to_int(row.field_text("ismake"))),
            static_cast<int>(text_to_int(row.field_text("money")))};
}

// The select comes before the zone is copied, because the reader learns its zone on connecting. A
// failed select is not reported: the site comes back with its zone and without a cmspath from the
// table.
DedeSite read_dede_site(SourceReader& source, std::string_view table_prefix) {
    DedeSite site;
    auto rows = source.select("SELECT varname, value FROM " + std::string(table_prefix) +
                              "sysconfig WHERE varname = 'cfg_cmspath'");
    // The zone the reader read when it first connected, as every time of the run.
    site.zone_seconds = source.settings().zone_seconds;
    if (!rows) return site;
    for (bool more = rows->first_row(); more; more = rows->next_row())
        site.cmspath = rows->field_text("value");
    return site;
}

// Reads the categories of both sides, pairs them by code, walks the items in batches and feeds the
// pairs to a UrlPlanner. A failure returns with error set, a stop returns with neither error nor
// finished, and only the last line sets finished, so callers can tell the three apart.
UrlsReport plan_site_urls(const site_profile::SiteProfile& profile, SourceReader& source,
                          TargetWriter& target, const std::atomic<bool>& stop, std::int64_t batch_size) {
    UrlsReport report;
    // A profile without a urls section is planned with the defaults of UrlsProfile.
    const site_profile::UrlsProfile urls = profile.urls.value_or(site_profile::UrlsProfile{});
    report.new_site = urls.new_site;
    const std::string& prefix = profile.source.prefix;
    // Each DedeCMS query below pastes the prefix into its SQL, so this test stands before the
    // first of them.
    if (!is_sql_name(prefix)) {
        report.error = "表前缀只能含字母、数字和下划线";
        return report;
    }
    const auto categories = dede_categories(source, prefix);
    if (!categories) {
        report.error = "无法读取织梦分类表：" + source.error();
        return report;
    }
    const auto nuvok = nuvok_categories(target);
    if (!nuvok) {
        report.error = "无法读取NUVOKCMS分类表：" + target.error();
        return report;
    }
    UrlPlanner planner(urls, read_dede_site(source, prefix));
    // DedeCMS category id -> its category and the NuvokCMS one it became.
    std::map<std::int64_t, std::pair<const DedeCategory*, const NuvokCategory*>> migrated;
    const auto codes = category_codes(profile, *categories, target);
    if (!codes) {
        report.error = "无法读取NUVOKCMS分类表：" + target.error();
        return report;
    }
    // The pairs point into categories and nuvok, which therefore have to stay unchanged until the
    // planner is done. A category whose code has no row in the target is left out, and its items
    // are skipped with it. codes has an entry for each id, so at() finds it.
    for (const DedeCategory& category : *categories) {
        const auto found = nuvok->find(codes->at(category.id));
        if (found != nuvok->end()) migrated[category.id] = {&category, &found->second};
    }
    std::map<std::int64_t, std::int64_t> items_of;
    // Items are matched by id alone, which works only if the migration kept the DedeCMS ids.
    // Otherwise the loop does not run and the categories are planned with a count of zero.
    report.items_mapped = profile.options.keep_ids;
    // Pages by id instead of by offset: after holds the last id read and the next batch starts
    // above it. With a batch size of 2 and ids 3, 7, 9, the batches are 3 and 7, then 9, then an
    // empty one that ends the loop.
    for (std::int64_t after = 0; report.items_mapped;) {
        if (stop) return report;
        const auto rows =
            target.select("SELECT id, scode, filename FROM zq_content WHERE id > " + std::to_string(after) +
                          " order by id limit " + std::to_string(batch_size));
        if (!rows) {
            report.error = "无法读取NUVOKCMS内容表：" + target.error();
            return report;
        }
        // This has to come before back(), which needs at least one row.
        if (rows->empty()) break;
        after = text_to_int(rows->back().at(0));
        std::map<std::int64_t, NuvokItem> items;
        for (const auto& row : *rows)
            items[text_to_int(row.at(0))] = {text_to_int(row.at(0)), row.at(1), row.at(2)};
        // The range runs from the batch's smallest id to its largest, so it can also return items
        // the target lacks. With 3 and 7 in the batch, a DedeCMS item 5 comes back too and is
        // skipped below.
        auto dede = source.select(dede_items_select(
            prefix, "id between " + std::to_string(items.begin()->first) + " and " + std::to_string(after)));
        if (!dede) {
            report.error = "无法读取织梦内容表：" + source.error();
            return report;
        }
        for (bool more = dede->first_row(); more; more = dede->next_row()) {
            const DedeItem item = dede_item(*dede);
            const auto nuvok_item = items.find(item.id);
            const auto category = migrated.find(item.category);
            if (nuvok_item == items.end() || category == migrated.end()) continue;
            // The target's own row decides which category the new address is built from, as it may
            // differ from the one the DedeCMS category became. If its code is unknown, the
            // migrated category stands in.
            const auto item_category = nuvok->find(nuvok_item->second.code);
            planner.add_item(item, *category->second.first,
                             item_category == nuvok->end() ? *category->second.second : item_category->second,
                             nuvok_item->second);
            // Counts just the items present on both sides, under their DedeCMS category;
            // add_category turns the number into list pages.
            ++items_of[item.category];
        }
    }
    // Categories follow the items because their list pages need the finished counts. The order
    // also settles clashes: an old address claimed by an item and a category stays with the item,
    // which was stored first. A category without items gets 0 from the operator[].
    for (const auto& [id, pair] : migrated) planner.add_category(*pair.first, *pair.second, items_of[id]);
    report.plan = planner.finish();
    // add_item and add_category return nothing, so a failed write to the store shows up only here,
    // after finish.
    if (!report.plan.store->ok()) {
        report.error = "无法写入网址的临时数据库（磁盘已满或临时文件夹不可写）";
        return report;
    }
    report.finished = true;
    return report;
}

}  // namespace dede::site_urls
