#pragma once
// What is wrong with one page as a visitor gets it: its answer, NuvokCMS's
// own error pages, template code left in its text, broken characters, and
// the DedeCMS title and body it must show. The rule tables are beside the
// checks (page_checks.cpp).

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "site_check/fetcher.h"
#include "site_check/page_plan.h"
#include "site_check/page_text.h"

namespace dede::site_check {

enum class ProblemKind {
    no_answer,
    status,
    redirect,
    template_missing,
    template_code,
    bad_text,
    title_missing,
    body_differs,
    empty_list,
    broken_picture,
    broken_link,
    slow,
};

struct ProblemKindInfo {
    ProblemKind kind;
    std::string_view name;   // in the CSV
    std::string_view label;  // for people
};
std::span<const ProblemKindInfo> problem_kinds();
const ProblemKindInfo& problem_kind_info(ProblemKind kind);

struct PageProblem {
    ProblemKind kind = ProblemKind::status;
    std::string detail;  // what the page shows
    std::string hint;    // where to look: which template, which tag
};

// The checks of a page's answer (everything but its pictures and links,
// which are asked for once for all pages). `url` is the address asked,
// `site` the base the new addresses are under.
std::vector<PageProblem> check_page(const PlannedPage& page, const FetchAnswer& answer, const PageText& text,
                                    const std::string& url, double slow_seconds);

// Whether `text` holds template code (a link made of it is that fault, not another).
bool has_template_code(std::string_view text);

// Whether `body` is HTML that check_page reads (and whose pictures and links count).
bool is_html(const FetchAnswer& answer);

}  // namespace dede::site_check
