#include "site_verify/verification.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

#include "common/execution_log.h"
#include "common/text.h"
#include "common/time_text.h"
#include "common/version.h"
#include "site_run/operation_boundary.h"
#include "site_run/run_steps.h"
#include "site_run/site_categories.h"
#include "site_run/site_run.h"
#include "site_run/step_helpers.h"
#include "site_run/target_profile.h"
#include "source/site_queries.h"
#include "source/sql_inputs.h"
#include "target_rows/migration_map.h"
#include "target_rows/stored_text.h"

namespace dede::site_verify {

// The run's names this file reads.
using site_migration::ContentKind;
using site_migration::joined_ids;
using site_migration::kIdConflict;
using site_migration::kRunBatchSize;
using site_migration::make_target_writer;
using site_migration::profile_refusal;
using site_migration::RunOutcome;
using site_migration::RunResult;
using site_migration::SiteCategories;
using site_migration::SiteCategory;
using site_migration::source_settings;
using site_migration::StepProgress;
using site_migration::WriteProblem;
using site_profile::SiteProfile;

namespace {

// What the verification keeps of the target: small, whatever the site's size.
struct TargetItems {
    std::set<std::string> codes;  // zq_content_sort
};

std::optional<TargetItems> read_target(TargetWriter& target) {
    TargetItems read;
    const auto codes = target.select("SELECT scode FROM zq_content_sort");
    if (!codes) return std::nullopt;
    for (const auto& row : *codes) read.codes.insert(row.at(0));
    return read;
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
                                        const std::vector<std::int64_t>& ids, bool keep_ids) {
    BatchPlaces places;
    if (ids.empty()) return places;
    const std::string listed = joined_ids(ids);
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

// The map's entries of one kind whose DedeCMS row (in `source_table`) is
// gone, in batches of the map read along its key; false when a database did
// not answer.
bool add_deleted_of_kind(SourceReader& source, MigrationMap& map, TargetWriter& target,
                         const std::string& source_table, std::string_view key, const std::string& kind,
                         std::vector<MissingItem>& missing, std::string& error) {
    std::int64_t after = -1;
    while (true) {
        const auto entries = map.titled_entries(kind, after, kRunBatchSize);
        if (!entries) {
            error = "无法读取NUVOKCMS数据库：" + target.error();
            return false;
        }
        if (entries->empty()) return true;
        std::vector<std::int64_t> ids;
        for (const auto& entry : *entries) ids.push_back(entry.dede_id);
        after = ids.back();
        std::optional<ResultSet> present =
            source.select("SELECT " + std::string(key) + " AS id FROM " + source_table + " WHERE " +
                          std::string(key) + " in (" + joined_ids(ids) + ")");
        if (!present) {
            error = source.failure_words() + "：" + source.error();
            return false;
        }
        std::set<std::int64_t> there;
        for (bool more = present->first_row(); more; more = present->next_row())
            there.insert(text_to_int(present->field_text("id")));
        for (const auto& entry : *entries)
            if (!there.contains(entry.dede_id))
                missing.push_back(
                    {kind, entry.dede_id, 0, shown_text(entry.title), MissingReason::deleted_in_dede, {}});
    }
}

// The map's entries whose DedeCMS row is gone; false when a database did not
// answer (`error` says which). Each kind is read along the map's key (kind,
// DedeCMS id), so a batch costs the same at the end of a large map as at its
// start; the content kinds' entries are listed together by DedeCMS id, then
// each other mapped step's.
bool add_deleted_items(SourceReader& source, MigrationMap& map, TargetWriter& target,
                       std::span<const step_kinds::StepFacts> steps, const std::string& prefix,
                       std::vector<MissingItem>& missing, std::string& error) {
    std::vector<const step_kinds::StepFacts*> places;
    for (const step_kinds::StepFacts& step : steps)
        if (step.mapped && step.content && places.empty()) places.push_back(&step);
    for (const step_kinds::StepFacts& step : steps)
        if (step.mapped && !step.content) places.push_back(&step);
    for (const step_kinds::StepFacts* place : places) {
        const auto kinds = map.kinds_of(*place);
        if (!kinds) {
            error = "无法读取NUVOKCMS数据库：" + target.error();
            return false;
        }
        const std::size_t first = missing.size();
        for (const std::string& kind : *kinds)
            if (!add_deleted_of_kind(source, map, target, prefix + std::string(place->source_table),
                                     place->source_key, kind, missing, error))
                return false;
        std::stable_sort(missing.begin() + static_cast<std::ptrdiff_t>(first), missing.end(),
                         [](const MissingItem& a, const MissingItem& b) { return a.id < b.id; });
    }
    return true;
}

std::string joined_columns(const std::vector<std::string>& columns) {
    std::string text;
    for (const std::string& column : columns) (text.empty() ? text : text += ", ") += column;
    return text;
}

}  // namespace

namespace {

// The header of the report, and what only the run knew: the steps the step
// table gives a line beside the content kinds.
void take_from_run(Verification& verification, const RunResult& run,
                   std::span<const step_kinds::StepFacts> steps) {
    verification.started = run.started;
    verification.ended = run.ended;
    verification.seconds = run.seconds;
    verification.files = run.files;
    verification.urls = run.urls;
    if (run.outcome == RunOutcome::stopped) verification.stopped = run.message;
    verification.not_updated = run.changed();
    verification.unread = run.unread;
    // The other steps' rows: left to NuvokCMS, not updated, failed, cut or
    // come with a caveat; the content kinds' rows the verification names itself.
    for (const WriteProblem& problem : run.problems) {
        const step_kinds::StepFacts* facts = step_kinds::step_named(problem.kind, steps);
        if (!facts || facts->content) continue;
        MissingReason reason = MissingReason::update_failed;
        if (problem.left == site_migration::LeftToNuvok::both_changed) {
            reason = MissingReason::both_changed;
        } else if (problem.left == site_migration::LeftToNuvok::deleted_in_nuvok) {
            reason = MissingReason::deleted_in_nuvok;
        } else if (problem.update && !problem.written) {
            reason = MissingReason::update_failed;
        } else if (!facts->mapped || problem.beside_own) {
            continue;  // a row beside NuvokCMS's own the census names
        } else if (!problem.written) {
            reason = MissingReason::write_failed;
        } else if (!problem.columns.empty()) {
            reason = MissingReason::value_cut;
        } else if (!problem.error.empty()) {
            reason = MissingReason::needs_attention;
        } else {
            continue;
        }
        verification.missing.push_back(
            {problem.kind, problem.id, 0, problem.title, reason,
             problem.columns.empty() ? problem.error : joined_columns(problem.columns)});
    }
    for (const step_kinds::StepFacts& facts : steps) {
        if (facts.verified_label.empty()) continue;
        for (const StepProgress& step : run.steps)
            if (step.name == facts.name)
                verification.others.push_back(
                    {std::string(facts.verified_label), step.total, step.written + step.already_there});
    }
}

Verification checked_site(const SiteProfile& profile, const RunResult* run,
                          std::span<const step_kinds::StepFacts> steps);

}  // namespace

Verification verify_site(const SiteProfile& profile, const RunResult* run,
                         std::span<const step_kinds::StepFacts> steps) {
    const auto start = std::chrono::steady_clock::now();
    const std::string started = current_time_text();
    Verification verification;
    if (std::string what;
        !site_migration::within_boundary([&] { verification = checked_site(profile, run, steps); }, what)) {
        verification = Verification();
        verification.error = "校验意外中止（" + what + "）";
    }
    verification.version = std::string(kVersion);
    verification.backup_gaps = profile.source.backup_gaps;
    if (run) {
        take_from_run(verification, *run, steps);
    } else {
        verification.started = started;
        verification.ended = current_time_text();
        verification.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return verification;
}

namespace {

Verification checked_site(const SiteProfile& profile, const RunResult* run,
                          std::span<const step_kinds::StepFacts> steps) {
    Verification verification;
    if (std::string refusal = profile_refusal(profile); !refusal.empty()) {
        verification.error = std::move(refusal);
        return verification;
    }
    SourceReader source(source_settings(profile.source));
    auto site = SiteCategories::read(source, profile);
    if (!site) {
        verification.error = "无法读取织梦分类表：" + source.error();
        return verification;
    }
    ExecutionLog unused_log;
    std::unique_ptr<TargetWriter> writer = make_target_writer(profile.target, unused_log);
    std::optional<TargetItems> target;
    MigrationMap map(*writer, steps);
    // A target no run has written yet has no map; an empty one says as much.
    if (writer->open() && map.start_run()) target = read_target(*writer);
    if (!target) {
        verification.error = "无法读取NUVOKCMS数据库：" + writer->error();
        return verification;
    }
    // Categories the run put under another code are looked for there.
    if (const auto codes = map.category_codes()) site->follow(*codes);
    const RunProblems problems(run);
    std::map<std::int64_t, const SiteCategory*> by_id;
    for (const SiteCategory& category : site->all()) by_id[category.id] = &category;

    for (const ContentKind& kind : site->content_kinds()) {
        KindTotal total{kind.name, kind.label, 0, 0};
        std::map<std::int64_t, CategoryCheck> checks;
        for (std::int64_t id : kind.category_ids) {
            const auto it = by_id.find(id);
            checks[id] = CategoryCheck{id,        it == by_id.end() ? std::string() : it->second->name,
                                       kind.name, std::to_string(site->code(id)),
                                       0,         0};
        }
        if (!kind.category_ids.empty() && is_sql_name(kind.addon_table) && is_whole_number(kind.channel)) {
            const ArchiveSelection chosen{kind.addon_table, joined_ids(kind.category_ids), kind.channel};
            std::int64_t after = 0;
            while (true) {
                std::optional<ResultSet> rows = source.select(
                    archive_census_statement(profile.source.prefix, chosen, after, kRunBatchSize));
                if (!rows) {
                    verification.error = source.failure_words() + "：" + source.error();
                    return verification;
                }
                if (rows->row_count() == 0) break;
                std::vector<std::int64_t> ids;
                for (bool more = rows->first_row(); more; more = rows->next_row())
                    ids.push_back(text_to_int(rows->field_text("id")));
                const auto places = batch_places(*writer, map, kind.name, ids, profile.options.keep_ids);
                if (!places) {
                    verification.error = "无法读取NUVOKCMS数据库：" + writer->error();
                    return verification;
                }
                for (bool more = rows->first_row(); more; more = rows->next_row()) {
                    const std::int64_t id = text_to_int(rows->field_text("id"));
                    after = id;
                    const std::int64_t category = text_to_int(rows->field_text("typeid"));
                    CategoryCheck& check = checks[category];
                    MissingItem item{kind.name,
                                     id,
                                     category,
                                     std::string(rows->field_text("title")),
                                     MissingReason::write_failed,
                                     {}};
                    const bool withdrawn =
                        text_to_int(rows->field_text("arcrank")) != 0 || rows->field_text("aid").empty();
                    const WriteProblem* problem = problems.find(kind.name, id);
                    if (withdrawn && places->migrated.contains(id)) {
                        // The run wrote it while DedeCMS published it.
                        item.reason = !places->shown.contains(id)      ? MissingReason::withdrawn_hidden
                                      : profile.options.hide_withdrawn ? MissingReason::withdrawn_shown
                                                                       : MissingReason::withdrawn_named;
                    } else if (text_to_int(rows->field_text("arcrank")) != 0) {
                        item.reason = MissingReason::not_published;
                    } else if (rows->field_text("aid").empty()) {
                        item.reason = MissingReason::no_addon_row;
                    } else {
                        ++check.listed;
                        // Only the map says that an item was migrated.
                        if (places->deleted.contains(id) && target->codes.contains(check.code)) {
                            // Not in the target, by the webmaster's hand: no run writes it again unasked.
                            item.reason = MissingReason::deleted_in_nuvok;
                        } else if (places->migrated.contains(id)) {
                            ++check.in_target;
                            if (problem && problem->left == site_migration::LeftToNuvok::both_changed) {
                                item.reason = MissingReason::both_changed;
                                item.detail = problem->error;
                            } else if (problem && problem->update && !problem->written) {
                                item.reason = MissingReason::update_failed;
                                item.detail = problem->error;
                            } else if (places->changed.contains(id)) {
                                item.reason = MissingReason::changed_in_nuvok;
                            } else if (problem && problem->written && !problem->columns.empty()) {
                                item.reason = MissingReason::value_cut;
                                item.detail = joined_columns(problem->columns);
                            } else {
                                continue;
                            }
                        } else if (places->held.contains(id)) {
                            item.reason = MissingReason::id_conflict;
                        } else if (problem) {
                            item.detail = problem->error;
                        } else if (run && run->outcome != RunOutcome::completed) {
                            // Its category may be missing only because the run had not come to it.
                            item.reason = MissingReason::not_reached;
                        } else if (!target->codes.contains(check.code)) {
                            item.reason = MissingReason::category_without_code;
                        }
                    }
                    verification.missing.push_back(std::move(item));
                }
            }
        }
        for (auto& [id, check] : checks) {
            total.listed += check.listed;
            total.in_target += check.in_target;
            verification.categories.push_back(check);
        }
        verification.totals.push_back(total);
    }
    if (run)
        for (const WriteProblem& problem : run->problems)
            if (problem.beside_own)
                verification.missing.push_back(
                    {problem.kind, problem.id, 0, {}, MissingReason::beside_nuvok_own, problem.error});
    if (!add_deleted_items(source, map, *writer, steps, profile.source.prefix, verification.missing,
                           verification.error)) {
        verification.categories.clear();
        verification.totals.clear();
        verification.missing.clear();
    }
    return verification;
}

}  // namespace

}  // namespace dede::site_verify
