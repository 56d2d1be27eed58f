#include "site_verify/archive_census.h"

#include <algorithm>
#include <map>
#include <set>

#include "common/text.h"
#include "site_run/run_steps.h"
#include "site_run/site_categories.h"
#include "site_run/step_helpers.h"
#include "site_run/step_table.h"
#include "source/row_fillers.h"
#include "source/site_queries.h"
#include "target_rows/migration_map.h"

namespace dede::site_verify {

using site_migration::ContentKind;
using site_migration::joined_ids;
using site_migration::kRunBatchSize;
using site_migration::RunOutcome;
using site_migration::RunResult;
using site_migration::SiteCategories;
using site_migration::WriteProblem;

namespace {

// Where the archives of one channel go: a kind of the run, or none and why.
struct ChannelPlace {
    std::string name;   // the kind's name ("articles", "custom:TABLE", "specials" ...)
    std::string label;  // "文章" ...
    const ContentKind* kind = nullptr;
    std::string left_out;  // why its items are not migrated, when no kind of the run takes them
    // The profile asks for its part, but no category of the site holds its items.
    bool homeless = false;
};

ChannelPlace place_of(int channel, const SiteCategories& site, const site_profile::SiteProfile& profile) {
    for (const ContentKind& kind : site.content_kinds())
        if (text_to_int(kind.channel) == channel) return {kind.name, kind.label, &kind, {}};
    for (const site_migration::StepKind& kind : site_migration::standard_step_kinds()) {
        if (!kind.channel || !kind.facts.part || text_to_int(kind.channel->channel) != channel) continue;
        const std::string_view part = step_kinds::part_facts(*kind.facts.part).name;
        return {std::string(kind.facts.name), std::string(kind.facts.label), nullptr,
                "配置的 parts 中没有 " + std::string(part),
                site_migration::runs(profile.options, *kind.facts.part)};
    }
    const std::string number = std::to_string(channel);
    return {"channel:" + number, "频道 " + number, nullptr, "配置中没有频道 " + number + " 的自定义模型"};
}

// What the verification keeps of the target: small, whatever the site's size.
std::optional<std::set<std::string>> target_codes(TargetWriter& target) {
    std::set<std::string> codes;
    const auto rows = target.select("SELECT scode FROM zq_content_sort");
    if (!rows) return std::nullopt;
    for (const auto& row : *rows) codes.insert(row.at(0));
    return codes;
}

// Of one batch's ids, those the migration map links to a row of zq_content
// (migrated), of those the rows changed since the run wrote them, and those
// whose id a row outside the map holds (conflicts); nothing when the target
// did not answer.
struct BatchPlaces {
    std::set<std::int64_t> migrated;
    std::set<std::int64_t> changed;
    std::set<std::int64_t> held;
    std::set<std::int64_t> deleted;  // the map names them, their rows are gone
    std::set<std::int64_t> shown;    // of the migrated, those whose row NuvokCMS shows (status '1')
};
std::optional<BatchPlaces> batch_places(TargetWriter& target, MigrationMap& map, const std::string& kind,
                                        const std::string& listed, bool keep_ids) {
    BatchPlaces places;
    const auto mapped = map.entries(kind, listed);
    if (!mapped) return std::nullopt;
    std::string row_ids;
    std::map<std::int64_t, std::int64_t> item_of_row;
    for (const auto& [id, entry] : *mapped) {
        if (!entry.row_there) {
            places.deleted.insert(id);
            continue;
        }
        places.migrated.insert(id);
        if (entry.changed) places.changed.insert(id);
        item_of_row[entry.nuvok_id] = id;
        (row_ids.empty() ? row_ids : row_ids += ',') += std::to_string(entry.nuvok_id);
    }
    if (!row_ids.empty()) {
        const auto shown =
            target.select("SELECT id FROM zq_content WHERE status = '1' AND id in (" + row_ids + ")");
        if (!shown) return std::nullopt;
        for (const auto& row : *shown) places.shown.insert(item_of_row[text_to_int(row.at(0))]);
    }
    if (!keep_ids) return places;
    const auto rows = target.select("SELECT id FROM zq_content WHERE id in (" + listed + ")");
    if (!rows) return std::nullopt;
    for (const auto& row : *rows) places.held.insert(text_to_int(row.at(0)));
    return places;
}

// What the run knew about its items: the database's error, or the cut columns.
class RunProblems {
public:
    explicit RunProblems(const RunResult* run) {
        if (run)
            for (const WriteProblem& problem : run->problems) by_item_[{problem.kind, problem.id}] = &problem;
    }
    const WriteProblem* find(const std::string& kind, std::int64_t id) const {
        const auto it = by_item_.find({kind, id});
        return it == by_item_.end() ? nullptr : it->second;
    }

private:
    std::map<std::pair<std::string, std::int64_t>, const WriteProblem*> by_item_;
};

struct Archive {
    std::int64_t id = 0, category = 0;
    int channel = 0;
    bool published = false;
    std::string title;
};

class Census {
public:
    Census(const CensusInputs& in, Verification& v) : in_(in), v_(v), problems_(in.run) {
        // The run's kinds come first, each with its categories, also when they hold nothing.
        for (const ContentKind& kind : in.site.content_kinds()) {
            const ChannelPlace& place = place_for(static_cast<int>(text_to_int(kind.channel)));
            for (const std::int64_t id : kind.category_ids) check(place, id);
        }
    }

