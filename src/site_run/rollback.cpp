/*
 * Takes back what earlier runs wrote to the target, entry by entry from the migration map.
 * rollback_migration opens the target, asks map_shape what the map looks like, adds the
 * fingerprint column if a real rollback lacks it, and hands over to Rollback, which goes from the
 * newest run to the oldest, through each run's kinds by removal_rank and each kind in batches.
 * Counts, kept rows and the failure text gather in one RollbackResult, which rollback_summary
 * turns into text. map_counts gives the same map's entries per kind for the question beforehand.
 */
#include "site_run/rollback.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "common/execution_log.h"
#include "common/text.h"
#include "site_run/migration_map.h"
#include "site_run/site_categories.h"
#include "site_run/target_profile.h"
#include "target_rows/map_entry.h"
#include "target_rows/target_writer.h"

namespace dede::site_migration {

namespace {

// Entries read and removed at a time.
constexpr std::size_t kRollbackBatch = 1000;

// Links and pages first, then content, categories last: no category goes
// while rows of the same run still stand in it.
int removal_rank(std::string_view kind) {
    if (kind == kMapLink || kind == kMapPage) return 0;
    if (kind == kMapCategory) return 2;
    return 1;
}

std::optional<std::int64_t> number(TargetWriter& target, const std::string& statement) {
    const auto rows = target.select(statement);
    if (!rows) return std::nullopt;
    if (rows->empty() || rows->front().empty()) return 0;
    return text_to_int(rows->front().front());
}

class Rollback {
public:
    Rollback(TargetWriter& target, const RollbackSettings& settings, RollbackResult& result)
        : target_(target), settings_(settings), result_(result) {}

    // False when the target failed; the result's message says why.
    bool run(bool fingerprinted) {
        fingerprinted_ = fingerprinted;
        const auto runs =
            target_.select("SELECT DISTINCT run_number FROM " + map_ + " ORDER BY run_number DESC");
        if (!runs) return failed();
        for (const auto& run : *runs) {
            const std::string number = std::to_string(text_to_int(run.at(0)));
            const auto kinds =
                target_.select("SELECT DISTINCT kind FROM " + map_ + " WHERE run_number = " + number);
            if (!kinds) return failed();
            std::vector<std::string> ordered;
            for (const auto& kind : *kinds) ordered.push_back(kind.at(0));
            // Kinds of equal rank keep the order the database gave them: articles, category, link,
            // page becomes link, page, articles, category.
            std::stable_sort(ordered.begin(), ordered.end(), [](const std::string& a, const std::string& b) {
                return removal_rank(a) < removal_rank(b);
            });
            for (const std::string& kind : ordered)
                if (!undo_kind(number, kind)) return failed();
        }
        return true;
    }

private:
    // Finds the kind's counts or appends them, so a kind met in several runs adds up in one entry.
    // Appending can move the vector's elements, so a returned reference must not be used after a
    // later call that adds a kind.
    RollbackKind& counts_of(const std::string& kind) {
        for (RollbackKind& counts : result_.kinds)
            if (counts.kind == kind) return counts;
        return result_.kinds.emplace_back(RollbackKind{kind, map_kind_label(kind)});
    }

    bool undo_kind(const std::string& run, const std::string& kind) {
        const MapTable& table = map_table_of(kind);
        RollbackKind& counts = counts_of(kind);
        // Without the column a constant takes its place, so the select still has five columns and
        // positions 0 to 4 read below keep their meaning. That happens in a dry run only; a real
        // one has added the column before.
        const std::string written = fingerprinted_ ? "m." + std::string(kNuvokFingerprint) : "''";
        // Paging goes by the last dede_id read. Starting each round from the beginning would
        // return the kept entries, or all of them in a dry run, again and again, and an offset
        // would skip entries once others are deleted. With 2500 entries the rounds read 1000,
        // 1000, 500 and then none, which ends the loop.
        std::int64_t after = std::numeric_limits<std::int64_t>::min();
        while (true) {
            // The left join keeps entries whose row is missing; t.id then comes back empty, which
            // is how the loop recognises them.
            const auto rows = target_.select(
                "SELECT m.dede_id, m.nuvok_id, " + written + ", " + row_fingerprint_sql(target_, table, "t") +
                ", t.id FROM " + map_ + " m LEFT JOIN " + std::string(table.table) +
                " t ON t.id = m.nuvok_id WHERE m.run_number = " + run +
                " AND m.kind = " + target_.value_text(kind) + " AND m.dede_id > " + std::to_string(after) +
                " ORDER BY m.dede_id LIMIT " + std::to_string(kRollbackBatch));
            if (!rows) return false;
            if (rows->empty()) return true;
            std::vector<std::int64_t> rows_out, entries_out;
            for (const auto& row : *rows) {
                const std::int64_t dede_id = text_to_int(row.at(0));
                const std::int64_t nuvok_id = text_to_int(row.at(1));
                // Moved on before any continue, so that gone and kept entries are passed as well.
                after = dede_id;
                if (row.at(4).empty()) {  // its row is gone already: only the entry goes
                    ++counts.gone;
                    entries_out.push_back(dede_id);
                    continue;
                }
                // An entry not fingerprinted yet (a run killed before) counts as unchanged.
                if (!row.at(2).empty() && row.at(2) != row.at(3) && !settings_.force) {
                    // A kept row keeps its entry too, so a later rollback with force can still
                    // find it.
                    ++counts.kept;
                    result_.kept.push_back({kind, dede_id, nuvok_id});
                    continue;
                }
                ++counts.removed;
                rows_out.push_back(nuvok_id);
                entries_out.push_back(dede_id);
            }
            if (settings_.dry_run) continue;
            // The rows before their entries: an entry left by a stop between the two
            // names a row that is gone, and the next rollback removes it.
            if (!rows_out.empty() && !target_.execute("DELETE FROM " + std::string(table.table) +
                                                      " WHERE id IN (" + joined_ids(rows_out) + ")"))
                return false;
            // Run and kind belong in the condition because the same dede_id can stand under
            // another kind: article 5 and category 5 are different entries.
            if (!entries_out.empty() && !target_.execute("DELETE FROM " + map_ + " WHERE run_number = " +
                                                         run + " AND kind = " + target_.value_text(kind) +
                                                         " AND dede_id IN (" + joined_ids(entries_out) + ")"))
                return false;
        }
    }

