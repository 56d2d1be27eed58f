#include "site_run/rollback.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "common/execution_log.h"
#include "site_run/operation_boundary.h"
#include "site_run/site_categories.h"
#include "site_run/target_profile.h"
#include "target_rows/migration_map.h"
#include "target_rows/target_writer.h"

namespace dede::site_migration {

namespace {

// Entries read and removed at a time.
constexpr std::size_t kRollbackBatch = 1000;

class Rollback {
public:
    Rollback(MigrationMap& map, TargetWriter& target, const RollbackSettings& settings,
             RollbackResult& result)
        : map_(map), target_(target), settings_(settings), result_(result) {}

    // False when the target failed; the result's message says why. Within a
    // run, the kinds go in the step table's removal order.
    bool run(bool fingerprinted) {
        fingerprinted_ = fingerprinted;
        const auto runs = map_.runs();
        if (!runs) return failed();
        for (const std::int64_t run : *runs) {
            const auto kinds = map_.kinds_of_run(run);
            if (!kinds) return failed();
            for (const std::string& kind : *kinds)
                if (!undo_kind(run, kind)) return failed();
        }
        return true;
    }

private:
    RollbackKind& counts_of(const std::string& kind) {
        for (RollbackKind& counts : result_.kinds)
            if (counts.kind == kind) return counts;
        return result_.kinds.emplace_back(RollbackKind{kind, map_kind_label(kind, settings_.steps)});
    }

    bool undo_kind(std::int64_t run, const std::string& kind) {
        const step_kinds::StepFacts* step = step_kinds::step_of_map_kind(kind, settings_.steps);
        const std::string table(step ? step->table : map_table_of(kind).table);
        RollbackKind& counts = counts_of(kind);
        std::int64_t after = std::numeric_limits<std::int64_t>::min();
        while (true) {
            const auto entries = map_.run_entries(run, kind, after, kRollbackBatch, fingerprinted_);
            if (!entries) return false;
            if (entries->empty()) return true;
            std::vector<std::int64_t> rows_out, entries_out;
            for (const MigrationMap::RunEntry& entry : *entries) {
                after = entry.dede_id;
                if (!entry.row_there) {  // its row is gone already: only the entry goes
                    ++counts.gone;
                    entries_out.push_back(entry.dede_id);
                    continue;
                }
                // An entry not fingerprinted yet (a run killed before) counts as unchanged.
                if (!entry.written.empty() && entry.written != entry.now && !settings_.force) {
                    ++counts.kept;
                    result_.kept.push_back({kind, entry.dede_id, entry.nuvok_id});
                    continue;
                }
                ++counts.removed;
                rows_out.push_back(entry.nuvok_id);
                entries_out.push_back(entry.dede_id);
            }
            if (settings_.dry_run) continue;
            // The rows before their entries: an entry left by a stop between the two
            // names a row that is gone, and the next rollback removes it.
            if (!rows_out.empty() &&
                !target_.execute("DELETE FROM " + table + " WHERE id IN (" + joined_ids(rows_out) + ")"))
                return false;
            if (!entries_out.empty() && !map_.remove_entries(run, kind, joined_ids(entries_out)))
                return false;
        }
    }

    bool failed() {
        result_.message =
            "操作NUVOKCMS数据库失败（" + target_.error() + "），撤销已停止；再次运行会继续撤销余下的部分。";
        return false;
    }

    MigrationMap& map_;
    TargetWriter& target_;
    const RollbackSettings& settings_;
    RollbackResult& result_;
    bool fingerprinted_ = true;
};

}  // namespace

namespace {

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
    if (!shape->exists) return;  // no run has written this target: nothing to undo
    if (!shape->fingerprinted && !settings.dry_run) {
        if (!map.upgrade()) {
            result.refused = true;
            result.message = "无法读取NUVOKCMS数据库：" + target->error();
            return;
        }
        shape->fingerprinted = true;
    }
    Rollback(map, *target, settings, result).run(shape->fingerprinted);
    // The map's statements are final as they run; a connection lost here fails the count below.
    (void)target->commit();
    const auto left = map.entry_count();
    if (!left && result.message.empty()) result.message = "无法读取NUVOKCMS数据库：" + target->error();
    result.left = left.value_or(-1);
    target->close();
}

}  // namespace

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
        text += "  " + kind.label + "：" + std::to_string(kind.removed) + " 条";
        if (kind.gone > 0)
            text += "（另有 " + std::to_string(kind.gone) + " 条记录的行已不在NUVOKCMS中，只删记录）";
        text += "\n";
    }
    if (!result.kept.empty()) {
        text += "NUVOKCMS中已修改，未删除：" + std::to_string(result.kept.size()) + " 条\n";
        for (const KeptRow& row : result.kept)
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

}  // namespace dede::site_migration
