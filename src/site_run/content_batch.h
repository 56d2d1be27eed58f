#pragma once
// A content kind's archives read in id batches, as its query button lists
// them: the run's content steps and the site check read the same rows.

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/staging_list.h"
#include "site_run/site_categories.h"
#include "source/site_queries.h"

namespace dede::site_migration {

// What the kind's queries select; nothing when it has no categories.
std::optional<ArchiveSelection> archive_selection(const ContentKind& kind);

// The kind's next `limit` items after the DedeCMS id `after`, in the
// content list's layout; nothing when the source did not answer.
std::optional<StagingList> content_batch(SourceReader& source, std::string_view prefix,
                                         const ContentKind& kind, std::int64_t after, std::int64_t limit);

// The bodies of a batch of specials, from the nodes their body cells hold
// (addonspec.note) and the titles of the nodes' items; false when the source
// did not answer.
[[nodiscard]] bool special_bodies(SourceReader& source, std::string_view prefix, StagingList& list);

}  // namespace dede::site_migration
