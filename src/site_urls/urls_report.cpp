/*
 * Renders a UrlsReport for people, as an HTML section and as a short plain text. Both show the
 * error alone if there is one, and otherwise take their counts from the same plan, so the two
 * agree. Neither changes the report.
 */
#include "common/report_table.h"
#include "site_urls/site_urls.h"

namespace dede::site_urls {

namespace {

// An empty list still gives the heading and the header row, so the section looks the same in each
// report.
std::string problem_table(std::string_view title, const std::vector<UrlProblem>& problems) {
    std::string html = "<h3>" + std::string(title) + "</h3>\n<table>\n" +
                       table_row({"类型", "织梦ID", "地址", "说明"}, "th");
    for (const UrlProblem& problem : problems)
        html += table_row(
            {url_kind_name(problem.kind), std::to_string(problem.id), problem.address, problem.detail}, "td");
    return html + "</table>\n";
}

}  // namespace

std::string urls_html(const UrlsReport& report) {
    std::string html = "<h2>网址</h2>\n";
    // An error means the planning broke off, so the counts in the plan would be incomplete and are
    // not shown.
    if (!report.error.empty()) return html + "<p class=\"bad\">" + html_escape(report.error) + "</p>\n";
    // Unlike error, this one leaves the plan valid, so the tables still follow.
    if (!report.files_error.empty()) html += "<p class=\"bad\">" + html_escape(report.files_error) + "</p>\n";
    // plan_site_urls copies options.keep_ids into this flag. Runs that failed before that point
    // have already returned above with their error.
    if (!report.items_mapped)
        html += "<p class=\"bad\">options.keep_ids = false：内容没有保留织梦ID，只为分类生成了跳转。</p>\n";
    const UrlPlan& plan = report.plan;
    html += "<table>\n" + table_row({"情况", "地址数"}, "th");
    html += table_row({"不变", std::to_string(plan.unchanged)}, "td");
    // Counts list pages one by one: 40 exact redirects and a rule of 3 pages show as 43, although
    // the plan holds 41 entries.
    html += table_row({"跳转", std::to_string(plan.redirected())}, "td");
    html += table_row({"冲突", std::to_string(plan.conflicts.size())}, "td");
    html += table_row({"地址无法推算", std::to_string(plan.not_computable.size())}, "td");
    html += table_row({"无法写入跳转规则", std::to_string(plan.refused.size())}, "td");
    html += table_row({"站内链接已改写", std::to_string(report.links_rewritten)}, "td");
    html += table_row({"站内链接指向未迁移的内容", std::to_string(report.links_left.size())}, "td");
    html += "</table>\n";
    // Shown only when a body could not be written back; the plain summary does not mention it.
    if (report.bodies_failed > 0)
        html += "<p class=\"bad\">" + std::to_string(report.bodies_failed) + " 篇正文的链接无法写回：" +
                html_escape(report.bodies_error) + "</p>\n";
    html += problem_table("冲突", plan.conflicts);
    html += problem_table("地址无法推算", plan.not_computable);
    html += problem_table("无法写入跳转规则的地址", plan.refused);
    html += "<h3>指向未迁移内容的站内链接</h3>\n<table>\n" +
            table_row({"所在内容ID", "链接", "类型", "织梦ID"}, "th");
    // Two ids per row: body is the content the link stands in, id is what the link points to.
    for (const LeftLink& link : report.links_left)
        html += table_row(
            {std::to_string(link.body), link.address, url_kind_name(link.kind), std::to_string(link.id)},
            "td");
    return html + "</table>\n";
}

// The text is not HTML, so messages go in without html_escape. The counts form one line, and a
// files_error follows on a line of its own.
std::string urls_summary(const UrlsReport& report) {
    if (!report.error.empty()) return "网址未处理：" + report.error + "\n";
    const UrlPlan& plan = report.plan;
    std::string text = "网址：不变 " + std::to_string(plan.unchanged) + "，跳转 " +
                       std::to_string(plan.redirected()) + "，冲突 " + std::to_string(plan.conflicts.size()) +
                       "，地址无法推算 " + std::to_string(plan.not_computable.size()) +
                       "，无法写入跳转规则 " + std::to_string(plan.refused.size()) + "；站内链接已改写 " +
                       std::to_string(report.links_rewritten) + "，指向未迁移的内容 " +
                       std::to_string(report.links_left.size()) + "\n";
    if (!report.files_error.empty()) text += report.files_error + "\n";
    return text;
}

}  // namespace dede::site_urls
