#include "site_run/content_batch.h"

#include "source/row_fillers.h"
#include "source/staging_layouts.h"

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
            fill_channel_row(*kind.channel_source, *result, list, row, source.settings().zone_seconds);
        }
    }
    return list;
}

}  // namespace dede::site_migration
