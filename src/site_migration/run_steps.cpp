/*
 * Copies a DedeCMS site into the target database as a list of steps, with content after
 * categories, and tags and page addresses after content. run_steps() reads the categories, has a
 * Runner build the steps, counts them all and then streams them one after another. Typically a
 * stream fills a StagingList, turns its rows into statements and passes them to Runner::write(),
 * which queues each row until the target reports its outcome. A stream that returns false ends the
 * run, and its reason is then in the shared RunResult.
 */
#include "site_migration/run_steps.h"

#include <deque>
#include <functional>
#include <set>

#include "common/staging_list.h"
#include "common/text.h"
#include "common/time_text.h"
#include "site_migration/file_addresses.h"
#include "site_migration/files_run.h"
#include "site_migration/site_categories.h"
#include "site_migration/step_tracker.h"
#include "source/row_fillers.h"
#include "source/site_queries.h"
#include "source/sql_inputs.h"
#include "source/staging_layouts.h"
#include "target_rows/category_rows.h"
#include "target_rows/content_rows.h"
#include "target_rows/link_tag_rows.h"
#include "target_rows/target_writer.h"
#include "target_rows/url_pattern.h"

namespace dede::site_migration {

namespace {

constexpr std::string_view kStoppedMessage = "已停止：已写入的数据都已保存，再次运行同一命令会从中断处继续。";

// One step as data: how it counts and how it streams.
struct Step {
    std::string name;
    std::string label;
    // An empty result means that the count could not be read, which makes run_steps() end the run
    // before anything is written.
    std::function<std::optional<std::int64_t>()> count;
    // False when the run has to end (a stop, a lost connection).
    std::function<bool(StepTracker&)> stream;
};

// Holds the state that the steps share: the run's context, the category map and the queue of rows
// awaiting an outcome. The closures made by steps() capture `this`, so the Runner has to stay in
// place for as long as they are used.
class Runner {
public:
    Runner(RunContext& context, SiteCategories site) : c_(context), site_(std::move(site)) {}

    std::vector<Step> steps();
    // Commits what the step wrote and counts its rows, before the step ends.
    void settle_step() {
        // The commit comes first because rows in a transaction get their final outcome from it;
        // settling before it would leave those rows in the queue.
        c_.target.commit();
        settle();
    }

private:
    const MigrationOptions& options() const { return c_.profile.options; }
    const std::string& prefix() const { return c_.profile.source.prefix; }

    // True when a stop was asked for; the run then ends as a stop does.
    bool stopping() {
        // Asked before each batch and each row, so a stop takes effect between two rows and not in
        // the middle of one.
        if (!c_.stop.load()) return false;
        end_run(std::string(kStoppedMessage), RunReason::stop_requested);
        return true;
    }
    // Ends the run as a stop does; gives false, the value that ends a stream.
    bool end_run(std::string message, RunReason reason, std::string error = {}) {
        // The callers have already built the message and error as strings, so the commit done here
        // cannot change the text they report.
        settle_step();
        c_.result.outcome = RunOutcome::stopped;
        // The first message stays: when a later failure also ends up here, it does not replace the
        // reason that stopped the run first.
        if (c_.result.message.empty()) {
            c_.result.message = std::move(message);
            c_.result.reason = reason;
            c_.result.error = std::move(error);
        }
        return false;
    }
    bool source_lost() {
        return end_run("织梦数据库连接中断（" + c_.source.error() +
                           "），迁移已停止；已写入的数据都已保存，再次运行同一命令会从中断处继续。",
                       RunReason::source_lost, c_.source.error());
    }
    bool target_lost() {
        return end_run("NUVOKCMS数据库连接中断（" + c_.target.error() +
                           "），迁移已停止；已写入的数据都已保存，再次运行同一命令会从中断处继续。",
                       RunReason::target_lost, c_.target.error());
    }
    // A question to the target that it did not answer (a lost connection, a missing table).
    bool target_unanswered() {
        if (c_.target.lost()) return target_lost();
        return end_run("读取NUVOKCMS数据库失败（" + c_.target.error() +
                           "），迁移已停止；已写入的数据都已保存，排除问题后再次运行同一命令会从中断处继续。",
                       RunReason::target_unreadable, c_.target.error());
    }