    bool failed() {
        result_.message =
            "操作NUVOKCMS数据库失败（" + target_.error() + "），撤销已停止；再次运行会继续撤销余下的部分。";
        return false;
    }

    TargetWriter& target_;
    const RollbackSettings& settings_;
    RollbackResult& result_;
    const std::string map_{kMapTable};
    bool fingerprinted_ = true;
};

// Whether the target has a map, and whether it has the NuvokCMS fingerprints.
struct MapShape {
    bool exists = false;
    bool fingerprinted = false;
};
// Learns the map's shape by trying: a failed SELECT means no table, or no column. A lost
// connection fails the same way, so lost() is asked after each try; otherwise a dropped server
// would look like a target with nothing to undo.
std::optional<MapShape> map_shape(TargetWriter& target) {
    MapShape shape;
    shape.exists = target.select("SELECT count(*) FROM " + std::string(kMapTable)).has_value();
    if (target.lost()) return std::nullopt;
    // WHERE 1 = 0 fetches no rows, yet the statement still fails when the column is missing; an
    // empty answer counts as yes.
    shape.fingerprinted = shape.exists && target.select("SELECT " + std::string(kNuvokFingerprint) +
                                                        " FROM " + std::string(kMapTable) + " WHERE 1 = 0");
    if (target.lost()) return std::nullopt;
    return shape;
}

}  // namespace

RollbackResult rollback_migration(const RollbackSettings& settings, ExecutionLog& log) {
    RollbackResult result;
    OpenedTarget opened = open_target(settings.profile.target, log, !settings.dry_run);
    if (!opened.refusal.empty()) {
        result.refused = true;
        result.message = std::move(opened.refusal);
        return result;
    }
    std::unique_ptr<TargetWriter>& target = opened.writer;
    auto shape = map_shape(*target);
    if (!shape) {
        result.refused = true;
        result.message = "无法读取NUVOKCMS数据库：" + target->error();
        return result;
    }
    if (!shape->exists) return result;  // no run has written this target: nothing to undo
    // A dry run leaves even the map's columns alone, so undo_kind has to work with either shape.
    if (!shape->fingerprinted && !settings.dry_run) {
        if (!upgrade_map(*target)) {
            result.refused = true;
            result.message = "无法读取NUVOKCMS数据库：" + target->error();
            return result;
        }
        shape->fingerprinted = true;
    }
    // The returned bool is not needed: a failure has set the message. Commit and count follow in
    // both cases, so the result also says what is left after a stop.
    Rollback(*target, settings, result).run(shape->fingerprinted);
    target->commit();
    const auto left = number(*target, "SELECT count(*) FROM " + std::string(kMapTable));
    // A message from the pass itself names the first cause and is not overwritten.
    if (!left && result.message.empty()) result.message = "无法读取NUVOKCMS数据库：" + target->error();
    // -1 marks an unknown count, which keeps emptied() false.
    result.left = left.value_or(-1);
    target->close();
    return result;
}

std::optional<std::vector<MapCount>> map_counts(const SiteProfile& profile, std::string& error) {
    ExecutionLog unused_log;
    std::unique_ptr<TargetWriter> target = make_target_writer(profile.target, unused_log);
    if (!target->open()) {
        error = target->error();
        return std::nullopt;
    }
    const auto shape = map_shape(*target);
    if (!shape) {
        error = target->error();
        return std::nullopt;
    }
    std::vector<MapCount> counts;
    if (!shape->exists) return counts;
    const auto rows = target->select("SELECT kind, count(*) FROM " + std::string(kMapTable) +
                                     " GROUP BY kind ORDER BY kind");
    if (!rows) {
        error = target->error();
        return std::nullopt;
    }
    for (const auto& row : *rows)
        counts.push_back({row.at(0), map_kind_label(row.at(0)), text_to_int(row.at(1))});
    // The database sorted by kind name; the stable sort puts removal order on top and leaves names
    // in order within a rank.
    std::stable_sort(counts.begin(), counts.end(), [](const MapCount& a, const MapCount& b) {
        return removal_rank(a.kind) < removal_rank(b.kind);
    });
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
    // An unknown count of -1 matches neither branch, so the summary then says nothing about what
    // is left.
    if (result.left == 0) {
        text += "迁移记录已清空。\n";
    } else if (result.left > 0) {
        text += "迁移记录中还有 " + std::to_string(result.left) + " 条。\n";
    }
    return text;
}

}  // namespace dede::site_migration
