#include "site_verify/verification.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

#include "common/execution_log.h"
#include "common/text.h"
#include "common/time_text.h"
#include "common/version.h"
#include "site_run/map_site.h"
#include "site_run/operation_boundary.h"
#include "site_run/run_steps.h"
#include "site_run/site_categories.h"
#include "site_run/site_run.h"
#include "site_run/step_helpers.h"
#include "site_run/target_profile.h"
#include "site_verify/archive_census.h"
#include "site_verify/settings_check.h"
#include "site_verify/stripped_tags.h"
#include "source/site_queries.h"
#include "source/sql_inputs.h"
#include "target_rows/migration_map.h"
#include "target_rows/stored_text.h"

namespace dede::site_verify {

// The run's names this file reads.
using site_migration::choose_map_site;
using site_migration::ContentKind;
using site_migration::joined_ids;
using site_migration::kIdConflict;
using site_migration::kRunBatchSize;
using site_migration::make_target_writer;
using site_migration::MapSiteAnswer;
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

// The map's entries of one kind whose DedeCMS row (in `source_table`) is
// gone, in batches of the map read along its key; false when a database did
// not answer.
bool add_deleted_of_kind(SourceReader& source, MigrationMap& map, TargetWriter& target,
                         const std::string& source_table, std::string_view source_key,
                         const std::string& kind, std::vector<MissingItem>& missing, std::string& error) {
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
            source.select("SELECT " + std::string(source_key) + " AS id FROM " + source_table + " WHERE " +
                          std::string(source_key) + " in (" + joined_ids(ids) + ")");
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
    // A step without a DedeCMS table of rows (the site's settings) or whose
    // entries name no DedeCMS row (the extended fields) has none that can go.
    for (const step_kinds::StepFacts& step : steps)
        if (step.mapped && !step.content && !step.source_table.empty()) places.push_back(&step);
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
    verification.unread.insert(verification.unread.begin(), run.unread.begin(), run.unread.end());
    // The content kinds' rows the verification names itself, and the other
    // steps' rows changed or deleted in NuvokCMS; that DedeCMS changed them
    // too, that their update failed, and the other steps' rows that failed,
    // were cut or came with a caveat, only the run knows.
    for (const WriteProblem& problem : run.problems) {
        const step_kinds::StepFacts* facts = step_kinds::step_named(problem.kind, steps);
        if (!facts || facts->content) continue;
        MissingReason reason = MissingReason::update_failed;
        if (problem.left == site_migration::LeftToNuvok::both_changed) {
            reason = MissingReason::both_changed;
        } else if (problem.left != site_migration::LeftToNuvok::no) {
            continue;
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
        std::erase_if(verification.missing, [&problem](const MissingItem& item) {
            return item.kind == problem.kind && item.id == problem.id &&
                   item.reason == MissingReason::changed_in_nuvok;
        });
        verification.missing.push_back(
            {problem.kind, problem.id, 0, problem.title, reason,
             problem.columns.empty() ? problem.error : joined_columns(problem.columns)});
    }
}

// The steps the step table gives a line beside the content kinds, from the
// run, and each row they did not write (those left to NuvokCMS or not
// updated take_from_run names); a tag whose item the map does not name is
// left out for that reason. False when the target did not answer.
bool add_others(const RunResult& run, std::span<const step_kinds::StepFacts> steps, MigrationMap& map,
                Verification& verification) {
    for (const step_kinds::StepFacts& facts : steps) {
        if (facts.verified_label.empty()) continue;
        for (const StepProgress& step : run.steps) {
            if (step.name != facts.name) continue;
            // A row rewritten in place is in the target as much as one written or already there.
            OtherTotal other{std::string(facts.name), std::string(facts.verified_label), step.total,
                             step.written + step.already_there + step.updated};
            std::vector<const WriteProblem*> problems;
            std::vector<std::int64_t> ids;
            for (const WriteProblem& problem : run.problems)
                if (problem.kind == facts.name && !problem.written && !problem.update &&
                    problem.left == site_migration::LeftToNuvok::no) {
                    problems.push_back(&problem);
                    ids.push_back(problem.id);
                }
            std::map<std::int64_t, std::int64_t> items;
            if (facts.name == "tags" && !ids.empty()) {
                auto found = map.items_of(joined_ids(ids));
                if (!found) return false;
                items = std::move(*found);
            }
            for (const WriteProblem* problem : problems) {
                MissingItem item{problem->kind, problem->id, 0, {}, MissingReason::write_failed,
                                 problem->error};
                if (facts.name == "tags" && !items.contains(problem->id)) {
                    item.reason = MissingReason::item_not_migrated;
                    item.detail.clear();
                    ++other.left_out;
                }
                verification.missing.push_back(std::move(item));
            }
            verification.others.push_back(std::move(other));
        }
    }
    return true;
}

Verification checked_site(const SiteProfile& profile, const RunResult* run,
                          std::span<const step_kinds::StepFacts> steps);

// The categories, single pages and links the run wrote that NuvokCMS changed
// or deleted since; false when the target did not answer.
bool add_edited_others(MigrationMap& map, std::span<const step_kinds::StepFacts> steps,
                       Verification& verification) {
    for (const step_kinds::StepFacts& step : steps) {
        // A step that restores the rows it replaced (the site's settings) names its own edits.
        if (!step.mapped || step.content || step.restores) continue;
        // A kind the map holds no entry of may lack its table (friend links left out).
        const auto kinds = map.kinds_of(step);
        if (!kinds) return false;
        if (kinds->empty()) continue;
        const auto entries = map.entries(step_kinds::map_kind_of(step));
        if (!entries) return false;
        for (const auto& [id, entry] : *entries)
            if (!entry.row_there || entry.changed)
                verification.missing.push_back(
                    {std::string(step.name),
                     id,
                     0,
                     {},
                     entry.row_there ? MissingReason::changed_in_nuvok : MissingReason::deleted_in_nuvok,
                     {}});
    }
    return true;
}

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
    MigrationMap map(*writer, steps);
    // A target no run has written yet has no map; an empty one says as much.
    if (!writer->open() || !map.start_run()) {
        verification.error = "无法读取NUVOKCMS数据库：" + writer->error();
        return verification;
    }
    // Only the profile's own site's entries, when the map holds several.
    if (const MapSiteAnswer map_site = choose_map_site(map, profile, false); !map_site.refusal.empty()) {
        verification.error = map_site.refusal;
        return verification;
    } else if (!map_site.answered) {
        verification.error = "无法读取NUVOKCMS数据库：" + writer->error();
        return verification;
    }
    // Categories the run put under another code are looked for there.
    if (const auto codes = map.category_codes()) site->follow(*codes);
    if (!count_archives({source, *writer, map, *site, profile, run}, verification)) return verification;
    if (!add_stripped_bodies(map, verification) || (run && !add_others(*run, steps, map, verification)) ||
        !add_edited_others(map, steps, verification)) {
        verification.error = "无法读取NUVOKCMS数据库：" + writer->error();
        return verification;
    }
    if (profile.options.includes(step_kinds::Part::settings) &&
        step_kinds::step_named(step_kinds::part_facts(step_kinds::Part::settings).name, steps) &&
        !check_site_settings(source, *writer, map, profile, run, verification))
        return verification;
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
        verification.others.clear();
    }
    return verification;
}

}  // namespace

}  // namespace dede::site_verify
