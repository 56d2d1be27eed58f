// The links inside the target's bodies: rewritten where the plan maps them,
// and looked up among what was not migrated where it does not.

#include <deque>
#include <map>

#include "common/text.h"
#include "site_files/file_addresses.h"
#include "site_profile/profile_places.h"
#include "site_urls/dede_rows.h"
#include "site_urls/site_links.h"
#include "site_urls/site_urls.h"
#include "source/site_queries.h"
#include "source/sql_inputs.h"
#include "target_rows/migration_map.h"
#include "target_rows/stored_text.h"
#include "target_rows/target_writer.h"

namespace dede::site_urls {

namespace {

// Put in the place of the page number when a list address is built, so that the address can be cut
// there into the part before and the part after.
constexpr char kPageMark = '\x01';

// The raw paths of links the plan does not map -> the bodies that hold them, once a link.
using UnknownLinks = std::map<std::string, std::vector<std::int64_t>>;

// Records one LeftLink for each body that holds the path and then drops the path, so the first
// category or item to match it gets it. `path` may be a key of the map itself, so the erase has to
// stay the last use of it.
void add_left(UrlsReport& report, UnknownLinks& unknown, const std::string& path, UrlKind kind,
              std::int64_t id) {
    const auto found = unknown.find(path);
    if (found == unknown.end()) return;
    for (const std::int64_t body : found->second) report.links_left.push_back({body, path, kind, id});
    unknown.erase(found);
}

// The old addresses of the categories and items that were not migrated,
// among the links; false when the source did not answer.
bool find_left_links(UrlsReport& report, UnknownLinks& unknown, const std::vector<DedeCategory>& categories,
                     const DedeSite& site, SourceReader& source, std::string_view prefix,
                     const std::atomic<bool>& stop, std::int64_t batch_size) {
    // Holds migrated categories as well, since items left behind may belong to them. The pointers
    // lead into `categories`, which must stay unchanged meanwhile.
    std::map<std::int64_t, const DedeCategory*> by_id;
    for (const DedeCategory& category : categories) {
        by_id[category.id] = &category;
        // A category with a page in the plan was migrated, so its addresses are not left over.
        if (report.plan.category_page(category.id)) continue;
        for (const std::string& path : category_addresses(category, site).paths)
            add_left(report, unknown, path, UrlKind::category, category.id);
        const auto list = list_page_address(category, site, std::string(1, kPageMark));
        if (!list || list->find(kPageMark) == std::string::npos) continue;
        const std::string before = list->substr(0, list->find(kPageMark));
        const std::string after = list->substr(list->find(kPageMark) + 1);
        // The map is sorted, so the paths that begin with `before` stand side by side, and the
        // walk ends at the first that does not.
        for (auto it = unknown.lower_bound(before); it != unknown.end() && it->first.starts_with(before);) {
            const std::string_view page = std::string_view(it->first).substr(before.size());
            // Taken before add_left, which erases the entry `it` points to.
            const auto next = std::next(it);
            // With "/list_3_" and ".html", the path "/list_3_2.html" leaves "2.html", and "2" is
            // the whole number asked for. An empty number fails the size check.
            if (page.size() > after.size() && page.ends_with(after) &&
                is_whole_number(page.substr(0, page.size() - after.size())))
                add_left(report, unknown, it->first, UrlKind::list_page, category.id);
            it = next;
        }
    }
    DedeCategory unknown_category;
    unknown_category.ispart = 2;  // an item of a category that is gone: only its dynamic addresses
    // Reads the items in batches, each starting after the last id seen, and ends early once no
    // unknown link is left to explain.
    for (std::int64_t after = 0; !unknown.empty();) {
        // A stop is no source error, so it gives true; the caller looks at `stop` itself.
        if (stop) return true;
        auto rows = source.select(dede_items_select(prefix, "id > " + std::to_string(after), batch_size));
        if (!rows) {
            report.error = "无法读取织梦内容表：" + source.error();
            return false;
        }
        bool any = false;
        for (bool more = rows->first_row(); more; more = rows->next_row()) {
            any = true;
            const DedeItem item = dede_item(*rows);
            after = item.id;
            if (report.plan.item_page(item.id)) continue;
            const auto category = by_id.find(item.category);
            for (const std::string& path :
                 item_addresses(item, category == by_id.end() ? unknown_category : *category->second, site)
                     .paths)
                add_left(report, unknown, path, UrlKind::content, item.id);
        }
        // A batch without rows means that the table is at its end.
        if (!any) break;
    }
    return true;
}

}  // namespace

// Works in two passes: first the target's bodies are rewritten batch by batch while unmapped links
// are gathered, then those links are looked up among the source's categories and items. The second
// pass needs the complete set, so it begins after the last body.
bool rewrite_site_links(UrlsReport& report, const site_profile::SiteProfile& profile, SourceReader& source,
                        TargetWriter& target, const std::atomic<bool>& stop, std::int64_t batch_size,
                        std::int64_t run) {
    const std::string& prefix = profile.source.prefix;
    const auto categories = dede_categories(source, prefix);
    if (!categories) {
        report.error = "无法读取织梦分类表：" + source.error();
        return false;
    }
    // A single page's row names its category by its NuvokCMS code.
    const auto codes = category_codes(profile, *categories, target);
    if (!codes) {
        report.error = "无法读取NUVOKCMS分类表：" + target.error();
        return false;
    }
    // Lets a single page's row, known by its code, lead back to its DedeCMS category, whose
    // address the plan holds. Only categories with ispart 1 are entered.
    std::map<std::string, std::int64_t> page_of_code;
    for (const DedeCategory& category : *categories)
        if (category.ispart == 1) page_of_code[codes->at(category.id)] = category.id;
    const DedeSite site = read_dede_site(source, prefix);
    const SiteLinks links(report.plan,
                          site_files::OldAddresses(site_files::old_site_addresses(
                              profile.files.value_or(site_profile::FilesProfile{}), source, prefix)));
    // The address a body was served at, against which its relative links are read. The item's page
    // is tried first, then the single page with the row's code. An empty answer leaves relative
    // links without a base, and they are not touched.
    const auto page_of = [&](std::int64_t id, const std::string& code) -> std::string {
        if (auto item = report.plan.item_page(id)) return std::move(*item);
        const auto category = page_of_code.find(code);
        if (category == page_of_code.end()) return {};
        return report.plan.category_page(category->second).value_or(std::string());
    };

    MigrationMap map(target);
    // A target no run wrote (the buttons migrated it) has no map: its bodies are all the migration's.
    const auto shape = map.shape();
    // Only the profile's own site's rows, when the map holds several.
    if (shape && shape->exists && !map.use_site_named(site_profile::site_name(profile.source))) {
        report.error = "无法读取NUVOKCMS的迁移记录：" + target.error();
        return false;
    }
    const bool mapped = shape && shape->exists;
    std::deque<std::int64_t> sent;  // links of each body written, until its outcome is final
    // Matches outcomes to writes by order: the oldest outcome belongs to the front of `sent`.
    // Links are counted once their row is known to be written, so a refused body adds to
    // bodies_failed instead.
    const auto settle = [&] {
        for (const RowOutcome& outcome : target.settled()) {
            if (sent.empty()) break;
            if (outcome.written) {
                // The count is of links, not bodies: a body with three rewritten links adds 3.
                report.links_rewritten += sent.front();
            } else if (report.bodies_failed++ == 0) {
                // The old value of the counter is compared, so the first refusal's words are kept
                // and later ones are just counted.
                report.bodies_error = outcome.error;
            }
            sent.pop_front();
        }
    };
    UnknownLinks unknown;
    for (std::int64_t after = 0;;) {
        // Gives false with `error` left empty, which tells a stop from a database that did not
        // answer.
        if (stop) return false;
        const auto rows =
            target.select("SELECT id, scode, content FROM zq_content WHERE id > " + std::to_string(after) +
                          " ORDER BY id LIMIT " + std::to_string(batch_size));
        if (!rows) {
            report.error = "无法读取NUVOKCMS内容表：" + target.error();
            return false;
        }
        if (rows->empty()) break;
        // The rows come in id order, so the last one's id is where the next batch begins. Paging
        // by id neither skips nor repeats rows when contents are updated in between.
        after = text_to_int(rows->back().at(0));
        std::vector<std::int64_t> ids;
        for (const auto& row : *rows) ids.push_back(text_to_int(row.at(0)));
        // Only the bodies the run wrote, and of those none NuvokCMS changed since.
        const auto own = mapped ? map.own_rows("zq_content", ids, run) : std::map<std::int64_t, bool>();
        if (!own) {
            report.error = "无法读取NUVOKCMS内容表：" + target.error();
            return false;
        }
        std::vector<std::pair<std::int64_t, LinkScan>> scans;
        for (const auto& row : *rows) {
            const std::int64_t id = text_to_int(row.at(0));
            // A row missing from the answer is not the migration's, and one marked true was
            // changed since; both keep their text, and their links are not gathered either.
            if (const auto it = own->find(id); mapped && (it == own->end() || it->second)) continue;
            LinkScan scan = links.rewrite(shown_text(row.at(2)), page_of(id, row.at(1)));
            for (std::string& path : scan.unknown) {
                // The path is moved into the map as a key, which is fine because scan.unknown is
                // not read again; the text and the count in the scan stay whole.
                std::vector<std::int64_t>& bodies = unknown[std::move(path)];
                bodies.push_back(id);
            }
            // Bodies in which no link changed are not written back.
            if (scan.rewritten > 0) scans.emplace_back(id, std::move(scan));
        }
        // The rewrite is the run's own: its fingerprints are taken again with it.
        std::vector<std::int64_t> rewritten;
        for (const auto& [id, scan] : scans) rewritten.push_back(id);
        // The old fingerprints go before the writes and new ones are taken after them, so that
        // they describe the text with its new links. Otherwise the migration's own rewrite would
        // look like a change made in NuvokCMS.
        if (mapped && !map.forget_fingerprints("zq_content", rewritten)) {
            report.error = "无法写入迁移记录表：" + target.error();
            return false;
        }
        for (auto& [id, scan] : scans) {
            // Queued before the write, so that the count is in place when the outcome arrives. One
            // entry goes in for each write, or the counts would slide to the wrong bodies.
            sent.push_back(scan.rewritten);
            target.write({UpdateRow{"zq_content", "content", std::move(scan.text), id}, std::to_string(id)},
                         RowKind::content, "content " + std::to_string(id));
        }
        if (mapped && !target.lost() && !map.take_fingerprints("zq_content", rewritten)) {
            report.error = "无法写入迁移记录表：" + target.error();
            return false;
        }
        // Outcomes already known are counted before the lost connection is looked at, so the
        // report keeps them even when the step ends here.
        settle();
        if (target.lost()) {
            report.error = "NUVOKCMS数据库连接中断（" + target.error() + "）";
            return false;
        }
    }
    // Outcomes may still be open after the last batch, so they are settled once more behind the
    // commit.
    target.commit();
    settle();
    // find_left_links gives true when stopped, so `stop` is asked again here to report that the
    // step ended early.
    return find_left_links(report, unknown, *categories, site, source, prefix, stop, batch_size) && !stop;
}

}  // namespace dede::site_urls
