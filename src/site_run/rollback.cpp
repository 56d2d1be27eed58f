/*
 * Undoes a migration and puts it into words. The undo passes a chain of gates (open the target,
 * read the map's shape, upgrade an older map, choose the site, take in entries that went missing)
 * before it removes a mapped row, and a failure at one of them ends it as refused. A later failure
 * leaves only a message, so the caller can tell a refusal from an undo that stopped partway. The
 * counts for the question go through the map as a reader.
 */
#include "site_run/rollback.h"

#include <algorithm>
#include <memory>

#include "common/execution_log.h"
#include "site_run/map_site.h"
#include "site_run/operation_boundary.h"
#include "site_run/site_categories.h"
#include "site_run/target_profile.h"
#include "target_rows/map_rollback.h"
#include "target_rows/migration_map.h"
#include "target_rows/target_writer.h"

using namespace dede::site_profile;
using namespace dede::step_kinds;

namespace dede::site_migration {

namespace {

// Reports through `result` alone: an early return leaves the fields not yet set at their defaults,
// so each gate has to set both `refused` and `message`.
void undo_migration(const RollbackSettings& settings, ExecutionLog& log, RollbackResult& result) {
    OpenedTarget opened = open_target(settings.profile.target, log, !settings.dry_run);
    if (!opened.refusal.empty()) {
        result.refused = true;
        result.message = std::move(opened.refusal);
        return;
    }
    std::unique_ptr<TargetWriter>& target = opened.writer;
    MigrationMap map(*target, settings.steps);
    auto shape = map.shape();
    if (!shape) {
        result.refused = true;
        result.message = "无法读取NUVOKCMS数据库：" + target->error();
        return;
    }
    // The defaults stand here: not refused, no message, 0 left, which emptied() takes as done.
    if (!shape->exists) return;  // no run has written this target: nothing to undo
    if (!shape->current && !settings.dry_run) {
        if (!map.upgrade()) {
            result.refused = true;
            result.message = "无法读取NUVOKCMS数据库：" + target->error();
            return;
        }
        // The shape was read before the upgrade added the column, so the flag is set by hand for
        // the undo below. A dry run skips the upgrade and passes the flag as it was read.
        shape->fingerprinted = true;
    }
    // Only the profile's own site's entries are undone.
    const MapSiteAnswer site = choose_map_site(map, settings.profile, !settings.dry_run);
    if (!site.answered || !site.refusal.empty()) {
        result.refused = true;
        result.message = site.answered ? site.refusal : "无法读取NUVOKCMS数据库：" + target->error();
        return;
    }
    // A killed run's rows sent without their entries are its own: they go too.
    if (!settings.dry_run && !map.take_in_sent()) {
        result.refused = true;
        result.message = "无法读取NUVOKCMS数据库：" + target->error();
        return;
    }
    const MapUndo undo{settings.dry_run, settings.force, shape->fingerprinted, settings.steps};
    // The undo fills the result's own lists, so what it has recorded there when it fails still
    // reaches the summary.
    if (!undo_mapped_rows(map, *target, undo, result.kinds, result.kept))
        result.message =
            "操作NUVOKCMS数据库失败（" + target->error() + "），撤销已停止；再次运行会继续撤销余下的部分。";
    // The map's statements are final as they run; a connection lost here fails the count below.
    (void)target->commit();
    // Counted after a failed undo too, but an earlier message is kept, since it names the first
    // cause.
    const auto left = map.entry_count();
    if (!left && result.message.empty()) result.message = "无法读取NUVOKCMS数据库：" + target->error();
    // -1 means unknown: emptied() is then false and the summary gives no count of what is left.
    result.left = left.value_or(-1);
    target->close();
}

}  // namespace

// The result lives outside the boundary, so kinds and kept rows gathered before an exception
// survive it; only the message and the count are replaced.
RollbackResult rollback_migration(const RollbackSettings& settings, ExecutionLog& log) {
    RollbackResult result;
    if (std::string what; !within_boundary([&] { undo_migration(settings, log, result); }, what)) {
        result.message = "撤销意外中止（" + what + "），再次运行会继续撤销余下的部分。";
        result.left = -1;
    }
    return result;
}

std::optional<std::vector<MapCount>> map_counts(const SiteProfile& profile, std::string& error) {
    ExecutionLog unused_log;
    std::unique_ptr<TargetWriter> target = make_target_writer(profile.target, unused_log);
    if (!target->open()) {
        error = target->error();
        return std::nullopt;
    }
    MigrationMap map(*target);
    const auto shape = map.shape();
    if (!shape) {
        error = target->error();
        return std::nullopt;
    }
    std::vector<MapCount> counts;
    if (!shape->exists) return counts;
    // Chosen as a reader: asking the question must not change the map.
    const MapSiteAnswer site = choose_map_site(map, profile, false);
    if (!site.answered || !site.refusal.empty()) {
        error = site.answered ? site.refusal : target->error();
        return std::nullopt;
    }
    const auto entries = map.entries_by_kind();
    if (!entries) {
        error = target->error();
        return std::nullopt;
    }
    for (const auto& [kind, count] : *entries) counts.push_back({kind, map_kind_label(kind), count});
    return counts;
}

std::string rollback_summary(const RollbackResult& result, bool dry_run) {
    if (result.refused) return result.message + "\n";
    std::string text = dry_run ? "试运行，未删除任何数据。将删除：\n" : "撤销迁移，已删除：\n";
    if (result.kinds.empty()) text += "  （迁移记录中没有内容）\n";
    for (const RollbackKind& kind : result.kinds) {
        text += "  " + kind.label + "：" + (kind.restored ? "恢复为迁移前的值 " : "") +
                std::to_string(kind.removed) + " 条";
        if (kind.gone > 0)
            text += "（另有 " + std::to_string(kind.gone) + " 条记录的行已不在NUVOKCMS中，只删记录）";
        text += "\n";
    }
    // Two passes group the kept rows by reason: first those changed in NuvokCMS, then those still
    // in use. A reason without rows gets no heading.
    for (const bool in_use : {false, true}) {
        const auto listed = std::ranges::count(result.kept, in_use, &KeptRow::in_use);
        if (listed == 0) continue;
        text += std::string(in_use ? "保留的内容仍在使用，未删除：" : "NUVOKCMS中已修改，未删除：") +
                std::to_string(listed) + " 条\n";
        for (const KeptRow& row : result.kept)
            if (row.in_use == in_use)
                text += "  " + map_kind_label(row.kind) + "：织梦ID " + std::to_string(row.dede_id) +
                        "，NUVOKCMS ID " + std::to_string(row.nuvok_id) + "\n";
    }
    if (!result.message.empty()) text += result.message + "\n";
    if (result.left == 0) {
        text += "迁移记录已清空。\n";
    } else if (result.left > 0) {
        text += "迁移记录中还有 " + std::to_string(result.left) + " 条。\n";
    }
    return text;
}

// Counts of 12 for A and 3 for B are joined as "A 12 条、B 3 条", with no separator before the first.
std::string rollback_question(const std::vector<MapCount>& counts) {
    std::string question = "将从NUVOKCMS中删除迁移写入的";
    for (std::size_t k = 0; k < counts.size(); ++k)
        question += (k ? "、" : "") + counts[k].label + " " + std::to_string(counts[k].entries) + " 条";
    return question + "（在NUVOKCMS中修改过的保留），NUVOKCMS自己的内容不动。确定撤销迁移吗？";
}

}  // namespace dede::site_migration
