/*
 * Joins three sources by id: DedeCMS's own rows, the migration map, and the NuvokCMS rows the map
 * points to. A row enters the result when the map names it and its NuvokCMS row still exists;
 * others are passed over without an error. Categories come first, then the content kinds in
 * batches, the single pages, one tag and, when asked, the redirects. The helpers append to one
 * shared SiteRows, and a failed read ends the whole run with a message instead of a partial
 * result.
 */
#include "site_check/read_site_rows.h"

#include <map>

#include "common/text.h"
#include "site_check/page_text.h"
#include "site_run/content_batch.h"
#include "site_run/map_site.h"
#include "site_run/run_steps.h"
#include "site_urls/site_urls.h"
#include "source/staging_layouts.h"
#include "target_rows/migration_map.h"
#include "target_rows/target_row.h"
#include "target_rows/target_writer.h"

using namespace dede::site_migration;
using namespace dede::site_profile;
using namespace dede::site_urls;
using namespace dede::step_kinds;

namespace dede::site_check {

namespace {

// The NuvokCMS side of one map entry. mapped_rows keys these by DedeCMS id, which is what the
// callers have at hand.
struct MappedRow {
    std::int64_t nuvok_id = 0;
    std::string code, filename;
};

// The map's entries of `kind` among `dede_ids` ("1,2,3"; all when empty)
// whose NuvokCMS row is still there, with that row's code and file name.
std::optional<std::map<std::int64_t, MappedRow>> mapped_rows(TargetWriter& target, MigrationMap& map,
                                                             std::string_view kind,
                                                             const std::string& dede_ids) {
    const auto entries = map.mapped(kind, "zq_content", dede_ids);
    if (!entries) return std::nullopt;
    std::map<std::int64_t, MappedRow> mapped;
    // No entries is a valid answer, distinct from the nullopt of a failed read. It must leave here
    // because an empty "in ()" is no valid SQL.
    if (entries->empty()) return mapped;
    std::string ids;
    // The comma goes in before every id but the first: 7 and 9 become "7,9". The ids are numbers
    // turned to text, so nothing needs quoting.
    for (const auto& [dede_id, entry] : *entries)
        (ids.empty() ? ids : ids += ',') += std::to_string(entry.nuvok_id);
    const auto rows = target.select("SELECT id, scode, filename FROM zq_content WHERE id in (" + ids + ")");
    if (!rows) return std::nullopt;
    // The select promises no order, so rows are found by id. The pointers lead into `rows`, which
    // must stay alive and unchanged until the loop below has copied the fields out.
    std::map<std::int64_t, const std::vector<std::string>*> by_id;
    for (const auto& row : *rows) by_id[text_to_int(row.at(0))] = &row;
    for (const auto& [dede_id, entry] : *entries)
        if (const auto row = by_id.find(entry.nuvok_id); row != by_id.end())
            mapped[dede_id] = {entry.nuvok_id, row->second->at(1), row->second->at(2)};
    return mapped;
}

// A title or body as a visitor reads it: DedeCMS keeps them as HTML.
std::string shown_title(std::string_view doubled) { return text_start(undo_quote_doubling(doubled), 1000); }
// Staged rows hold apostrophes doubled, so "it''s" becomes "it's" before parsing. Otherwise the
// expected text would differ from what the page shows.
std::string shown_body(std::string_view doubled) {
    return text_start(undo_quote_doubling(doubled), kBodyStartCharacters);
}

// Returns false when the target fails to answer one of the two queries; a category that is missing
// from the map or from NuvokCMS is just left out. The result follows the order of site.all(), not
// that of the table.
bool read_categories(const SiteCategories& site, TargetWriter& target, MigrationMap& map, SiteRows& rows) {
    const auto entries = map.mapped(kMapCategory, "zq_content_sort");
    const auto stored = target.select("SELECT id, scode, filename, listtpl, contenttpl FROM zq_content_sort");
    if (!entries || !stored) return false;
    std::map<std::int64_t, const std::vector<std::string>*> by_id;
    for (const auto& row : *stored) by_id[text_to_int(row.at(0))] = &row;
    for (const SiteCategory& category : site.all()) {
        const auto entry = entries->find(category.id);
        if (entry == entries->end()) continue;
        const auto found = by_id.find(entry->second.nuvok_id);
        if (found == by_id.end()) continue;
        const auto& row = *found->second;
        rows.categories.push_back({category.id, category.parent, category.name, row.at(1), row.at(2),
                                   category.page_kind == 1, row.at(3), row.at(4)});
    }
    return true;
}

// Each content kind's archives in id batches, as the run read them, kept
// when the map names them.
bool read_items(const SiteProfile& profile, SourceReader& source, TargetWriter& target, MigrationMap& map,
                const SiteCategories& site, SiteRows& rows, const std::atomic<bool>& stop,
                std::string& error) {
    for (const ContentKind& kind : site.content_kinds()) {
        // Pages by id: each round asks for rows behind the last id seen, starting from 0, until a
        // batch comes back empty.
        for (std::int64_t after = 0;;) {
            // A stop is noticed between batches, so the batch in progress is still read to its
            // end.
            if (stop) return (error = "已停止"), false;
            const auto list = content_batch(source, profile.source.prefix, kind, after, kRunBatchSize);
            if (!list) return (error = "无法读取织梦内容表：" + source.error()), false;
            if (list->row_count() == 0) break;
            std::string ids;
            for (std::size_t row = 0; row < list->row_count(); ++row)
                (ids.empty() ? ids : ids += ',') +=
                    std::to_string(text_to_int(list->cell(row, content_col::kItemId)));
            // Moved on before the map is consulted, from the last row of the batch. A batch with
            // no mapped row at all must still advance, or the same rows would be read again
            // without end.
            after = text_to_int(list->cell(list->row_count() - 1, content_col::kItemId));
            // Passing the batch's ids keeps the lookup to these rows. The list can't be empty
            // here, which matters because an empty list means every entry of the kind.
            const auto mapped = mapped_rows(target, map, kind.name, ids);
            if (!mapped) return (error = "无法读取NUVOKCMS数据库：" + target.error()), false;
            for (std::size_t row = 0; row < list->row_count(); ++row) {
                const std::int64_t id = text_to_int(list->cell(row, content_col::kItemId));
                const auto it = mapped->find(id);
                if (it == mapped->end()) continue;
                rows.items.push_back({kind.name, id, it->second.nuvok_id, it->second.code,
                                      it->second.filename, shown_title(list->cell(row, content_col::kTitle)),
                                      shown_body(list->cell(row, content_col::kBody))});
            }
        }
    }
    return true;
}

// Single pages are read from the category table in one query, not in batches, and go into the same
// item list under the kind kMapPage. The empty id list asks mapped_rows for all entries of that
// kind.
bool read_single_pages(const SiteProfile& profile, SourceReader& source, TargetWriter& target,
                       MigrationMap& map, SiteRows& rows, std::string& error) {
    auto pages = source.select("SELECT id, typename, content FROM " + profile.source.prefix +
                               "arctype WHERE ispart = 1 ORDER BY id");
    if (!pages) return (error = "无法读取织梦分类表：" + source.error()), false;
    const auto mapped = mapped_rows(target, map, kMapPage, {});
    if (!mapped) return (error = "无法读取NUVOKCMS数据库：" + target.error()), false;
    for (bool more = pages->first_row(); more; more = pages->next_row()) {
        const std::int64_t id = text_to_int(pages->field_text("id"));
        const auto it = mapped->find(id);
        if (it == mapped->end()) continue;
        // These texts come straight from the select, not from a staged list, so there is no
        // apostrophe doubling to undo as in shown_title and shown_body.
        rows.items.push_back({std::string(kMapPage), id, it->second.nuvok_id, it->second.code,
                              it->second.filename, text_start(pages->field_text("typename"), 1000),
                              text_start(pages->field_text("content"), kBodyStartCharacters)});
    }
    return true;
}

// A tag whose stored form is the tag itself: no character the back office escapes.
std::optional<std::string> plain_tag(TargetWriter& target) {
    // Three outcomes: nullopt when the read failed, an empty string when the first 100 tagged rows
    // hold no suitable tag, else the first suitable one. Of "R&D" and "news", the second is taken.
    // A missing tag is therefore no error.
    const auto rows = target.select("SELECT tags FROM zq_content WHERE tags <> '' ORDER BY id LIMIT 100");
    if (!rows) return std::nullopt;
    for (const auto& row : *rows)
        for (const std::string& tag : split_id_list(row.at(0)))
            if (!tag.empty() && tag.find_first_of("&<>\"'\\ ") == std::string::npos) return tag;
    return std::string();
}

}  // namespace

// Each step sets `error` before it returns nothing, so a caller can show it as it is.
std::optional<SiteRows> read_site_rows(const SiteProfile& profile, SourceReader& source, TargetWriter& target,
                                       bool with_redirects, const std::atomic<bool>& stop,
                                       std::string& error) {
    const auto site = SiteCategories::read(source, profile);
    if (!site) return (error = "无法读取织梦分类表：" + source.error()), std::nullopt;
    SiteRows rows;
    // Only the profile's own site's entries, when the map holds several.
    MigrationMap map(target);
    // Must come before the reads below, since they all go through this same map object. An
    // unanswered query and a refusal are told apart: the first takes the target's error, the
    // second brings its own message.
    const site_migration::MapSiteAnswer map_site = site_migration::choose_map_site(map, profile, false);
    if (!map_site.answered) return (error = "无法读取NUVOKCMS的迁移记录：" + target.error()), std::nullopt;
    if (!map_site.refusal.empty()) return (error = map_site.refusal), std::nullopt;
    if (!read_categories(*site, target, map, rows))
        return (error = "无法读取NUVOKCMS的迁移记录：" + target.error()), std::nullopt;
    if (!read_items(profile, source, target, map, *site, rows, stop, error)) return std::nullopt;
    if (!read_single_pages(profile, source, target, map, rows, error)) return std::nullopt;
    const auto tag = plain_tag(target);
    if (!tag) return (error = "无法读取NUVOKCMS内容表：" + target.error()), std::nullopt;
    rows.tag = *tag;
    // Planning the addresses reads both databases again, so it is left out unless redirects were
    // asked for. new_site then stays empty too.
    if (!with_redirects) return rows;
    const UrlsReport urls = plan_site_urls(profile, source, target, stop);
    if (!urls.error.empty()) return (error = urls.error), std::nullopt;
    // A stopped plan can come back without an error text, so `finished` is tested as well;
    // otherwise a partial list of redirects would pass for the full one.
    if (!urls.finished) return (error = "已停止"), std::nullopt;
    rows.new_site = urls.new_site;
    urls.plan.each_redirect([&rows](const Redirect& redirect) { rows.redirects.push_back(redirect); });
    // List pages are held as rules, not as single redirects, so they are written out here,
    // counting from 1 up to and including rule.pages. A rule with 3 pages adds three redirects
    // whose old and new addresses carry the same number.
    for (const ListRule& rule : urls.plan.list_rules)
        for (std::int64_t page = 1; page <= rule.pages; ++page) {
            const std::string n = std::to_string(page);
            rows.redirects.push_back({rule.old_before + n + rule.old_after,
                                      rule.new_before + n + rule.new_after, UrlKind::list_page,
                                      rule.category});
        }
    return rows;
}

}  // namespace dede::site_check
