#include "site_run/site_categories.h"

#include <algorithm>
#include <array>

#include "common/input_checks.h"
#include "common/text.h"
#include "site_run/step_table.h"
#include "source/row_fillers.h"
#include "source/site_queries.h"
#include "source/sql_inputs.h"
#include "target_rows/target_row.h"

using namespace dede::site_profile;
using namespace dede::step_kinds;

namespace dede::site_migration {

std::optional<SiteCategories> SiteCategories::read(SourceReader& source, const SiteProfile& profile) {
    if (!is_sql_name(profile.source.prefix)) return std::nullopt;
    std::optional<ResultSet> result =
        source.select("SELECT  * From " + profile.source.prefix + "arctype order by id asc");
    if (!result) return std::nullopt;
    SiteCategories site;
    site.profile_ = &profile;
    for (bool more = result->first_row(); more; more = result->next_row()) {
        site.categories_.push_back(
            {text_to_int(result->field_text("id")), text_to_int(result->field_text("reid")),
             std::string(result->field_text("typename")), text_to_int(result->field_text("channeltype")),
             text_to_int(result->field_text("ispart"))});
    }
    // Every category of a channel, as its id button gathers them.
    for (const StepKind& kind : standard_step_kinds()) {
        if (!kind.channel || !kind.facts.part || !runs(profile.options, *kind.facts.part)) continue;
        ContentKind content{std::string(kind.facts.name),
                            std::string(kind.facts.label),
                            profile.source.prefix + std::string(kind.channel->addon_table),
                            std::string(kind.channel->channel),
                            {},
                            kind.channel,
                            nullptr};
        for (const SiteCategory& category : site.categories_)
            if (std::to_string(category.channel) == kind.channel->channel)
                content.category_ids.push_back(category.id);
        site.kinds_.push_back(std::move(content));
    }
    if (runs(profile.options, Part::custom)) {
        for (const CustomModel& model : profile.custom_models) {
            ContentKind content{"custom:" + model.table,
                                map_kind_label("custom:" + model.table),
                                model.table,
                                model.channel,
                                {},
                                nullptr,
                                &model};
            // A list that is not plain ids is refused by the custom step itself.
            if (const auto ids = id_list_for_sql(model.categories)) {
                for (const std::string& id : split_id_list(*ids))
                    content.category_ids.push_back(text_to_int(id));
            }
            site.kinds_.push_back(std::move(content));
        }
    }
    return site;
}

std::int64_t SiteCategories::code(std::int64_t dede_id) const {
    if (const auto moved = moved_.find(dede_id); moved != moved_.end()) return moved->second;
    const auto it = profile_->category_map.find(dede_id);
    return it == profile_->category_map.end() ? dede_id : it->second;
}

void SiteCategories::follow(const std::map<std::int64_t, std::string>& codes) {
    // A code that is no number cannot be an item's category code as the run writes it.
    for (const auto& [dede_id, code] : codes)
        if (is_whole_number(code) && text_to_int(code) != this->code(dede_id))
            moved(dede_id, text_to_int(code));
}

bool runs(const MigrationOptions& options, Part part) {
    return std::find(options.parts.begin(), options.parts.end(), part) != options.parts.end();
}

std::string joined_ids(const std::vector<std::int64_t>& ids) {
    std::string text;
    for (std::int64_t id : ids) {
        if (!text.empty()) text += ',';
        text += std::to_string(id);
    }
    return text;
}

}  // namespace dede::site_migration
