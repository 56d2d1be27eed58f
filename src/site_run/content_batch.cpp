/*
 * Reads one content kind's archives a page at a time and turns each source row into a staging row,
 * through the field mappings for a kind with a model and through its channel source otherwise.
 * Specials need a second pass over the finished list, which replaces the note in each body cell
 * with a built body and sends further queries to do so. A failed query gives up the whole batch,
 * while a kind without categories gives a list with no rows.
 */
#include "site_run/content_batch.h"

#include <algorithm>
#include <map>

#include "common/text.h"
#include "source/content_rows.h"
#include "source/row_fillers.h"
#include "source/special_notes.h"
#include "source/staging_layouts.h"
#include "target_rows/target_row.h"

using namespace dede::site_profile;

namespace dede::site_migration {

std::optional<ArchiveSelection> archive_selection(const ContentKind& kind) {
    if (kind.category_ids.empty()) return std::nullopt;
    return ArchiveSelection{kind.addon_table, joined_ids(kind.category_ids), kind.channel};
}

std::optional<StagingList> content_batch(SourceReader& source, std::string_view prefix,
                                         const ContentKind& kind, std::int64_t after, std::int64_t limit) {
    const auto chosen = archive_selection(kind);
    StagingList list(content_list_columns());
    // An empty list and not an empty optional, which callers would take for a source that did not
    // answer.
    if (!chosen) return list;
    std::vector<CustomFieldCopy> copies;
    if (kind.model)
        for (const CustomFieldMapping& field : kind.model->fields)
            copies.push_back({field.field, field.target, field.position});
    std::optional<ResultSet> result = source.select(archive_page_statement(prefix, *chosen, after, limit));
    if (!result) return std::nullopt;
    for (bool more = result->first_row(); more; more = result->next_row()) {
        const std::size_t row = list.add_row();
        if (kind.model) {
            fill_custom_row(copies, *result, list, row, source.settings().zone_seconds);
        } else {
            // A kind without a model must carry a channel source: it is dereferenced here without
            // a check.
            fill_channel_row(*kind.channel_source, *result, list, row, source.settings().zone_seconds);
        }
    }
    // This runs once the page is complete, so that the titles of all its nodes' items can be read
    // together. On failure the list is dropped, since its body cells would still hold raw notes.
    if (kind.channel_source && kind.channel_source->extra == ChannelSource::Extra::special_nodes &&
        !special_bodies(source, prefix, list))
        return std::nullopt;
    return list;
}

namespace {

// What an automatic node of `category` (0: any) may pick: the archives DedeCMS
// lists (not withdrawn) in its order; nothing when the source did not answer.
std::optional<std::vector<SpecialCandidate>> special_candidates(SourceReader& source, std::string_view prefix,
                                                                std::int64_t category) {
    // Category 5 adds " and typeid = 5" to the condition; 0 adds nothing, so the archives of every
    // category qualify.
    std::optional<ResultSet> rows = source.select(
        "SELECT id, title, keywords FROM `" + std::string(prefix) + "archives` WHERE arcrank > -1" +
        (category > 0 ? " and typeid = " + std::to_string(category) : std::string()) +
        " order by sortrank desc, id desc");
    if (!rows) return std::nullopt;
    std::vector<SpecialCandidate> candidates;
    for (bool more = rows->first_row(); more; more = rows->next_row())
        candidates.push_back({text_to_int(rows->field_text("id")), std::string(rows->field_text("title")),
                              std::string(rows->field_text("keywords"))});
    return candidates;
}

}  // namespace

// Works in three passes: parse the notes and settle the automatic nodes, read the items' titles,
// then write the bodies. Cells change only in the last pass, so a false return leaves the list as
// it was.
bool special_bodies(SourceReader& source, std::string_view prefix, StagingList& list) {
    std::vector<std::vector<SpecialNode>> nodes;
    std::vector<std::int64_t> ids;
    std::map<std::int64_t, std::vector<SpecialCandidate>> candidates;  // by an automatic node's category
    for (std::size_t row = 0; row < list.row_count(); ++row) {
        // One entry is pushed for each row, even when its note has no nodes, because the last pass
        // finds a row's nodes by the row's index.
        nodes.push_back(parse_special_note(undo_quote_doubling(list.cell(row, content_col::kBody))));
        for (SpecialNode& node : nodes.back()) {
            if (!node.automatic) continue;
            // Automatic nodes of the same category share one query for the whole batch.
            if (!candidates.contains(node.category)) {
                auto read = special_candidates(source, prefix, node.category);
                if (!read) return false;
                candidates[node.category] = std::move(*read);
            }
            node.ids = automatic_items(node, candidates[node.category]);
        }
        for (const std::int64_t id : special_item_ids(nodes.back())) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    // unique() drops only neighbouring duplicates, so it relies on the sort above; an item used by
    // several nodes is then asked for once.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // The nodes' items in DedeCMS's order: sort time, newest first.
    std::vector<SpecialItem> items;
    // 2300 ids are read in parts of 1000, 1000 and 300. Without ids the loop does not run, which
    // also avoids an empty "in ()", a syntax error in MySQL.
    for (std::size_t from = 0; from < ids.size(); from += 1000) {
        const std::vector<std::int64_t> part(
            ids.begin() + static_cast<std::ptrdiff_t>(from),
            ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), from + 1000)));
        std::optional<ResultSet> titles =
            source.select("SELECT id, title FROM `" + std::string(prefix) + "archives` WHERE id in (" +
                          joined_ids(part) + ") order by sortrank desc, id desc");
        if (!titles) return false;
        for (bool more = titles->first_row(); more; more = titles->next_row())
            items.push_back(
                {text_to_int(titles->field_text("id")), std::string(titles->field_text("title"))});
    }
    for (std::size_t row = 0; row < list.row_count(); ++row)
        list.set_cell(
            row, content_col::kBody,
            double_single_quotes(special_body(undo_quote_doubling(list.cell(row, content_col::kDescription)),
                                              nodes[row], items)));
    return true;
}

}  // namespace dede::site_migration