    // Writes one row; false when the target was lost.
    bool write(StepTracker& tracker, const PlannedRow& row, RowKind kind, const std::string& item,
               std::int64_t id);
    // Counts the rows whose outcome the target made final (a row in a
    // transaction only once it is committed).
    void settle();

    // One whole DedeCMS table (prefix + tail) into a staging list; nothing
    // when the source was lost.
    std::optional<StagingList> whole_table(
        std::string_view tail, std::vector<StagingColumn> columns,
        const std::function<void(const ResultSet&, StagingList&, std::size_t)>& fill);
    std::optional<std::int64_t> count_select(const std::string& statement);
    std::optional<std::set<std::string>> target_keys(const std::string& statement);

    bool stream_categories(StepTracker& tracker);
    bool stream_content(StepTracker& tracker, const ContentKind& kind);
    bool stream_pages(StepTracker& tracker);
    bool stream_tags(StepTracker& tracker);
    bool stream_links(StepTracker& tracker);
    bool stream_urls(StepTracker& tracker);

    std::optional<ArchiveSelection> selection(const ContentKind& kind);
    std::vector<std::string> url_codes() const;
    std::string url_filter() const;

    RunContext& c_;
    SiteCategories site_;
    // Rows sent whose outcome is not final yet, oldest first.
    struct SentRow {
        // A reference, so the row has to leave the queue before its tracker goes out of scope.
        // run_steps() sees to this by calling settle_step() while the step's tracker still exists.
        StepTracker& tracker;
        std::int64_t id;
    };
    std::deque<SentRow> sent_;
};

// Joins two column values into one set key. The separator keeps pairs apart that would otherwise
// run together: ("ab", "c") and ("a", "bc") would both give "abc" without it.
std::string key_of(std::string_view a, std::string_view b) {
    return std::string(a) + '\x1f' + std::string(b);
}

bool Runner::write(StepTracker& tracker, const PlannedRow& row, RowKind kind, const std::string& item,
                   std::int64_t id) {
    c_.target.write(row, kind, item);
    // Queued before settle() is called, because the target may already have this row's outcome and
    // settle() matches outcomes to the front of the queue.
    sent_.push_back({tracker, id});
    tracker.add_sent();
    settle();
    // When the target is lost, target_lost() records the reason and gives false, so the stream can
    // return at once without a message of its own.
    return !c_.target.lost() || target_lost();
}

// Outcomes carry no row id, so the n-th outcome belongs to the n-th row still queued. This works
// because write() queues rows in the order in which it sends them, and it would assign errors to
// the wrong rows if a row were sent without being queued.
void Runner::settle() {
    for (RowOutcome& outcome : c_.target.settled()) {
        if (sent_.empty()) break;
        const SentRow row = sent_.front();
        sent_.pop_front();
        row.tracker.settle(outcome.written);
        const std::string& step = row.tracker.step().name;
        if (!outcome.written) {
            // A row that failed is listed with its error; a row that was written but has column
            // remarks is listed too, with the flag set to true. A row written without remarks adds
            // only to the tracker's count.
            c_.result.problems.push_back({step, row.id, false, std::move(outcome.error), {}});
        } else if (!outcome.columns.empty()) {
            c_.result.problems.push_back({step, row.id, true, {}, std::move(outcome.columns)});
        }
    }
}

std::optional<StagingList> Runner::whole_table(
    std::string_view tail, std::vector<StagingColumn> columns,
    const std::function<void(const ResultSet&, StagingList&, std::size_t)>& fill) {
    // The tail follows the prefix directly, so it starts with the table name and may go on with a
    // condition or an order: prefix "dede_" and tail "arctype where ispart = 1" read from
    // dede_arctype.
    std::optional<ResultSet> result = c_.source.select("SELECT  * From " + prefix() + std::string(tail));
    if (!result) return std::nullopt;
    StagingList list(std::move(columns));
    for (bool more = result->first_row(); more; more = result->next_row())
        fill(*result, list, list.add_row());
    return list;
}

std::optional<std::int64_t> Runner::count_select(const std::string& statement) {
    const auto rows = c_.target.select(statement);
    // A failed query, no rows and a row without columns all come back as "no number", so callers
    // cannot tell a lost connection from an empty answer here.
    if (!rows || rows->empty() || rows->front().empty()) return std::nullopt;
    return text_to_int(rows->front().front());
}

std::optional<std::set<std::string>> Runner::target_keys(const std::string& statement) {
    const auto rows = c_.target.select(statement);
    if (!rows) return std::nullopt;
    std::set<std::string> keys;
    // A statement with one column gives plain values as keys, one with two or more gives key_of()
    // of the first two. The lookup has to build its key the same way, with the columns in the
    // order of the SELECT.
    for (const auto& row : *rows) keys.insert(row.size() > 1 ? key_of(row[0], row[1]) : row.at(0));
    return keys;
}

// Loads the whole category table, replaces DedeCMS ids by the codes of the category map and writes
// the categories whose code the target does not have yet. Since the map gives the codes, children
// refer to their parent's code even when the parent was written by an earlier run.
bool Runner::stream_categories(StepTracker& tracker) {
    auto read =
        whole_table("arctype order by id asc", category_list_columns(),
                    [this](const ResultSet& result, StagingList& list, std::size_t row) {
                        fill_category_row(result, list, row, options().subname_field, options().pic_field);
                    });
    if (!read) return source_lost();
    StagingList& list = *read;
    const auto existing = target_keys("SELECT scode FROM zq_content_sort");
    if (!existing) return target_unanswered();
    const std::string run_time = current_time_text();
    for (std::size_t row = 0; row < list.row_count(); ++row) {
        if (stopping()) return false;
        // Copied before the cell is overwritten with the code: the log text, the problem list and
        // the files step still need the DedeCMS id.
        const std::string dede_id = list.cell(row, 0);
        // The map's code for the category and for the parent of its children.
        list.set_cell(row, 0, std::to_string(site_.code(text_to_int(dede_id))));
        // A parent of 0 is left as it is, since it stands for no parent and has no code to look
        // up.
        if (const int parent = text_to_int(list.cell(row, 1)); parent != 0)
            list.set_cell(row, 1, std::to_string(site_.code(parent)));
        // Comes before the check for existing rows, so the files step also learns of categories
        // that an earlier run has written.
        if (c_.files) c_.files->category_row(list, row, text_to_int(dede_id));
        if (existing->contains(list.cell(row, 0))) {
            tracker.add_already_there();
            continue;
        }
        if (!write(tracker,
                   {category_row(list, row, options().area_code, run_time), category_log_id(list, row)},
                   RowKind::category, "原分类ID为：" + dede_id, text_to_int(dede_id)))
            return false;
    }
    return true;
}

std::optional<ArchiveSelection> Runner::selection(const ContentKind& kind) {
    // Without categories there is nothing to select, and an empty id list would give an empty SQL
    // "in ()". Both the count and the stream treat this case as zero rows.
    if (kind.category_ids.empty()) return std::nullopt;
    return ArchiveSelection{kind.addon_table, joined_ids(kind.category_ids), kind.channel};
}

// Streams the items of one content kind in pages, from the source through the staging list to the
// target. It returns true at the first empty page and false when the run was ended on the way.
bool Runner::stream_content(StepTracker& tracker, const ContentKind& kind) {
    const auto chosen = selection(kind);
    if (!chosen) return true;
    // The two id boxes as the id button and the codes fill them.
    std::vector<std::int64_t> codes;
    // Built in the order of category_ids, because the two joined lists are matched by position:
    // the second id goes with the second code.
    for (std::int64_t id : kind.category_ids) codes.push_back(site_.code(id));
    CategoryPairing pairing(joined_ids(kind.category_ids), joined_ids(codes));
    std::vector<CustomFieldCopy> copies;
    if (kind.model)
        for (const CustomFieldMapping& field : kind.model->fields)
            copies.push_back({field.field, field.target, field.position});
    // The id of the last item read. Each page asks for items beyond it, so the loop needs no row
    // offset and moves on even when all rows of a page are skipped.
    std::int64_t after = 0;
    while (true) {
        if (stopping()) return false;
        std::optional<ResultSet> result =
            c_.source.select(archive_page_statement(prefix(), *chosen, after, c_.batch_size));
        if (!result) return source_lost();
        // This return also guards the code below, which takes the last row of the list and builds
        // an id list, and both need at least one row.
        if (result->row_count() == 0) return true;
        StagingList list(content_list_columns());
        for (bool more = result->first_row(); more; more = result->next_row()) {
            const std::size_t row = list.add_row();
            if (kind.model) {
                fill_custom_row(copies, *result, list, row);
            } else {
                fill_channel_row(*kind.channel_source, *result, list, row);
            }
        }
        // The rows are in the staging list by now, so the result set is let go before the slower
        // work of writing begins.
        result.reset();
        after = text_to_int(list.cell(list.row_count() - 1, content_col::kItemId));
        std::set<std::string> existing;
        // Existing items can be recognised by id only when the import keeps the DedeCMS ids.
        // Otherwise the set stays empty and no item of this page counts as already there.
        if (options().keep_ids) {
            std::string ids;
            for (std::size_t row = 0; row < list.row_count(); ++row)
                (ids.empty() ? ids : ids += ',') +=
                    std::to_string(text_to_int(list.cell(row, content_col::kItemId)));
            auto found = target_keys("SELECT id FROM zq_content WHERE id in (" + ids + ")");
            if (!found) return target_unanswered();
            existing = std::move(*found);
        }
        for (std::size_t row = 0; row < list.row_count(); ++row) {
            if (stopping()) return false;
            // Moves the pairing on to this row before the row can be skipped; pairing.code() below
            // then answers for this row and not for an earlier one.
            pairing.next_row(list.cell(row, content_col::kCategoryId));
            std::string log_id = content_log_id(list, row);
            const std::int64_t id = text_to_int(log_id);
            if (c_.files) c_.files->content_row(list, row, kind.name, id);
            if (existing.contains(std::to_string(id))) {
                tracker.add_already_there();
                continue;
            }
            ContentRowSettings settings{options().area_code,  "", options().keep_ids,
                                        options().keep_times, "", ""};
            // With keep_times off, the clock is read again for each row, so rows of a long run get
            // different times.
            if (!options().keep_times) {  // the times of the import, taken per row
                settings.now_created = current_time_text();
                settings.now_published = current_time_text();
            }
            const std::string item = "原内容ID为：" + log_id;
            // Starts as a skipped row and gets a real statement only when the category has a code.
            // An unpaired row still goes through write(), so it takes its place in the queue and
            // its outcome is counted.
            PlannedRow planned{SkippedRow{}, log_id};
            if (!pairing.code()) {
                planned.statement = SkippedRow{unpaired_category_log_line(pairing.unpaired_id(), log_id)};
            } else {
                settings.category_code = *pairing.code();
                planned.statement = content_row(list, row, settings);
            }
            if (!write(tracker, planned, RowKind::content, item, id)) return false;
        }
    }
}

// Writes the categories with ispart = 1 as content rows. It works on the same source table as
// stream_categories(), but fills the content layout, whose category cell holds the DedeCMS
// category id until it is replaced by the code.
bool Runner::stream_pages(StepTracker& tracker) {
    auto read = whole_table("arctype where ispart = 1", content_list_columns(), fill_single_page_row);
    if (!read) return source_lost();
    StagingList& list = *read;
    // Single pages get new ids: one is there when its category and title are.
    std::string codes;
    // Limits the target query to the codes of single pages, so titles in other categories are not
    // loaded.
    for (const SiteCategory& category : site_.all())
        if (category.page_kind == 1)
            (codes.empty() ? codes : codes += ',') +=
                c_.target.value_text(std::to_string(site_.code(category.id)));
    // No single page means no codes, and "scode in ()" is not valid SQL.
    if (codes.empty()) return true;
    const auto existing = target_keys("SELECT scode, title FROM zq_content WHERE scode in (" + codes + ")");
    if (!existing) return target_unanswered();
    for (std::size_t row = 0; row < list.row_count(); ++row) {
        if (stopping()) return false;
        const std::string dede_id = list.cell(row, content_col::kCategoryId);
        // The code has to be in the cell before the lookup below, because the target's keys are
        // made of code and title.
        list.set_cell(row, content_col::kCategoryId, std::to_string(site_.code(text_to_int(dede_id))));
        if (c_.files) c_.files->content_row(list, row, "pages", text_to_int(dede_id));
        // The title is compared with its quote doubling undone, since the keys come from the text
        // as the target stores it. Without this, a title with a quote would be missed and written
        // again at the next run.
        if (existing->contains(key_of(list.cell(row, content_col::kCategoryId),
                                      undo_quote_doubling(list.cell(row, content_col::kTitle))))) {
            tracker.add_already_there();
            continue;
        }
        const std::string time =
            options().keep_times ? list.cell(row, content_col::kTime) : current_time_text();
        if (!write(tracker,
                   {single_page_row(list, row, options().area_code, time), content_log_id(list, row)},
                   RowKind::content, "原内容ID为：" + dede_id, text_to_int(dede_id)))
            return false;
    }
    return true;
}

// Takes two queries for each batch: one finds the last item id of the batch, the other reads the
// tags between the previous end and this one. There is no check for existing rows, so running
// again sends the tag updates again.
bool Runner::stream_tags(StepTracker& tracker) {
    // Batches of items, each with all of its tags, so that an item's tags
    // build up within one batch and nothing is kept from one batch to the next.
    // -1: an aid of 0 is listed (and fails) as in the whole-table listing.
    std::int64_t after = -1;
    while (true) {
        if (stopping()) return false;
        std::optional<ResultSet> end =
            c_.source.select(tag_batch_end_statement(prefix(), after, c_.tag_batch_items));
        if (!end) return source_lost();
        // 0 when there is no further item. With batches that end at 120 and 250, `last` is 120,
        // 250 and then 0, and `after` is -1, 120 and 250.
        const std::int64_t last = end->first_row() ? text_to_int(end->field_text("n")) : 0;
        end.reset();
        std::optional<ResultSet> result = c_.source.select(tag_batch_statement(prefix(), after, last));
        if (!result) return source_lost();
        StagingList list(tag_list_columns());
        for (bool more = result->first_row(); more; more = result->next_row())
            fill_tag_row(*result, list, list.add_row());
        result.reset();
        // A new object for each batch, which is enough because an item's tags are not split
        // between two batches. It also keeps memory bound to the size of a batch.
        TagUpdates tags;
        for (std::size_t row = 0; row < list.row_count(); ++row) {
            if (stopping()) return false;
            const std::string id = tag_log_id(list, row);
            if (!write(tracker, {tags.next(list, row), id}, RowKind::tag, "原内容ID为：" + id,
                       text_to_int(id)))
                return false;
        }
        // Checked after the rows are written, so that tags with an aid of 0 are still sent when
        // the first batch already ends at 0.
        if (last == 0) return true;
        after = last;
    }
}

// Links are recognised by name and address together, so the same address under another name counts
// as a new link.
bool Runner::stream_links(StepTracker& tracker) {
    const auto read = whole_table("flink", link_list_columns(), fill_link_row);
    if (!read) return source_lost();
    const StagingList& list = *read;
    const auto existing = target_keys("SELECT name, link FROM zq_link");
    if (!existing) return target_unanswered();
    for (std::size_t row = 0; row < list.row_count(); ++row) {
        if (stopping()) return false;
        if (existing->contains(key_of(list.cell(row, 0), undo_quote_doubling(list.cell(row, 1))))) {
            tracker.add_already_there();
            continue;
        }
        // Link rows have no id here: the log id is empty and a failed link appears in the problem
        // list with id 0. The item text carries the name instead.
        if (!write(tracker, {link_row(list, row, current_time_text()), ""}, RowKind::link,
                   "友情链接：" + list.cell(row, 0), 0))
            return false;
    }
    return true;
}

// The codes of every category, as "查询所有分类ID" gathers them for the listing.
std::vector<std::string> Runner::url_codes() const {
    // The set drops codes shared by several categories. Its order is that of text, so "10" comes
    // before "9"; the filter does not depend on the order.
    std::set<std::string> codes;
    for (const SiteCategory& category : site_.all()) codes.insert(std::to_string(site_.code(category.id)));
    return {codes.begin(), codes.end()};
}

// Builds the condition shared by the count and the pages of the address step. It is empty when
// there are no categories, and callers have to check for that before they put it after WHERE.
std::string Runner::url_filter() const {
    std::string values;
    for (const std::string& code : url_codes()) {
        if (!values.empty()) values += ',';
        values += c_.target.value_text(code);
    }
    return values.empty() ? std::string() : "scode in (" + values + ")";
}

// A file name the pattern already made: rewriting it again would put the
// pattern around the pattern.
bool already_in_pattern(std::string_view filename, std::string_view pattern, std::string_view date_time) {
    // The marker takes the place of the item's own name, so the text around it is what the pattern
    // adds. If the expansion is "news/", marker, ".html", then "news/a.html" matches: it has 11
    // characters, more than 5 + 5, and both ends agree.
    const std::string marked = expand_detail_url(pattern, date_time, "\x01");
    const std::size_t mark = marked.find('\x01');
    // A pattern that does not use the name expands to a fixed text, so the file name has to equal
    // all of it.
    if (mark == std::string::npos) return filename == marked;
    const std::string_view before = std::string_view(marked).substr(0, mark);
    const std::string_view after = std::string_view(marked).substr(mark + 1);
    // The size has to be larger, not equal, so that at least one character is left for the name.
    // It also keeps the two ends from overlapping in a short file name: "news/.html" has 10
    // characters and is refused.
    return filename.size() > before.size() + after.size() && filename.starts_with(before) &&
           filename.ends_with(after);
}

// Rewrites the addresses of content rows that are already in the target, so it reads from the
// target and not from the source. It covers all rows in the mapped categories, including those
// that earlier steps of this run have just written.
bool Runner::stream_urls(StepTracker& tracker) {
    const std::string filter = url_filter();
    if (filter.empty() || options().url_pattern.empty()) return true;
    // Replaces the total counted before the run, which could not include the content written since
    // then. When the count fails, the old total stays and the step goes on.
    if (const auto total = count_select("SELECT count(*) FROM zq_content WHERE " + filter)) {
        tracker.set_total(*total);
    }
    const bool by_filename = c_.target.url_names_by_filename();
    std::int64_t after = 0;
    while (true) {
        if (stopping()) return false;
        // Pages by id: with a batch size of 2 and ids 3, 8 and 9, the first page gives 3 and 8,
        // the next asks for ids above 8 and gives 9, and the one after that is empty and ends the
        // step.
        const auto rows = c_.target.select("SELECT id, create_time, filename FROM zq_content WHERE " +
                                           filter + " and id > " + std::to_string(after) +
                                           " order by id limit " + std::to_string(c_.batch_size));
        if (!rows) return target_unanswered();
        if (rows->empty()) return true;
        StagingList list(content_list_columns());
        for (const auto& values : *rows) {
            const std::size_t row = list.add_row();
            list.set_cell(row, url_col::kId, values.at(0));
            list.set_cell(row, url_col::kCreateTime, values.at(1));
            if (by_filename) list.set_cell(row, url_col::kFilename, values.at(2));
        }
        after = text_to_int(rows->back().at(0));
        for (std::size_t row = 0; row < list.row_count(); ++row) {
            if (stopping()) return false;
            const std::string id = detail_url_log_id(list, row);
            // The pattern check needs the stored file name, which is in the list only when
            // addresses are named by it. In the other case all rows are written again.
            if (by_filename && already_in_pattern(list.cell(row, url_col::kFilename), options().url_pattern,
                                                  list.cell(row, url_col::kCreateTime))) {
                tracker.add_already_there();
                continue;
            }
            if (!write(tracker, {detail_url_update(list, row, options().url_pattern, by_filename), id},
                       RowKind::url, "原内容ID为：" + id, text_to_int(id)))
                return false;
        }
    }
}

// Builds the list in the order in which the steps run. Content follows the categories, tags and
// addresses follow the content they update, and files come last because the earlier streams hand
// their rows to c_.files.
std::vector<Step> Runner::steps() {
    std::vector<Step> steps;
    const std::string tables = prefix();
    const auto source_count = [this](std::string statement) {
        // The statement is captured by value, since the closure runs after the string passed in
        // here is gone.
        return [this, statement] { return c_.source.number(statement); };
    };
    if (runs(options(), Part::categories))
        steps.push_back({"categories", "分类",
                         source_count("SELECT count(*) AS n FROM " + tables + "arctype"),
                         [this](StepTracker& t) { return stream_categories(t); }});
    for (const ContentKind& kind : site_.content_kinds()) {
        // A kind without categories keeps this count of 0 and still gets a step, which matches
        // stream_content() returning true at once for it.
        std::function<std::optional<std::int64_t>()> count = [] { return std::optional<std::int64_t>(0); };
        if (const auto chosen = selection(kind))
            count = source_count(archive_count_statement(tables, *chosen));
        steps.push_back({kind.name, kind.label, count,
                         [this, &kind](StepTracker& t) { return stream_content(t, kind); }});
    }
    if (runs(options(), Part::pages))
        steps.push_back({"pages", "单页",
                         source_count("SELECT count(*) AS n FROM " + tables + "arctype where ispart = 1"),
                         [this](StepTracker& t) { return stream_pages(t); }});
    // Tags name items by their DedeCMS ids, which only items imported with
    // those ids carry.
    if (runs(options(), Part::tags) && options().keep_ids)
        steps.push_back({"tags", "tags", source_count("SELECT count(*) AS n FROM " + tables + "taglist"),
                         [this](StepTracker& t) { return stream_tags(t); }});
    if (runs(options(), Part::links))
        steps.push_back({"links", "友情链接", source_count("SELECT count(*) AS n FROM " + tables + "flink"),
                         [this](StepTracker& t) { return stream_links(t); }});
    if (runs(options(), Part::urls) && !options().url_pattern.empty())
        steps.push_back(
            {"urls", "详情页URL",
             [this]() -> std::optional<std::int64_t> {
                 const std::string filter = url_filter();
                 if (filter.empty()) return 0;
                 // Unknown before the content is written; the step counts again when it starts.
                 return count_select("SELECT count(*) FROM zq_content WHERE " + filter).value_or(0);
             },
             [this](StepTracker& t) { return stream_urls(t); }});
    if (c_.files)  // its total is known once the rows have been read
        steps.push_back({"files", "网站文件", [] { return std::optional<std::int64_t>(0); },
                         [this](StepTracker& t) { return run_files_step(c_, t); }});
    return steps;
}

}  // namespace

// Checks the parts of the profile that go into SQL as plain text: the table prefix and each custom
// model's table, channel and category ids. It returns the text of the first refusal, or an empty
// string when there is none.
std::string profile_refusal(const SiteProfile& profile) {
    if (!is_sql_name(profile.source.prefix)) return std::string(kPrefixRefused);
    for (const CustomModel& model : profile.custom_models) {
        if (!is_sql_name(model.table)) return std::string(kCustomTableRefused) + " " + model.table;
        if (!is_whole_number(model.channel)) return std::string(kCustomChannelRefused);
        if (!id_list_for_sql(model.categories)) return std::string(kCustomCategoryIdsRefused);
    }
    return {};
}

// Runs the migration and leaves its outcome in context.result. Failures before the first write
// return early with a message of their own; later ones are recorded by the Runner, and this
// function just stops going through the steps.
void run_steps(RunContext& context) {
    RunResult& result = context.result;
    auto site = SiteCategories::read(context.source, context.profile);
    if (!site) {
        result.outcome = RunOutcome::refused;
        result.message = "无法读取织梦分类表：" + context.source.error();
        return;
    }
    Runner runner(context, std::move(*site));
    const std::vector<Step> steps = runner.steps();
    // Count every step before writing anything.
    std::vector<StepProgress> counted;
    for (const Step& step : steps) {
        const auto total = step.count();
        if (!total) {
            result.outcome = RunOutcome::stopped;
            result.message = "织梦数据库连接中断（" + context.source.error() + "），未写入任何数据。";
            return;
        }
        counted.push_back({step.name, step.label, *total});
    }
    // A dry run ends here: its steps carry the totals and no target row has been written.
    if (context.dry_run) {
        result.steps = std::move(counted);
        return;
    }
    for (std::size_t k = 0; k < steps.size(); ++k) {
        StepTracker tracker(context.progress, k, steps.size(), counted[k]);
        const bool go_on = steps[k].stream(tracker);
        // Has to come before finish(), so that rows committed at the end of the step are in its
        // figures, and before the tracker goes away, since queued rows refer to it.
        runner.settle_step();
        // Added before go_on is looked at, so a step that was stopped halfway still reports what
        // it did.
        result.steps.push_back(tracker.finish());
        if (!go_on) return;
    }
}

}  // namespace dede::site_migration
