/*
 * Judges one fetched page against what the plan expects of it and returns the problems found, each
 * with what was seen and a hint where to look. check_page sorts the answer by outcome first (no
 * answer, redirect, error page, other status, 200) and runs the content checks only on a page that
 * gets through all of these. The helpers each look for one fault and return nothing when it is
 * absent, and two tables supply the texts they search for. No state is kept between pages.
 */
#include "site_check/page_checks.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "common/text.h"

namespace dede::site_check {

namespace {

// problem_kind_info uses the enumerator's value as the index, so the rows must stand in the order
// of ProblemKind. A new kind needs its row at the same place and the array's size raised.
constexpr std::array<ProblemKindInfo, 12> kProblemKinds{{
    {ProblemKind::no_answer, "no_answer", "无应答"},
    {ProblemKind::status, "status", "状态码不是200"},
    {ProblemKind::redirect, "redirect", "跳转不对"},
    {ProblemKind::template_missing, "template_missing", "模板文件不存在"},
    {ProblemKind::template_code, "template_code", "页面上有模板代码"},
    {ProblemKind::bad_text, "bad_text", "乱码"},
    {ProblemKind::title_missing, "title_missing", "标题不在页面上"},
    {ProblemKind::body_differs, "body_differs", "正文开头与织梦不同"},
    {ProblemKind::empty_list, "empty_list", "列表没有列出本分类的内容"},
    {ProblemKind::broken_picture, "broken_picture", "图片无法加载"},
    {ProblemKind::broken_link, "broken_link", "站内链接打不开"},
    {ProblemKind::slow, "slow", "页面太慢"},
}};

// Template code a visitor must never read: DedeCMS's tags that the
// converter did not turn, and NuvokCMS's that it left raw (a block without
// its required attribute, a tag of another kind of page).
struct TemplateMarker {
    std::string_view text;
    // Where the quoted piece of the tag ends; the search for it begins after `text`.
    char closing;
    // Chooses the hint in template_code: convert the template, or look at the tag's attributes and
    // page.
    bool dede;
};
constexpr std::array<TemplateMarker, 6> kTemplateMarkers{{
    {"{dede:", '}', true},
    {"[field:", ']', true},
    {"~typename~", '~', true},
    {"{nuvok:", '}', false},
    {"[list:", ']', false},
    {"{content:", '}', false},
}};

// NuvokCMS's own pages in place of the one asked for: the text that starts
// and ends the message, the name of the file between them.
struct ErrorText {
    std::string_view before, after;
    ProblemKind kind;
};
constexpr std::array<ErrorText, 1> kErrorTexts{{
    {"模板文件", "不存在", ProblemKind::template_missing},
}};

// In bytes, not characters; it also bounds a tag whose closing character is not found.
constexpr std::size_t kLongestSnippet = 60;

// At most `bytes` bytes of `text` from `at`, never ending inside a character.
std::string snippet(std::string_view text, std::size_t at, std::size_t bytes) {
    // Steps over whole characters from `at`, which must itself be the start of one. The min below
    // covers a last character that the text's end cuts short.
    std::size_t end = at;
    while (end < text.size() && end - at < bytes)
        end += utf8_sequence_length(static_cast<unsigned char>(text[end]));
    return std::string(text.substr(at, std::min(end, text.size()) - at));
}

// Falls back to a general wording when the plan knows no template, as for an item whose category
// is not among the planned ones.
std::string in_template(const PlannedPage& page) {
    return page.template_name.empty() ? std::string("页面的模板") : "模板 " + page.template_name;
}

// Redirect pages never get here, since check_page deals with them before it looks at the status;
// the default serves the home, search and tag pages.
std::string status_hint(const PlannedPage& page) {
    switch (page.kind) {
        case PageKind::item:
            return "内容未迁移、未发布，或其地址与 [urls] 的 content 模板不同";
        case PageKind::list:
        case PageKind::single:
            return "分类未迁移，或其地址与 [urls] 的 category 模板不同";
        case PageKind::list_page:
            return "分页地址与 [urls] 的 list_page 模板不同";
        default:
            return "检查网站的地址规则（url_rule_type）和服务器的转发规则";
    }
}

std::optional<PageProblem> error_page(const PlannedPage& page, const std::string& text) {
    for (const ErrorText& error : kErrorTexts) {
        const std::size_t start = text.find(error.before);
        if (start == std::string::npos) continue;
        const std::size_t name_at = start + error.before.size();
        const std::size_t end = text.find(error.after, name_at);
        // More than 200 bytes between the two texts is taken as ordinary prose that happens to
        // hold both, not as a file name.
        if (end == std::string::npos || end - name_at > 200) continue;
        const std::string name = text.substr(name_at, end - name_at);
        // Quotes the message and three bytes more, the length of one Chinese character. With
        // "list.html" as the name and `start` 0, the name begins at 12, `end` is 21, and the quote
        // is asked for 21 + 9 + 3 = 33 bytes.
        return PageProblem{error.kind, snippet(text, start, end + error.after.size() - start + 3),
                           "模板目录中没有 " + name +
                               "：把转换后的模板放进 NUVOKCMS 的模板目录，或在分类中改用已有的模板（" +
                               in_template(page) + "）"};
    }
    return std::nullopt;
}

// Quotes the first find of each marker, so a page full of raw tags still gives one problem with at
// most six pieces.
std::optional<PageProblem> template_code(const PlannedPage& page, const std::string& text) {
    std::vector<std::string> found;
    bool dede = false;
    for (const TemplateMarker& marker : kTemplateMarkers) {
        const std::size_t at = text.find(marker.text);
        if (at == std::string::npos) continue;
        const std::size_t close = text.find(marker.closing, at + marker.text.size());
        // Counts the closing character in: "{dede:arclist}" found at 100 closes at 113, which
        // gives 14 bytes.
        const std::size_t length =
            close == std::string::npos ? kLongestSnippet : std::min(close + 1 - at, kLongestSnippet);
        found.push_back(snippet(text, at, length));
        // One DedeCMS marker is enough for the conversion hint, even when NuvokCMS tags were found
        // as well.
        dede = dede || marker.dede;
    }
    if (found.empty()) return std::nullopt;
    std::string detail;
    // Both branches yield `detail` itself, so the piece is appended to it, with a blank before all
    // but the first.
    for (const std::string& piece : found) (detail.empty() ? detail : detail += " ") += piece;
    return PageProblem{
        ProblemKind::template_code, detail,
        dede ? in_template(page) + " 中的织梦标签未转换：用 dede_tpl_convert 转换该模板"
             : in_template(page) +
                   " 中的 NUVOKCMS 标签未解析：检查它的必需属性（scode、id），或它是否用在了别的页面"};
}

std::optional<PageProblem> bad_text(const FetchAnswer& answer) {
    // Has to come first: the snippet below steps through the body by character and relies on valid
    // UTF-8.
    if (!is_valid_utf8(answer.body))
        return PageProblem{ProblemKind::bad_text, "页面不是有效的 UTF-8（" + answer.content_type + "）",
                           "模板文件或数据仍是 GBK：转换为 UTF-8"};
    // The three bytes are U+FFFD in UTF-8. The raw body is searched, so one inside markup counts
    // too.
    const std::size_t at = answer.body.find("\xEF\xBF\xBD");
    if (at == std::string::npos) return std::nullopt;
    // Starts up to 24 bytes earlier to show some context, then moves past continuation bytes
    // (10xxxxxx) to the start of a character. With `at` 100 and continuation bytes at 76 and 77,
    // the snippet starts at 78.
    const std::size_t from = at >= 24 ? at - 24 : 0;
    std::size_t start = from;
    while (start < at && (static_cast<unsigned char>(answer.body[start]) & 0xC0) == 0x80) ++start;
    return PageProblem{ProblemKind::bad_text, "页面含替换字符 U+FFFD：" + snippet(answer.body, start, 48),
                       "文字在某次编码转换中丢失：检查织梦数据库的字符集和模板的编码"};
}

// `compact_page`: the page's text without blanks.
bool shows(const std::string& compact_page, const std::string& wanted) {
    // Blanks are removed on both sides, so line breaks and indentation in the template make no
    // difference. Nothing wanted counts as shown, which lets pages without a known title or body
    // pass.
    const std::string compact = without_blanks(wanted);
    return compact.empty() || compact_page.find(compact) != std::string::npos;
}

std::string origin_of(const std::string& url) {
    const std::size_t scheme_end = url.find("://");
    const std::size_t path =
        scheme_end == std::string::npos ? std::string::npos : url.find('/', scheme_end + 3);
    return path == std::string::npos ? url : url.substr(0, path);
}

// One matching link is enough. item_links holds addresses without scheme and host, so the origin
// is cut off each resolved link before the lookup; links to other hosts drop out. The caller makes
// sure item_links is set.
bool links_an_item(const PlannedPage& page, const PageText& text, const std::string& url) {
    const std::string origin = origin_of(url);
    return std::any_of(text.links.begin(), text.links.end(), [&](const std::string& link) {
        const std::string resolved = resolved_url(url, link);
        return resolved.starts_with(origin) && page.item_links->contains(resolved.substr(origin.size()));
    });
}

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

}  // namespace

std::span<const ProblemKindInfo> problem_kinds() { return kProblemKinds; }

const ProblemKindInfo& problem_kind_info(ProblemKind kind) {
    return kProblemKinds[static_cast<std::size_t>(kind)];
}

bool has_template_code(std::string_view text) {
    return std::any_of(
        kTemplateMarkers.begin(), kTemplateMarkers.end(),
        [text](const TemplateMarker& marker) { return text.find(marker.text) != std::string_view::npos; });
}

bool is_html(const FetchAnswer& answer) {
    // A content type, when sent, decides alone; the body is looked at only without one, and an
    // empty body is then not HTML.
    if (!answer.content_type.empty())
        return ascii_lower(answer.content_type).find("html") != std::string::npos;
    return answer.body.find('<') != std::string::npos;
}

std::vector<PageProblem> check_page(const PlannedPage& page, const FetchAnswer& answer, const PageText& text,
                                    const std::string& url, double slow_seconds) {
    std::vector<PageProblem> problems;
    // Without an answer there is nothing else to judge, so this is the page's single problem.
    if (answer.status == 0)
        return {{ProblemKind::no_answer, answer.error, "网站没有在时限内应答：检查地址和服务器"}};
    const bool redirected = answer.status >= 300 && answer.status < 400;
    if (page.kind == PageKind::redirect) {
        // Both targets are made absolute against the asked address, so a server may answer with
        // "/a/1.html" or with the full address and match either way.
        const std::string wanted = resolved_url(url, page.redirect_to);
        const std::string got = redirected ? resolved_url(url, answer.location) : std::string();
        if (!redirected || got != wanted)
            problems.push_back(
                {ProblemKind::redirect,
                 (redirected ? "跳转到 " + answer.location : "状态码 " + std::to_string(answer.status)) +
                     "，应跳转到 " + page.redirect_to,
                 "服务器上的跳转规则与迁移的地址不符：装上 dede2nuvok urls 生成的跳转文件"});
    } else if (redirected) {
        problems.push_back({ProblemKind::status,
                            "状态码 " + std::to_string(answer.status) + "，跳转到 " + answer.location,
                            "页面本身应直接打开：检查分类或内容的外链（outlink）和服务器的跳转规则"});
    } else if (auto error = error_page(page, text.text)) {
        problems.push_back(std::move(*error));
    } else if (answer.status != 200) {
        problems.push_back(
            {ProblemKind::status, "状态码 " + std::to_string(answer.status), status_hint(page)});
    } else {
        if (auto bad = bad_text(answer)) problems.push_back(std::move(*bad));
        if (auto code = template_code(page, text.text)) problems.push_back(std::move(*code));
        const std::string compact = without_blanks(text.text);
        // The body is looked for only once the title is found, so a page showing the wrong content
        // gives one problem here, not two.
        if (!shows(compact, page.title))
            problems.push_back({ProblemKind::title_missing, "页面上没有「" + page.title + "」",
                                in_template(page) + " 没有显示 {content:title}，或标题在 NUVOKCMS 中被改动"});
        else if (!shows(compact, page.body_start))
            problems.push_back(
                {ProblemKind::body_differs, "页面上没有正文开头「" + page.body_start + "」",
                 in_template(page) + " 没有显示 {content:content}，或正文在 NUVOKCMS 中被改动"});
        // The plan leaves item_links unset for a category without items, so an empty list is no
        // fault there.
        if (page.item_links && !links_an_item(page, text, url))
            problems.push_back({ProblemKind::empty_list, "列表中没有本分类的任何内容的链接",
                                in_template(page) + " 中 {nuvok:list} 的 scode 不对，或列出的不是本分类"});
    }
    // Comes on top of whatever was found above, redirects and error pages included.
    if (answer.seconds > slow_seconds)
        problems.push_back({ProblemKind::slow, "用时 " + seconds_text(answer.seconds) + " 秒",
                            "页面生成太慢：检查模板中很大的列表，或服务器的缓存（runtime/）"});
    return problems;
}

}  // namespace dede::site_check
