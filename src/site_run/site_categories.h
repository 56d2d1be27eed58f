#pragma once
// The DedeCMS categories as the run and the verification see them: each with
// the NuvokCMS code its items go to, and the category ids of every kind.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "site_profile/site_profile.h"
#include "step_kinds/step_kinds.h"

namespace dede {
class SourceReader;
struct ChannelSource;
}  // namespace dede

namespace dede::site_migration {

struct SiteCategory {
    std::int64_t id = 0;
    std::int64_t parent = 0;
    std::string name;
    int channel = 0;    // channeltype
    int page_kind = 0;  // ispart: 1 a single page
};

// A content kind the run moves in id batches: the four channels and each custom model.
struct ContentKind {
    std::string name;         // "articles", ..., "custom:TABLE"
    std::string label;        // "文章" ...
    std::string addon_table;  // prefix included
    std::string channel;
    // Its channel's categories (a custom model's: the profile's), then those
    // of another type that hold its items; a channel's in DedeCMS id order.
    std::vector<std::int64_t> category_ids;
    const ChannelSource* channel_source = nullptr;     // a channel kind
    const site_profile::CustomModel* model = nullptr;  // a custom model
};

class SiteCategories {
public:
    // Reads arctype; nothing when the source did not answer (the reader says why).
    [[nodiscard]] static std::optional<SiteCategories> read(SourceReader& source,
                                                            const site_profile::SiteProfile& profile);

    const std::vector<SiteCategory>& all() const { return categories_; }
    // The category of that DedeCMS id; nothing when arctype has none.
    const SiteCategory* find(std::int64_t dede_id) const;
    // The NuvokCMS code of a DedeCMS category: where the run put it, else the
    // profile's map's, else its own id.
    std::int64_t code(std::int64_t dede_id) const;
    // The category went in under `code`: its row's, or another than it would
    // have had, which a category of NuvokCMS's own holds.
    void moved(std::int64_t dede_id, std::int64_t code) { moved_[dede_id] = code; }
    // The codes the migration map's category rows have (DedeCMS id to the
    // NuvokCMS code as text), where they differ from the planned ones.
    void follow(const std::map<std::int64_t, std::string>& codes);
    // The profile's content kinds, in run order, with their categories.
    const std::vector<ContentKind>& content_kinds() const { return kinds_; }

private:
    const site_profile::SiteProfile* profile_ = nullptr;
    std::vector<SiteCategory> categories_;
    std::vector<ContentKind> kinds_;
    std::map<std::int64_t, std::int64_t> moved_;
};

// Whether the profile's parts include `part`.
[[nodiscard]] bool runs(const site_profile::MigrationOptions& options, step_kinds::Part part);

// "1,2,5", as the id buttons write them into both boxes (without the final comma).
std::string joined_ids(const std::vector<std::int64_t>& ids);

}  // namespace dede::site_migration
