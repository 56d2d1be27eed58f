// The two renderings of a verification: one self-contained HTML page (no
// outside assets, readable in any browser) and a CSV of the missing items.

#include <map>
#include <set>
#include <tuple>

#include "common/csv.h"
#include "common/html_escape.h"
#include "common/report_table.h"
#include "common/safe_file.h"
#include "common/time_text.h"
#include "site_run/site_run.h"
#include "site_urls/redirect_files.h"
#include "site_verify/verification.h"

namespace dede::site_verify {

// The run's names this file reads.
using site_profile::SiteProfile;
using site_profile::TargetKind;

namespace {

// The log beside the report is named by its file name alone, so that the
// folder can be moved or sent on whole.
std::string log_link(const Verification& v, const std::filesystem::path& folder) {
    if (v.log.empty()) return {};
    std::error_code error;
    // A bare file name has an empty parent path, which names no folder, so "." stands in for it.
    // With the error code given, a folder that cannot be compared yields false instead of
    // throwing, and the link then takes the absolute path. The report's folder is created before
    // the page is built, so it can be compared here.
    const bool beside =
        std::filesystem::equivalent(v.log.parent_path().empty() ? "." : v.log.parent_path(), folder, error);
    const std::string href = beside ? v.log.filename().string() : std::filesystem::absolute(v.log).string();
    return "<a href=\"" + html_escape(href) + "\">" + html_escape(v.log.filename().string()) + "</a>";
}

std::string header_table(const SiteProfile& profile, const Verification& v,
                         const std::filesystem::path& folder) {
    std::string html = "<table>\n";
    // The name is escaped here but the cell goes in as it is, because the log's cell is a link.
    // Callers must escape plain text themselves, as the rows below do.
    const auto row = [&html](std::string_view name, const std::string& cell) {
        html += "<tr><th>" + html_escape(name) + "</th><td>" + cell + "</td></tr>\n";
    };
    row("程序版本", "dede2nuvok " + html_escape(v.version));
    row("开始时间", html_escape(v.started));
    row("结束时间", html_escape(v.ended));
    row("用时", html_escape(duration_text(v.seconds)));
    row("织梦数据库", html_escape(source_name(profile)));
    row("NUVOKCMS", html_escape(target_name(profile)));
    if (!v.log.empty()) row("执行日志", log_link(v, folder));
    return html + "</table>\n";
}

// The items left out, grouped by reason and category, then the first
// kListedItems of them: a big site's page stays readable, the CSV has them all.
constexpr std::size_t kListedItems = 1000;

std::string missing_html(const Verification& v, const std::string& csv_name) {
    // The map points into v.categories and copies nothing, so it must not outlive the
    // verification. If two checks had the same id, the first would stay.
    std::map<std::int64_t, const CategoryCheck*> categories;
    for (const CategoryCheck& check : v.categories) categories.emplace(check.dede_id, &check);
    // The key's order is the table's order: by reason as the enum lists them, then by category id,
    // then by kind. Reordering MissingReason therefore reorders the page. Three unpublished
    // articles of category 5 make one row with the count 3.
    std::map<std::tuple<MissingReason, std::int64_t, std::string>, std::int64_t> groups;
    for (const MissingItem& item : v.missing) ++groups[{item.reason, item.category, item.kind}];
    std::string html = "<h2>未迁移或有问题的内容（按原因和分类）</h2>\n<table>\n" +
                       table_row({"原因", "织梦分类ID", "分类名", "类型", "条数"}, "th");
    for (const auto& [group, count] : groups) {
        const auto& [reason, category, kind] = group;
        // An item's category may have no check of its own; its row then keeps the id and shows an
        // empty name.
        const auto check = categories.find(category);
        html += table_row({reason_text(reason), std::to_string(category),
                           check == categories.end() ? std::string() : check->second->name,
                           v.kind_label(kind), std::to_string(count)},
                          "td");
    }
    html += "</table>\n<h2>未迁移或有问题的内容</h2>\n";
    // Exactly 1000 items are listed whole without this note; from 1001 on it gives the full number
    // and names the CSV.
    if (v.missing.size() > kListedItems)
        html += "<p>共 " + std::to_string(v.missing.size()) + " 条，这里列出前 " +
                std::to_string(kListedItems) + " 条；完整列表见同一文件夹中的 " + html_escape(csv_name) +
                "。</p>\n";
    html += "<table>\n" + table_row({"类型", "织梦ID", "织梦分类ID", "标题", "原因", "详情"}, "th");
    for (std::size_t i = 0; i < v.missing.size() && i < kListedItems; ++i) {
        const MissingItem& item = v.missing[i];
        html += table_row({v.kind_label(item.kind), std::to_string(item.id), std::to_string(item.category),
                           item.title, reason_text(item.reason), item.detail},
                          "td");
    }
    return html + "</table>\n";
}

// The DedeCMS tables the source would not read, with the server's words.
std::string unread_html(const Verification& v) {
    if (v.unread.empty()) return {};
    std::string html = "<h2>未能读取的织梦表</h2>\n<table>\n" + table_row({"部分", "原因"}, "th");
    for (const auto& unread : v.unread) html += table_row({unread.label, unread.error}, "td");
    return html + "</table>\n";
}

std::string html_page(const SiteProfile& profile, const Verification& v, const std::filesystem::path& folder,
                      const std::string& csv_name) {
    // The page carries its style inline, so it needs no file beside it to be shown.
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>dede2nuvok 迁移核对</title>\n<style>\n"
        "body{font-family:sans-serif;margin:2em}table{border-collapse:collapse;margin-bottom:2em}"
        "th,td{border:1px solid #999;padding:.3em .6em;text-align:left}th{background:#eee}"
        ".ok{color:#070}.bad{color:#b00}.stopped{color:#a60}\n</style>\n</head>\n<body>\n"
        "<h1>dede2nuvok 迁移核对</h1>\n";
    page += header_table(profile, v, folder);
    // The first match wins: whole content and files give "ok"; otherwise a run that stopped is
    // marked apart from one that ended with something lacking.
    const char* headline = v.complete() && v.files_complete() ? "ok" : v.stopped.empty() ? "bad" : "stopped";
    page += "<p class=\"" + std::string(headline) + "\">" + html_escape(verification_verdict(v)) + "</p>\n";
    page += unread_html(v);
    page +=
        "<h2>按类型合计</h2>\n<table>\n" + table_row({"类型", "织梦中共有", "应迁移", "已在NUVOKCMS"}, "th");
    for (const KindTotal& total : v.totals)
        page += table_row({total.label, std::to_string(total.all), std::to_string(total.listed),
                           std::to_string(total.in_target)},
                          "td");
    // These totals have no separate number for the whole, so `listed` fills that column and what
    // was left out is taken off for the next one. With 50 listed, 4 left out and 46 in the target
    // the row reads 50, 46, 46, and so shows no gap.
    for (const OtherTotal& other : v.others)
        page += table_row({other.label, std::to_string(other.listed),
                           std::to_string(other.listed - other.left_out), std::to_string(other.in_target)},
                          "td");
    page += "</table>\n<h2>按分类</h2>\n<table>\n" +
            table_row(
                {"织梦分类ID", "分类名", "类型", "NUVOKCMS分类编码", "织梦中共有", "应迁移", "已在NUVOKCMS"},
                "th");
    for (const CategoryCheck& check : v.categories)
        page += table_row(
            {std::to_string(check.dede_id), check.name, v.kind_label(check.kind), check.code,
             std::to_string(check.all), std::to_string(check.listed), std::to_string(check.in_target)},
            "td");
    page += "</table>\n" + missing_html(v, csv_name);
    // A step that did not run has no report, and its section is left out altogether.
    if (v.files) page += files_html(*v.files);
    if (v.urls) page += urls_html(*v.urls);
    return page + "</body>\n</html>\n";
}

std::string csv_text(const Verification& v) {
    std::string text = csv_record({"kind", "id", "category", "title", "reason", "detail"});
    // Tables that could not be read come first, with the label in the kind column and no id, since
    // no item of theirs is known. Unlike the page, the CSV has no limit on its rows.
    for (const auto& unread : v.unread)
        text += csv_record({unread.label, "", "", "", "未能读取", unread.error});
    for (const MissingItem& item : v.missing)
        text += csv_record({v.kind_label(item.kind), std::to_string(item.id), std::to_string(item.category),
                            item.title, std::string(reason_text(item.reason)), item.detail});
    return text;
}

// "20240105-093007" of "2024-01-05 09:30:07"; the current time when not known.
std::string time_stamp(const std::string& started) {
    std::string digits;
    // Keeping the digits alone also drops the colons, which Windows does not allow in file names.
    for (const char c : started.empty() ? standard_time_text(current_local_time()) : started)
        if (c >= '0' && c <= '9') digits += c;
    // Only a full date and time has 14 digits and is split after the 8th. A shorter text such as
    // "2024-01-05 09:30" gives "202401050930" without a dash.
    return digits.size() == 14 ? digits.substr(0, 8) + "-" + digits.substr(8) : digits;
}

}  // namespace

std::string target_name(const SiteProfile& profile) {
    // Only the file, or the host, port and database, go into the text. The report may be passed
    // on, so the login's other fields must stay out of it.
    if (profile.target.kind == TargetKind::sqlite) return "SQLite " + profile.target.file.string();
    return "MySQL " + profile.target.login.host + ":" + std::to_string(profile.target.login.port) + "/" +
           profile.target.login.database;
}

std::string source_name(const SiteProfile& profile) {
    const std::string tables = "（表前缀 " + profile.source.prefix + "）";
    // A backup, when one is set, is named in place of the server.
    if (!profile.source.backup.empty()) return "备份 " + profile.source.backup.string() + tables;
    return profile.source.login.host + ":" + std::to_string(profile.source.login.port) + "/" +
           profile.source.login.database + tables;
}

std::filesystem::path default_report_folder(const SiteProfile& profile) {
    if (profile.target.kind == TargetKind::sqlite) {
        // A bare file name such as "site.db" has no parent path and gives ".", while
        // "data/site.db" gives "data".
        const std::filesystem::path folder = profile.target.file.parent_path();
        return folder.empty() ? std::filesystem::path(".") : folder;
    }
    return ".";
}

std::filesystem::path report_page(const std::filesystem::path& folder) {
    return folder / "dede2nuvok-report.html";
}

std::filesystem::path write_verification_report(const SiteProfile& profile, const Verification& verification,
                                                const std::filesystem::path& folder, std::string& error) {
    std::error_code ec;
    // A failure is not reported at this point; it shows in the writes below, whose reason goes
    // into `error`.
    std::filesystem::create_directories(folder, ec);
    remove_partial_files(folder);
    const std::filesystem::path html = report_page(folder);
    // Each run's report stays beside the earlier ones under its start time;
    // the newest is also under the fixed name.
    const std::string stamped = "dede2nuvok-report-" + time_stamp(verification.started);
    // The page names the stamped CSV, not the one under the fixed name, which the next run
    // replaces; an older page thus still points to its own list. Page and CSV are built once, so
    // the stamped and the fixed copies are the same.
    const std::string page = html_page(profile, verification, folder, stamped + ".csv");
    const std::string csv = csv_text(verification);
    std::string why;
    // The chain stops at the first write that fails, so `why` tells of that one and the later
    // files are not touched. The stamped pair goes first: if it fails, the fixed names still hold
    // the previous report. Files already written stay. An absent report counts as written, and
    // redirect files are skipped when the step's own report has an error.
    const bool written =
        write_file_safely(folder / (stamped + ".html"), page, why) &&
        write_file_safely(folder / (stamped + ".csv"), csv, why) && write_file_safely(html, page, why) &&
        write_file_safely(folder / "dede2nuvok-report.csv", csv, why) &&
        (!verification.files ||
         write_file_safely(folder / "dede2nuvok-files.csv", files_csv(*verification.files), why)) &&
        (!verification.urls || !verification.urls->error.empty() ||
         write_redirect_files(verification.urls->plan, verification.urls->new_site, folder, why));
    // `error` is set only on this path; after a success it holds whatever the caller put in it.
    if (!written) {
        error = "无法写入核对报告：" + folder.string() + "\n" + why;
        return {};
    }
    return html;
}

namespace {
// The verdict's own words, then what the backup lacked.
std::string verdict_words(const Verification& v, bool files_last);
}  // namespace

std::string verification_verdict(const Verification& v, bool files_last) {
    std::string text = verdict_words(v, files_last);
    // After a failed verification the gaps are not told, so that the error stands alone. Otherwise
    // they follow whichever verdict was chosen, also a good one, because content the backup lacked
    // cannot show as missing.
    if (v.error.empty() && !v.backup_gaps.empty()) {
        text += "备份不完整：";
        for (std::size_t k = 0; k < v.backup_gaps.size(); ++k) text += (k ? "；" : "") + v.backup_gaps[k];
        text += "（配置中 allow_incomplete = true，照样载入）。";
    }
    return text;
}

namespace {
std::string verdict_words(const Verification& v, bool files_last) {
    // The order of the returns decides which verdict wins: a failed verification, then the files
    // alone when asked for, then a stopped run, and after these the counts. With `files_last` but
    // no files report the full verdict is given.
    if (!v.error.empty()) return "核对失败：" + v.error;
    if (files_last && v.files) return files_verdict(*v.files);
    // This text is built in any case but used only where files_complete() is false, so its zero
    // for a step that did not run is not shown.
    const std::int64_t file_problems = v.files ? v.files->problems() : 0;
    const std::string files_text = "有 " + std::to_string(file_problems) + " 个文件缺失或未能处理";
    // A stopped run is told by what it did not reach, ahead of the counts below. Its own message
    // comes last because it says how to continue.
    if (!v.stopped.empty()) {
        std::string text =
            "迁移运行中途停止：" + std::to_string(v.count(MissingReason::not_reached)) + " 条内容";
        if (v.files && v.files->unchecked() > 0)
            text += "、" + std::to_string(v.files->unchecked()) + " 个文件";
        return text + "未处理。" + v.stopped;
    }
    // A site left behind DedeCMS's changes is not called migrated without a "but".
    std::string not_updated;
    // Adds a clause for a count above zero and joins it to the earlier ones. Two rows not updated
    // and one failed update give "织梦中已修改的 2 条未更新，1 条更新失败". The text is empty when nothing is
    // behind, which the branches below rely on.
    const auto behind = [&not_updated](std::int64_t count, std::string_view before, std::string_view after) {
        if (count > 0)
            not_updated += (not_updated.empty() ? "" : "，") + std::string(before) + std::to_string(count) +
                           std::string(after);
    };
    behind(v.not_updated, "织梦中已修改的 ", " 条未更新");
    behind(v.count(MissingReason::both_changed), "两边都已修改的 ", " 条保留了NUVOKCMS中的版本");
    behind(v.count(MissingReason::update_failed), "", " 条更新失败");
    behind(v.count(MissingReason::withdrawn_shown), "织梦中已撤下的 ", " 条在NUVOKCMS中仍显示");
    if (v.complete()) {
        // The content is whole here, so what remains is a "but": rows behind DedeCMS first, then
        // the files if they have problems. The plain sentence about files is kept for runs that
        // had a files step.
        if (!not_updated.empty())
            return "全部应迁移的内容都已迁移，但" + not_updated +
                   (v.files_complete() ? "" : "，" + files_text) + "。";
        if (!v.files) return "全部应迁移的内容都已迁移。";
        if (v.files_complete()) return "全部应迁移的内容和文件都已迁移。";
        return "全部应迁移的内容都已迁移，但" + files_text + "。";
    }
    std::string text;
    // The clauses from here on mirror the conditions of complete(), apart from the error handled
    // above. A condition added there needs a clause here, or the verdict could end up as a bare
    // full stop.
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "，") + part; };
    if (!v.unread.empty())
        add("有 " + std::to_string(v.unread.size()) + " 个织梦表未能读取，其中的内容未迁移");
    if (v.missing_listed() > 0)
        add("有 " + std::to_string(v.missing_listed()) + " 条应迁移的内容不在NUVOKCMS中");
    std::int64_t others_failed = 0;
    std::string others_labels;
    for (const OtherTotal& other : v.others)
        if (const std::int64_t failed = other.listed - other.in_target - other.left_out; failed > 0) {
            others_failed += failed;
            others_labels += (others_labels.empty() ? "" : "、") + other.label;
        }
    if (others_failed > 0)
        add("有 " + std::to_string(others_failed) + " 条" + others_labels + "未能写入NUVOKCMS");
    if (const std::int64_t cut = v.count(MissingReason::value_cut); cut > 0)
        add("有 " + std::to_string(cut) + " 条内容的值超出NUVOKCMS MYSQL字段长度，被截断");
    if (!not_updated.empty()) add(not_updated);
    if (!v.files_complete()) add(files_text);
    return text + "。";
}
}  // namespace

