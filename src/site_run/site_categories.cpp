#include "site_run/site_categories.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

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
    // DedeCMS lets an item stand in a category of another channel type (an
    // image set in an article category): each kind also takes the categories
    // that hold its items, whatever their type.
    std::optional<ResultSet> held = source.select("SELECT typeid, channel FROM " + profile.source.prefix +
                                                  "archives group by typeid, channel");
    // A missing or crashed archives table is the content steps' to name; the categories still go.
    if (!held && !source.server_refused()) return std::nullopt;
    std::map<int, std::set<std::int64_t>> holding;  // channel -> categories with its items
    std::set<std::int64_t> known;
    for (const SiteCategory& category : site.categories_) known.insert(category.id);
    for (bool more = held && held->first_row(); more; more = held->next_row())
        if (const std::int64_t id = text_to_int(held->field_text("typeid")); known.contains(id))
            holding[static_cast<int>(text_to_int(held->field_text("channel")))].insert(id);
    const auto with_holders = [&holding](std::vector<std::int64_t>& ids, std::string_view channel) {
        const auto it = holding.find(static_cast<int>(text_to_int(channel)));
        if (it == holding.end()) return;
        std::set<std::int64_t> all(ids.begin(), ids.end());
        all.insert(it->second.begin(), it->second.end());
        ids.assign(all.begin(), all.end());
    };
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
        with_holders(content.category_ids, content.channel);
        // Specials have no category type of their own: a site without any
        // has no step for them (not a line "专题 0" in every summary).
        if (content.category_ids.empty() && kind.channel->extra == ChannelSource::Extra::special_nodes)
            continue;
        site.kinds_.push_back(std::move(content));
    }
    if (runs(profile.options, Part::custom) && !profile.custom_models.empty()) {
        // A backup made on Windows folds table names to lower case
        // (hssj_projectArticle becomes hssj_projectarticle): a model's table
        // is the one of its name in any case, where its own spelling is not there.
        std::optional<ResultSet> tables = source.select("SHOW TABLES");
        if (!tables) return std::nullopt;
        std::vector<std::string> names;
        for (bool more = tables->first_row(); more; more = tables->next_row())
            names.emplace_back(tables->field_at(0));
        const auto held_name = [&names](const std::string& table) {
            if (std::find(names.begin(), names.end(), table) != names.end()) return table;
            for (const std::string& name : names)
                if (ascii_lower(name) == ascii_lower(table)) return name;
            return table;
        };
        for (const CustomModel& model : profile.custom_models) {
            ContentKind content{"custom:" + model.table,
                                map_kind_label("custom:" + model.table),
                                held_name(model.table),
                                model.channel,
                                {},
                                nullptr,
                                &model};
            // A list that is not plain ids is refused by the custom step itself.
            if (const auto ids = id_list_for_sql(model.categories)) {
                for (const std::string& id : split_id_list(*ids))
                    content.category_ids.push_back(text_to_int(id));
                // Its own type's categories are those the profile names; of the others, those with its items.
                std::vector<std::int64_t> elsewhere;
                with_holders(elsewhere, content.channel);
                for (const std::int64_t id : elsewhere)
                    if (const SiteCategory* category = site.find(id);
                        category && std::to_string(category->channel) != content.channel &&
                        std::find(content.category_ids.begin(), content.category_ids.end(), id) ==
                            content.category_ids.end())
                        content.category_ids.push_back(id);
            }
            site.kinds_.push_back(std::move(content));
        }
    }
    return site;
}

const SiteCategory* SiteCategories::find(std::int64_t dede_id) const {
    for (const SiteCategory& category : categories_)
        if (category.id == dede_id) return &category;
    return nullptr;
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

// An empty list gives an empty text, and MySQL rejects IN (), so a caller building such a
// condition must check for ids first, as the rollback does.
std::string joined_ids(const std::vector<std::int64_t>& ids) {
    std::string text;
    for (std::int64_t id : ids) {
        if (!text.empty()) text += ',';
        text += std::to_string(id);
    }
    return text;
}

}  // namespace dede::site_migration
