#include "site_verify/settings_check.h"

#include "common/text.h"
#include "site_run/site_settings.h"
#include "source/site_queries.h"
#include "target_rows/migration_map.h"
#include "target_rows/stored_text.h"

namespace dede::site_verify {

using site_migration::RunOutcome;

namespace {

constexpr std::string_view kTable = "zq_site";

// The labels of the settings whose shown value is not DedeCMS's, "、" between them.
std::string differing(const std::vector<std::string>& wanted, const std::vector<std::string>& stored) {
    std::string labels;
    const auto settings = site_migration::site_settings();
    for (std::size_t k = 0; k < settings.size() && k < wanted.size(); ++k)
        if (k >= stored.size() || shown_text(stored[k]) != wanted[k])
            (labels.empty() ? labels : labels += "、") += std::string(settings[k].label);
    return labels;
}

}  // namespace

bool check_site_settings(SourceReader& source, TargetWriter& target, MigrationMap& map,
                         const site_profile::SiteProfile& profile, const site_migration::RunResult* run,
                         Verification& verification) {
    const step_kinds::StepFacts& facts = step_kinds::part_facts(step_kinds::Part::settings);
    const std::string kind = step_kinds::map_kind_of(facts);
    const auto wanted = site_migration::planned_site_settings(source, profile.source.prefix);
    // A site whose sysconfig the server will not read has the run's line of unread tables.
    if (!wanted && source.server_refused()) return true;
    if (!wanted) {
        verification.error = source.failure_words() + "：" + source.error();
        return false;
    }
    const auto unreadable = [&] {
        verification.error = "无法读取NUVOKCMS数据库：" + target.error();
        return false;
    };
    const auto exists = target.select(target.table_exists_statement(kTable));
    if (!exists) return unreadable();
    std::optional<MigrationMap::Mapped> entry;
    std::vector<std::string> stored;
    if (!exists->empty() && !exists->front().empty() && exists->front().front() != "0") {
        const auto mapped = map.checked(kind, "0");
        if (!mapped) return unreadable();
        if (!mapped->empty()) {
            entry = mapped->begin()->second;
            std::string columns;
            for (std::string_view column : site_migration::site_setting_columns())
                (columns.empty() ? columns : columns += ", ") += std::string(column);
            const auto rows = target.select("SELECT " + columns + " FROM " + std::string(kTable) +
                                            " WHERE id = " + std::to_string(entry->nuvok_id));
            if (!rows) return unreadable();
            if (!rows->empty()) stored = rows->front();
        }
    }
    verification.others.push_back({std::string(facts.name), std::string(facts.label), 1, entry ? 1 : 0});
    MissingItem item{std::string(facts.name),     0, 0, std::string(facts.label),
                     MissingReason::write_failed, {}};
    if (entry) {
        item.detail = differing(*wanted, stored);
        if (item.detail.empty()) return true;
        // A row that shows other values than DedeCMS's while the map says the
        // run left it so: the webmaster changed it; otherwise DedeCMS did, which the run's count tells.
        if (!entry->changed) return true;
        item.reason = MissingReason::changed_in_nuvok;
        // The map's own line of a row changed in NuvokCMS gets the settings' names.
        for (MissingItem& listed : verification.missing)
            if (listed.kind == item.kind && listed.id == item.id && listed.reason == item.reason) {
                listed.detail = item.detail;
                if (listed.title.empty()) listed.title = item.title;
                return true;
            }
    } else if (run) {
        for (const site_migration::WriteProblem& problem : run->problems)
            if (problem.kind == facts.name) item.detail = problem.error;
        // A stopped run that had not come to them: the line above counts them, as it does friend links.
        if (item.detail.empty() && run->outcome != RunOutcome::completed) return true;
    }
    verification.missing.push_back(std::move(item));
    return true;
}

}  // namespace dede::site_verify