    [[nodiscard]] bool read() {
        const auto codes = target_codes(in_.target);
        if (!codes) return target_failed();
        codes_ = *codes;
        const std::string& prefix = in_.profile.source.prefix;
        for (std::int64_t after = -1;;) {
            std::optional<ResultSet> rows = in_.source.select(
                "SELECT id, typeid, channel, title, arcrank FROM `" + prefix + "archives` WHERE id > " +
                std::to_string(after) + " order by id limit " + std::to_string(kRunBatchSize));
            if (!rows) {
                // A table the server will not read is named with its words, as the run names it.
                if (!in_.source.server_refused()) return source_failed();
                if (!in_.run) v_.unread.push_back({"内容", in_.source.error()});
                break;
            }
            std::vector<Archive> batch;
            for (bool more = rows->first_row(); more; more = rows->next_row())
                batch.push_back({text_to_int(rows->field_text("id")), text_to_int(rows->field_text("typeid")),
                                 static_cast<int>(text_to_int(rows->field_text("channel"))),
                                 text_to_int(rows->field_text("arcrank")) == 0,
                                 std::string(rows->field_text("title"))});
            if (batch.empty()) break;
            after = batch.back().id;
            if (!take(batch)) return false;
        }
        for (auto& [key, check] : checks_) v_.categories.push_back(std::move(check));
        return true;
    }

private:
    const ChannelPlace& place_for(int channel) {
        auto it = places_.find(channel);
        if (it == places_.end()) {
            it = places_.emplace(channel, place_of(channel, in_.site, in_.profile)).first;
            kind_index_[it->second.name] = v_.totals.size();
            v_.totals.push_back({it->second.name, it->second.label, 0, 0});
        }
        return it->second;
    }
    KindTotal& total(const ChannelPlace& place) { return v_.totals[kind_index_.at(place.name)]; }
    CategoryCheck& check(const ChannelPlace& place, std::int64_t category) {
        auto [it, added] = checks_.try_emplace({kind_index_.at(place.name), category});
        if (added) {
            const site_migration::SiteCategory* known = in_.site.find(category);
            it->second = {category,   known ? known->name : std::string(),
                          place.name, known ? std::to_string(in_.site.code(category)) : std::string(),
                          0,          0};
        }
        return it->second;
    }

