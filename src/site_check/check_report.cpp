/*
 * Turns the result of a site check into a one-sentence verdict, a plain text summary, an HTML page
 * and a CSV table. The verdict is the common piece: it closes the summary and heads the HTML page,
 * so both state the same outcome. The formatting functions only read the check and return text;
 * write_check_report alone touches the disk, saving the HTML and CSV forms side by side in one
 * folder.
 */
#include "site_check/check_report.h"

#include "common/csv.h"
#include "common/html_escape.h"
#include "common/report_table.h"
#include "common/safe_file.h"
#include "common/time_text.h"
#include "common/version.h"

namespace dede::site_check {

namespace {

std::string count_text(std::int64_t count) { return std::to_string(count); }

}  // namespace

// The order of the tests matters: an error comes before everything, and a stopped check is ruled
// out before an empty problem list may be read as all pages being fine.
std::string check_verdict(const SiteCheck& check) {
    if (!check.error.empty()) return "检查失败：" + check.error;
    // Pages with problems, not problems: one page with three problems counts as 1.
    const std::string wrong = count_text(static_cast<std::int64_t>(check.wrong.size()));
    if (!check.finished)
        return "检查中途停止：已检查 " + count_text(check.checked()) + " / " + count_text(check.planned()) +
               " 个页面，其中 " + wrong + " 个有问题。";
    // Names the checked count, not the planned one, so pages skipped for robots.txt are not
    // claimed to be fine.
    if (check.wrong.empty()) return "全部 " + count_text(check.checked()) + " 个页面都正常。";
    return "检查了 " + count_text(check.checked()) + " 个页面，" + wrong + " 个有问题。";
}

// After an error only the verdict line is given, as there are no counts worth listing.
std::string check_summary(const SiteCheck& check) {
    if (!check.error.empty()) return check_verdict(check) + "\n";
    std::string text;
    for (const PageKindInfo& kind : page_kinds()) {
        const KindCount& count = check.kinds[static_cast<std::size_t>(kind.kind)];
        // Kinds without a planned page are left out; a kind planned but not reached before a stop
        // still shows, with 0 checked.
        if (count.planned == 0) continue;
        text += std::string(kind.label) + "：" + count_text(count.checked) + " 个，有问题 " +
                count_text(count.wrong) + " 个\n";
    }
    // These are occurrences, so their sum can exceed the number of pages with problems.
    for (const auto& [kind, count] : check.problem_counts())
        text += std::string(problem_kind_info(kind).label) + "：" + count_text(count) + " 处\n";
    if (check.robots_skipped > 0)
        text += "robots.txt 不允许检查的页面：" + count_text(check.robots_skipped) + " 个\n";
    return text + check_verdict(check) + "\n";
}

std::string check_html(const SiteCheck& check) {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>dede2nuvok 新网站检查</title>\n<style>\n"
        "body{font-family:sans-serif;margin:2em}table{border-collapse:collapse;margin-bottom:2em}"
        "th,td{border:1px solid #999;padding:.3em .6em;text-align:left}th{background:#eee}"
        ".ok{color:#070}.bad{color:#b00}.stopped{color:#a60}\n</style>\n</head>\n<body>\n"
        "<h1>dede2nuvok 新网站检查</h1>\n<table>\n";
    page += table_row({"程序版本", "dede2nuvok " + std::string(kVersion)}, "td");
    page += table_row({"网站", check.site}, "td");
    page += table_row({"开始时间", check.started}, "td");
    page += table_row({"结束时间", check.ended}, "td");
    page += table_row({"用时", duration_text(check.seconds)}, "td");
    page += table_row({"检查的图片和站内链接", count_text(check.resources)}, "td");
    page += "</table>\n";
    // Selects the color class from the style block above: ok is green, bad is red for a finished
    // check that is not all right, and stopped is orange for one that did not finish.
    const char* headline = check.all_right() ? "ok" : check.finished ? "bad" : "stopped";
    page += "<p class=\"" + std::string(headline) + "\">" + html_escape(check_verdict(check)) + "</p>\n";
    page += "<h2>按页面类型</h2>\n<table>\n" + table_row({"页面类型", "应检查", "已检查", "有问题"}, "th");
    for (const PageKindInfo& kind : page_kinds()) {
        const KindCount& count = check.kinds[static_cast<std::size_t>(kind.kind)];
        if (count.planned > 0)
            page += table_row(
                {kind.label, count_text(count.planned), count_text(count.checked), count_text(count.wrong)},
                "td");
    }
    page += "</table>\n<h2>按问题</h2>\n<table>\n" + table_row({"问题", "处数"}, "th");
    for (const auto& [kind, count] : check.problem_counts())
        page += table_row({problem_kind_info(kind).label, count_text(count)}, "td");
    page += "</table>\n<h2>有问题的页面</h2>\n<table>\n" +
            table_row({"地址", "页面类型", "内容", "问题", "详情", "提示"}, "th");
    // One row per problem, repeating the page's address. The row is put together by hand because
    // its first cell holds a link, so each value has to be escaped here.
    for (const WrongPage& wrong : check.wrong)
        for (const PageProblem& problem : wrong.problems)
            page += "<tr><td><a href=\"" + html_escape(wrong.address) + "\">" + html_escape(wrong.address) +
                    "</a></td><td>" + html_escape(page_kind_info(wrong.kind).label) + "</td><td>" +
                    html_escape(wrong.item) + "</td><td>" +
                    html_escape(problem_kind_info(problem.kind).label) + "</td><td>" +
                    html_escape(problem.detail) + "</td><td>" + html_escape(problem.hint) + "</td></tr>\n";
    return page + "</table>\n</body>\n</html>\n";
}

// Uses the name fields of the kinds where the HTML page shows their labels. A check without
// problems gives the header record alone.
std::string check_csv(const SiteCheck& check) {
    std::string text = csv_record({"address", "page", "item", "problem", "detail", "hint"});
    for (const WrongPage& wrong : check.wrong)
        for (const PageProblem& problem : wrong.problems)
            text +=
                csv_record({wrong.address, std::string(page_kind_info(wrong.kind).name), wrong.item,
                            std::string(problem_kind_info(problem.kind).name), problem.detail, problem.hint});
    return text;
}

// Returns the path of the HTML report, or an empty path with the reason in error; on success error
// is left as it was.
std::filesystem::path write_check_report(const SiteCheck& check, const std::filesystem::path& folder,
                                         std::string& error) {
    std::error_code ec;
    // With ec given, a folder that cannot be created does not throw; the failure shows at the
    // first write below, which supplies the reason.
    std::filesystem::create_directories(folder, ec);
    remove_partial_files(folder);
    const std::filesystem::path html = folder / "dede2nuvok-check.html";
    std::string why;
    // The CSV is tried only after the HTML was written, and a failure of either one counts as
    // failure of the whole report.
    if (!write_file_safely(html, check_html(check), why) ||
        !write_file_safely(folder / "dede2nuvok-check.csv", check_csv(check), why)) {
        error = "无法写入检查报告：" + folder.string() + "\n" + why;
        return {};
    }
    return html;
}

}  // namespace dede::site_check