std::string verification_summary(const Verification& v, bool files_last) {
    // What the source would not read comes first, also when the verification could not read it either.
    std::string text;
    for (const auto& unread : v.unread) text += "未能读取（" + unread.label + "）：" + unread.error + "\n";
    if (!v.error.empty()) return text + "核对失败：" + v.error + "\n";
    // Every archive of DedeCMS is in the target or named below with its reason.
    const std::int64_t absent = v.archives() - v.archives_in_target();
    text += "织梦中共有内容 " + std::to_string(v.archives()) + " 条：已在NUVOKCMS " +
            std::to_string(v.archives_in_target()) + " 条" +
            (absent > 0 ? "，不在NUVOKCMS " + std::to_string(absent) + " 条" : std::string()) + "\n";
    for (const KindTotal& total : v.totals) {
        text += total.label + "：织梦中共有 " + std::to_string(total.all) + " 条，应迁移 " +
                std::to_string(total.listed) + " 条，已在NUVOKCMS " + std::to_string(total.in_target) +
                " 条\n";
    }
    std::set<std::string> others;  // their rows are told on their own lines
    for (const OtherTotal& other : v.others) {
        others.insert(other.step);
        text += other.label + "：织梦中共有 " + std::to_string(other.listed) + " 条，已在NUVOKCMS " +
                std::to_string(other.in_target) + " 条";
        // Their missing items are skipped in the count by reason below, so the reason is told here
        // with its number.
        if (other.left_out > 0)
            text += "，" + std::string(reason_text(MissingReason::item_not_migrated)) + " " +
                    std::to_string(other.left_out) + " 条";
        if (const std::int64_t failed = other.listed - other.in_target - other.left_out; failed > 0)
            text += "，未写入 " + std::to_string(failed) + " 条";
        text += "\n";
    }
    std::map<MissingReason, std::int64_t> reasons;
    // An item whose kind is the name of a step in `others` was told on that step's line and would
    // be counted twice here. This works only while both use the same name. The map puts the
    // reasons in the enum's order.
    for (const MissingItem& item : v.missing)
        if (!others.contains(item.kind)) ++reasons[item.reason];
    for (const auto& [reason, count] : reasons)
        text += std::string(reason_text(reason)) + "：" + std::to_string(count) + " 条\n";
    // A cut value is named with its column and what fits there, and a row
    // beside one of NuvokCMS's own with both, so that each can be mended by hand.
    constexpr std::size_t kShown = 10;
    for (const MissingReason named : {MissingReason::value_cut, MissingReason::beside_nuvok_own}) {
        std::size_t shown = 0;
        // This goes over all the missing items, those of the other steps too. `shown` rises for
        // each match but stops the printing at ten, so with 14 cut values ten are named and the
        // line after the loop gives 14.
        for (const MissingItem& item : v.missing)
            if (item.reason == named && shown++ < kShown)
                text += "  " + v.kind_label(item.kind) + " " + std::to_string(item.id) + "：" + item.detail +
                        "\n";
        if (shown > kShown) text += "  ……共 " + std::to_string(shown) + " 条，详见核对报告\n";
    }
    if (v.files) text += files_summary(*v.files);
    if (v.urls) text += urls_summary(*v.urls);
    // The verdict must stay the last line, after the files' and addresses' parts, since callers
    // are told to find it there.
    return text + verification_verdict(v, files_last) + "\n";
}

}  // namespace dede::site_verify