    // One batch of archives: each counted, and each one not in the target named with its reason.
    [[nodiscard]] bool take(const std::vector<Archive>& batch) {
        // The items of the run's kinds, by kind, whose addon rows and places
        // are asked once a batch (an unpublished one may have been migrated
        // while DedeCMS published it).
        std::map<const ContentKind*, std::vector<std::int64_t>> asked;
        for (const Archive& item : batch) {
            const ChannelPlace& place = place_for(item.channel);
            if (place.kind) asked[place.kind].push_back(item.id);
        }
        std::map<const ContentKind*, std::pair<std::set<std::int64_t>, BatchPlaces>> answers;
        for (const auto& [kind, ids] : asked) {
            const std::string listed = joined_ids(ids);
            std::optional<ResultSet> addon = in_.source.select("SELECT aid FROM `" + kind->addon_table +
                                                               "` WHERE aid in (" + listed + ")");
            if (!addon) return source_failed();
            auto& [with_addon, places] = answers[kind];
            for (bool more = addon->first_row(); more; more = addon->next_row())
                with_addon.insert(text_to_int(addon->field_text("aid")));
            const auto found =
                batch_places(in_.target, in_.map, kind->name, listed, in_.profile.options.keep_ids);
            if (!found) return target_failed();
            places = *found;
        }
        for (const Archive& archive : batch) {
            const ChannelPlace& place = place_for(archive.channel);
            CategoryCheck& category = check(place, archive.category);
            KindTotal& kind_total = total(place);
            ++category.all;
            ++kind_total.all;
            MissingItem item{
                place.name, archive.id, archive.category, archive.title, MissingReason::write_failed, {}};
            const ContentKind* kind = place.kind;
            const bool with_addon = kind && answers[kind].first.contains(archive.id);
            const BatchPlaces* places = kind ? &answers[kind].second : nullptr;
            if (kind && (!archive.published || !with_addon) && places->migrated.contains(archive.id)) {
                // The run wrote it while DedeCMS published it.
                item.reason = !places->shown.contains(archive.id)  ? MissingReason::withdrawn_hidden
                              : in_.profile.options.hide_withdrawn ? MissingReason::withdrawn_shown
                                                                   : MissingReason::withdrawn_named;
            } else if (!archive.published) {
                item.reason = MissingReason::not_published;
            } else if (!kind && !place.homeless) {
                item.reason = MissingReason::kind_not_migrated;
                item.detail = place.left_out;
            } else if (!in_.site.find(archive.category)) {
                // Every NuvokCMS item stands in a category (a special's may be none).
                item.reason = MissingReason::category_without_code;
                item.detail = archive.category == 0 ? "没有所在分类" : "织梦中没有这个分类";
            } else if (!kind) {
                item.reason = MissingReason::kind_not_migrated;
                item.detail = place.left_out;
            } else if (std::find(kind->category_ids.begin(), kind->category_ids.end(), archive.category) ==
                       kind->category_ids.end()) {
                // A custom model's categories are the profile's.
                item.reason = MissingReason::kind_not_migrated;
                item.detail = "分类不在配置的自定义模型分类中";
            } else if (!with_addon) {
                item.reason = MissingReason::no_addon_row;
            } else if (!listed(*places, category, kind_total, item)) {
                continue;
            }
            v_.missing.push_back(std::move(item));
        }
        return true;
    }

    // An item the run should have moved: false when it is in the target as it was.
    bool listed(const BatchPlaces& places, CategoryCheck& category, KindTotal& kind_total,
                MissingItem& item) {
        ++category.listed;
        ++kind_total.listed;
        const WriteProblem* problem = problems_.find(item.kind, item.id);
        // Only the map says that an item was migrated.
        if (places.deleted.contains(item.id) && codes_.contains(category.code)) {
            // Not in the target, by the webmaster's hand: no run writes it again unasked.
            item.reason = MissingReason::deleted_in_nuvok;
        } else if (places.migrated.contains(item.id)) {
            ++category.in_target;
            ++kind_total.in_target;
            if (problem && problem->left == site_migration::LeftToNuvok::both_changed) {
                item.reason = MissingReason::both_changed;
                item.detail = problem->error;
            } else if (problem && problem->update && !problem->written) {
                item.reason = MissingReason::update_failed;
                item.detail = problem->error;
            } else if (places.changed.contains(item.id)) {
                item.reason = MissingReason::changed_in_nuvok;
            } else if (problem && problem->written && !problem->columns.empty()) {
                item.reason = MissingReason::value_cut;
                item.detail = joined_columns(problem->columns);
            } else {
                return false;
            }
        } else if (places.held.contains(item.id)) {
            item.reason = MissingReason::id_conflict;
        } else if (problem) {
            item.detail = problem->error;
        } else if (in_.run && in_.run->outcome != RunOutcome::completed) {
            // Its category may be missing only because the run had not come to it.
            item.reason = MissingReason::not_reached;
        } else if (!codes_.contains(category.code)) {
            item.reason = MissingReason::category_without_code;
        }
        return true;
    }

    [[nodiscard]] bool source_failed() {
        v_.error = in_.source.failure_words() + "：" + in_.source.error();
        return false;
    }
    [[nodiscard]] bool target_failed() {
        v_.error = "无法读取NUVOKCMS数据库：" + in_.target.error();
        return false;
    }

    const CensusInputs& in_;
    Verification& v_;
    RunProblems problems_;
    std::set<std::string> codes_;
    std::map<int, ChannelPlace> places_;
    std::map<std::string, std::size_t> kind_index_;  // the kind's row in the totals
    // By the kind's row in the totals and the DedeCMS category.
    std::map<std::pair<std::size_t, std::int64_t>, CategoryCheck> checks_;
};

}  // namespace

bool count_archives(const CensusInputs& in, Verification& verification) {
    Census census(in, verification);
    return census.read();
}

std::string joined_columns(const std::vector<std::string>& columns) {
    std::string text;
    for (const std::string& column : columns) (text.empty() ? text : text += ", ") += column;
    return text;
}

}  // namespace dede::site_verify
