// The verification's counts and verdicts over its items, and the words of
// each reason.

#include <algorithm>

#include "site_run/step_helpers.h"
#include "site_verify/verification.h"

namespace dede::site_verify {

using site_migration::kIdConflict;

// A value MySQL cut is no value migrated: the item is there, but not as it was.
bool Verification::complete() const {
    // A row left out for a reason counts as dealt with: 10 listed with 7 in the target and 3 left
    // out is whole, with 2 left out it is not. With no other totals the test holds.
    const bool others_whole = std::all_of(others.begin(), others.end(), [](const OtherTotal& other) {
        return other.in_target + other.left_out >= other.listed;
    });
    // The error is tested because an unreadable database leaves the totals empty, and empty totals
    // would otherwise add up to nothing missing. Cut values need their own count since such items
    // are in the target and so do not show in missing_listed().
    return error.empty() && missing_listed() == 0 && count(MissingReason::value_cut) == 0 && unread.empty() &&
           others_whole;
}

bool Verification::current() const { return complete() && not_updated == 0 && behind() == 0; }

std::int64_t Verification::behind() const {
    // verdict_words() has a clause for each of these three reasons, so a reason added here needs
    // its words there too.
    return count(MissingReason::both_changed) + count(MissingReason::update_failed) +
           count(MissingReason::withdrawn_shown);
}

std::int64_t Verification::missing_listed() const {
    std::int64_t count = 0;
    // Sums the gap of each content kind: 100 listed with 97 in the target and 20 with 20 give 3.
    // Tags, links and the like are in `others`, which complete() checks by itself.
    for (const KindTotal& total : totals) count += total.listed - total.in_target;
    return count;
}

std::int64_t Verification::archives() const {
    std::int64_t count = 0;
    for (const KindTotal& total : totals) count += total.all;
    return count;
}

std::int64_t Verification::archives_in_target() const {
    std::int64_t count = 0;
    for (const KindTotal& total : totals) count += total.in_target;
    return count;
}

std::int64_t Verification::count(MissingReason reason) const {
    return std::count_if(missing.begin(), missing.end(),
                         [reason](const MissingItem& item) { return item.reason == reason; });
}

// No files report means the step did not run, which must not hold the verdict back.
bool Verification::files_complete() const { return !files || files->complete(); }

std::string Verification::kind_label(const std::string& kind) const {
    // The label the verification carries wins; then the name is tried as a map kind, then as a
    // step's name, since missing items may carry either. An unknown name is given back as it is,
    // so a row is still labelled.
    for (const KindTotal& total : totals)
        if (total.kind == kind) return total.label;
    if (const step_kinds::StepFacts* step = step_kinds::step_of_map_kind(kind))
        return std::string(step->label);
    if (const step_kinds::StepFacts* step = step_kinds::step_named(kind))
        return std::string(step->verified_label.empty() ? step->label : step->verified_label);
    return kind;
}

std::string_view reason_text(MissingReason reason) {
    // There is no default case, so a compiler that checks enum switches can point out a new reason
    // without words. The empty text at the end is for values outside the enum.
    switch (reason) {
        case MissingReason::not_published:
            return "未发布（arcrank不为0）";
        case MissingReason::no_addon_row:
            return "没有附加表记录";
        case MissingReason::category_without_code:
            return "所在分类在NUVOKCMS中没有对应分类";
        case MissingReason::write_failed:
            return "写入失败";
        case MissingReason::not_reached:
            return "未处理（运行中途停止）";
        case MissingReason::value_cut:
            return "字段值被MYSQL截断或改动";
        case MissingReason::id_conflict:
            return kIdConflict;
        case MissingReason::changed_in_nuvok:
            return "NUVOKCMS中已修改";
        case MissingReason::deleted_in_dede:
            return "织梦中已删除";
        case MissingReason::both_changed:
            return site_migration::kBothChanged;
        case MissingReason::deleted_in_nuvok:
            return site_migration::kDeletedInNuvok;
        case MissingReason::update_failed:
            return "更新失败";
        case MissingReason::withdrawn_hidden:
            return "织梦中已撤下，NUVOKCMS中已隐藏";
        case MissingReason::withdrawn_shown:
            return "织梦中已撤下，NUVOKCMS中仍显示";
        case MissingReason::withdrawn_named:
            return "织梦中已撤下（按配置仍显示）";
        case MissingReason::kind_not_migrated:
            return "该类型未迁移";
        case MissingReason::item_not_migrated:
            return "所属内容未迁移";
        case MissingReason::tags_stripped:
            return "NUVOKCMS显示时会去掉正文中的这些标签";
        case MissingReason::beside_nuvok_own:
            return "NUVOKCMS中已有同名内容，另写了一条";
        case MissingReason::needs_attention:
            return "已迁移，需处理";
    }
    return {};
}

}  // namespace dede::site_verify
