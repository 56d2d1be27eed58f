/*
 * Turns the results of a batch conversion into totals, a CSV text and an HTML page that tell what
 * is still to be converted by hand. All of it is computed from the result list passed in and
 * returned to the caller; nothing is written to disk and no state is kept between calls. The run
 * made by batch_run_now supplies the folder and date that both reports print. The page is put
 * together from small helpers, with text escaped once, in the innermost cell.
 */
#include "convert_app/leftover_report.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "common/csv.h"
#include "common/html_escape.h"
#include "common/time_text.h"
#include "convert_rules/leftover_hints.h"

namespace dede {
namespace {

struct TagCount {
    std::size_t count = 0;
    // Distinct result paths: three leftovers of a tag in one result give a count of 3 but one
    // entry here. The set keeps views, not copies, so the paths have to outlive it.
    std::set<std::string_view> files;
};

// Only `text` is escaped. `tag` goes into the markup as it is, so it must be a fixed element name.
std::string cell(std::string_view tag, std::string_view text) {
    return "<" + std::string(tag) + ">" + html_escape(text) + "</" + std::string(tag) + ">";
}

// The cells are joined unescaped because they already are markup; plain text has to go through
// cell() first.
std::string row(std::initializer_list<std::string> cells) {
    std::string html = "<tr>";
    for (const std::string& c : cells) html += c;
    return html + "</tr>\n";
}

// Tags most often left first, then by name.
std::string summary_table(const std::vector<BatchResult>& results) {
    std::map<std::string_view, TagCount> by_tag;
    for (const BatchResult& result : results) {
        for (const Leftover& leftover : result.leftovers) {
            TagCount& tag = by_tag[leftover.tag];
            ++tag.count;
            tag.files.insert(result.result_path);
        }
    }
    // Points into by_tag, which must not lose entries while this list is in use.
    std::vector<std::pair<std::string_view, const TagCount*>> order;
    for (const auto& [tag, count] : by_tag) order.emplace_back(tag, &count);
    // The map yields tags in name order and a stable sort keeps that order among equal counts: a
    // with 2, b with 5 and c with 2 come out as b, a, c.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second->count > b.second->count; });
    std::string html = "<table>\n" + row({cell("th", "标签"), cell("th", "处数"), cell("th", "文件数")});
    for (const auto& [tag, count] : order) {
        html += row({cell("td", tag), cell("td", std::to_string(count->count)),
                     cell("td", std::to_string(count->files.size()))});
    }
    return html + "</table>\n";
}

std::string file_table(const BatchResult& result) {
    std::string html =
        cell("h2", result.result_path) + "\n" + cell("p", "源文件：" + result.source_path) + "\n<table>\n" +
        row({cell("th", "行"), cell("th", "列"), cell("th", "标签"), cell("th", "内容"), cell("th", "提示")});
    for (const Leftover& leftover : result.leftovers) {
        // The CSV asks for its hint with the same two values, so both reports give the same
        // advice.
        html += row({cell("td", std::to_string(leftover.line)), cell("td", std::to_string(leftover.column)),
                     cell("td", leftover.tag), cell("td", leftover.text),
                     cell("td", leftover_hint(leftover.tag, leftover.commented))});
    }
    return html + "</table>\n";
}

}  // namespace

BatchRun batch_run_now(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    // Normalizing works on the text alone, without looking at the disk: "/a/./b/../c" becomes
    // "/a/c". If no absolute path can be made, the folder is reported as it was given.
    return {error ? folder : absolute.lexically_normal().string(), current_time_text()};
}

BatchTotals batch_totals(const std::vector<BatchResult>& results) {
    BatchTotals totals;
    for (const BatchResult& result : results) {
        // Results with 2, 0 and 3 leftovers give a count of 5 in 2 files.
        totals.count += result.leftovers.size();
        if (!result.leftovers.empty()) ++totals.files;
        if (result.outcome == BatchOutcome::copied) ++totals.copied;
    }
    return totals;
}

std::string batch_totals_text(BatchTotals totals) {
    std::string text =
        "未转换：" + std::to_string(totals.count) + " 处，" + std::to_string(totals.files) + " 个文件";
    if (totals.copied > 0) text += "，原样复制：" + std::to_string(totals.copied) + " 个文件";
    return text;
}

// New columns go at the end, so scripts that read the first five keep working.
std::string leftover_csv(const std::vector<BatchResult>& results, const BatchRun& run) {
    // The names must stay in the order of the fields below. Without leftovers the CSV is this
    // header alone.
    std::string csv =
        csv_record({"file", "line", "column", "tag", "text", "source", "folder", "date", "hint"});
    for (const BatchResult& result : results) {
        for (const Leftover& leftover : result.leftovers) {
            csv += csv_record({result.result_path, std::to_string(leftover.line),
                               std::to_string(leftover.column), leftover.tag, leftover.text,
                               result.source_path, run.folder, run.date,
                               std::string(leftover_hint(leftover.tag, leftover.commented))});
        }
    }
    return csv;
}

std::string leftover_html(const std::vector<BatchResult>& results, const BatchRun& run) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta "
        "charset=\"utf-8\">\n<title>未转换标签报告</title>\n"
        "<style>table{border-collapse:collapse}th,td{border:1px solid #999;padding:2px 6px;"
        "text-align:left;font-family:monospace}</style>\n</head>\n<body>\n" +
        cell("h1", "未转换标签报告") + "\n" + cell("p", "转换的文件夹：" + run.folder) + "\n" +
        cell("p", "日期：" + run.date) + "\n" + cell("p", batch_totals_text(batch_totals(results))) + "\n" +
        cell("h2", "按标签汇总") + "\n" + summary_table(results);
    for (const BatchResult& result : results) {
        if (!result.leftovers.empty()) html += file_table(result);
    }
    return html + "</body>\n</html>\n";
}

}  // namespace dede
