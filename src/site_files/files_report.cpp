/*
 * Turns a filled-in FilesReport into text: an HTML section, a CSV, a short summary and a one-line
 * verdict. The four writers read the report without changing it, and its totals are counted from
 * the file entries at each call, so they follow whatever the entries hold at that moment. An
 * entry's outcome means something once `checked` is set, so the counting and the wording both look
 * at that flag first. A report with an error gets the error alone in the summary and the verdict,
 * while the HTML still prints its tables.
 */
#include "site_files/files_report.h"

#include <algorithm>

#include "common/csv.h"
#include "common/report_table.h"
#include "step_kinds/step_kinds.h"

namespace dede::site_files {

namespace {

constexpr std::string_view kUnchecked = "未处理（运行中途停止）";
constexpr std::string_view kOtherSite = "其他网站的地址（未改动）";

// The outcomes in the order the report lists them.
constexpr FileOutcome kOutcomes[] = {
    FileOutcome::copied,  FileOutcome::downloaded, FileOutcome::already_there, FileOutcome::replaced,
    FileOutcome::missing, FileOutcome::refused,    FileOutcome::failed};

// An entry starts with the outcome `missing`, so `checked` has to be tested first; otherwise a
// file the run never reached would read as a missing one.
std::string_view status_text(const FileCheck& check) {
    return check.checked ? file_outcome_text(check.outcome) : kUnchecked;
}

// Rows of zq_content that `dede2nuvok files` reads without knowing their kind.
constexpr std::string_view kContentRows = "content";

// "文章 12, 图集 30"
std::string referrer_text(const std::vector<FileReference>& referrers) {
    // The conditional yields `text` itself either way: the first item is appended directly, later
    // ones after a comma. No referrers give an empty string.
    std::string text;
    for (const FileReference& item : referrers)
        (text.empty() ? text : text += ", ") += kind_label(item.kind) + ' ' + std::to_string(item.id);
    return text;
}

// An unchecked file needs listing too, whatever its outcome field says. The HTML's second table
// and complete() both rest on this test, so an outcome added here shows up in both.
bool needs_listing(const FileCheck& check) {
    return !check.checked || check.outcome == FileOutcome::missing || check.outcome == FileOutcome::refused ||
           check.outcome == FileOutcome::failed;
}

}  // namespace

// Without the `checked` test, files not yet reached would be counted under `missing`, the default
// outcome.
std::int64_t FilesReport::count(FileOutcome outcome) const {
    return std::count_if(files.begin(), files.end(),
                         [&](const FileCheck& check) { return check.checked && check.outcome == outcome; });
}

std::int64_t FilesReport::unchecked() const {
    return std::count_if(files.begin(), files.end(), [](const FileCheck& check) { return !check.checked; });
}

// Leaves out the unchecked files that needs_listing lets through, so problems() and unchecked()
// never count the same file twice.
std::int64_t FilesReport::problems() const {
    return std::count_if(files.begin(), files.end(),
                         [](const FileCheck& check) { return check.checked && needs_listing(check); });
}

// The content kind and the custom prefix are settled before the step table is asked. A kind that
// nothing matches comes back as it was given, so a referrer still shows some name.
std::string kind_label(std::string_view kind) {
    if (kind == kContentRows) return "内容";
    if (kind.starts_with(step_kinds::kCustomPrefix))
        return std::string(kind.substr(step_kinds::kCustomPrefix.size()));
    // The kinds of the run's steps, as the step table labels them.
    if (const step_kinds::StepFacts* step = step_kinds::step_named(kind)) return std::string(step->label);
    return std::string(kind);
}

// A report with no files is complete as well, provided the step finished without an error.
bool FilesReport::complete() const {
    return error.empty() && finished && std::none_of(files.begin(), files.end(), needs_listing);
}

std::string_view file_outcome_text(FileOutcome outcome) {
    switch (outcome) {
        case FileOutcome::copied:
            return "已复制";
        case FileOutcome::downloaded:
            return "已下载";
        case FileOutcome::already_there:
            return "已存在";
        case FileOutcome::replaced:
            return "已替换（原有文件不同）";
        case FileOutcome::missing:
            return "缺失";
        case FileOutcome::refused:
            return "已拒绝（地址会离开网站根目录）";
        case FileOutcome::failed:
            return "失败";
    }
    // Reached only by a value outside the enum. The switch has no default label, so a compiler can
    // warn when a new outcome lacks its text.
    return {};
}

std::string files_html(const FilesReport& report) {
    std::string html = "<h2>网站文件</h2>\n";
    if (!report.error.empty()) html += "<p class=\"bad\">" + html_escape(report.error) + "</p>\n";
    html += "<table>\n" + table_row({"情况", "文件数"}, "th");
    for (FileOutcome outcome : kOutcomes)
        html += table_row({file_outcome_text(outcome), std::to_string(report.count(outcome))}, "td");
    if (const std::int64_t left = report.unchecked(); left > 0)
        html += table_row({kUnchecked, std::to_string(left)}, "td");
    html += table_row({"改为站内地址的旧网址", std::to_string(report.rewritten)}, "td");
    html += table_row({kOtherSite, std::to_string(report.other_sites)}, "td");
    html += table_row({"相对地址（未改动）", std::to_string(report.relative)}, "td");
    html += "</table>\n<h3>缺失或未能处理的文件</h3>\n<table>\n" +
            table_row({"地址", "情况", "详情", "HTTP状态", "引用它的内容"}, "th");
    for (const FileCheck& check : report.files) {
        // The HTML names just the files that need attention; the CSV below names all of them.
        if (!needs_listing(check)) continue;
        html += table_row({check.address, status_text(check), check.detail,
                           check.http_status ? std::to_string(check.http_status) : std::string(),
                           referrer_text(check.referrers)},
                          "td");
    }
    html += "</table>\n";
    if (report.other_site_files.empty()) return html;
    html += "<h3>其他网站的地址（未改动）</h3>\n<table>\n" + table_row({"地址", "引用它的内容"}, "th");
    for (const OtherSiteFile& file : report.other_site_files)
        html += table_row({file.address, referrer_text(file.referrers)}, "td");
    return html + "</table>\n";
}

// Other sites' addresses follow the checked files in the same five columns, with a fixed outcome
// text and empty detail and status, so each record has the same width.
std::string files_csv(const FilesReport& report) {
    std::string text = csv_record({"address", "outcome", "detail", "http_status", "referrers"});
    for (const FileCheck& check : report.files)
        text += csv_record({check.address, std::string(status_text(check)), check.detail,
                            check.http_status ? std::to_string(check.http_status) : std::string(),
                            referrer_text(check.referrers)});
    for (const OtherSiteFile& file : report.other_site_files)
        text += csv_record({file.address, std::string(kOtherSite), {}, {}, referrer_text(file.referrers)});
    return text;
}

// Outcomes with a count of zero are skipped, and `first` keeps the comma between the rest: 3
// copied and 1 missing give "已复制 3，缺失 1" before the count of other sites' addresses.
std::string files_summary(const FilesReport& report) {
    if (!report.error.empty()) return "网站文件未处理：" + report.error + "\n";
    std::string text = "网站文件：";
    bool first = true;
    for (FileOutcome outcome : kOutcomes) {
        const std::int64_t count = report.count(outcome);
        if (count == 0) continue;
        if (!first) text += "，";
        text += std::string(file_outcome_text(outcome)) + " " + std::to_string(count);
        first = false;
    }
    if (first) text += "没有引用本站文件";
    text += "；其他网站的地址 " + std::to_string(report.other_sites) + " 个\n";
    if (const std::int64_t left = report.unchecked(); left > 0)
        text += std::string(kUnchecked) + "：" + std::to_string(left) + " 个文件\n";
    return text;
}

// The tests run from worst to best, and the stop notice is a prefix that the later sentences build
// on. With 5 files unchecked and 2 failed the line names both: 5 not processed, then 2 missing or
// not handled. The last sentence, that all files are in place, needs a finished step without
// problems.
std::string files_verdict(const FilesReport& report) {
    if (!report.error.empty()) return "网站文件未处理：" + report.error;
    std::string text = "网站文件：";
    if (const std::int64_t left = report.unchecked(); left > 0 || !report.finished)
        text += "运行中途停止，" + std::to_string(left) + " 个文件未处理；";
    if (const std::int64_t problems = report.problems(); problems > 0)
        return text + "有 " + std::to_string(problems) + " 个文件缺失或未能处理。";
    if (!report.finished) return text + "已处理的文件都已在NUVOKCMS网站根目录中。";
    if (report.files.empty()) return text + "内容没有引用本站文件。";
    return text + "全部 " + std::to_string(report.files.size()) + " 个文件都已在NUVOKCMS网站根目录中。";
}

}  // namespace dede::site_files
