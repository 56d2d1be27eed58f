/*
 * Turns a UrlPlan into redirect texts for nginx and Apache, a plain list and a CSV. Each writer
 * walks the plan's single redirects first and its list-page rules after them, handing pieces of
 * text to a sink. The sink decides where the text goes: whole_text gathers it into one string,
 * write_streamed sends it to a temporary file in chunks. The server formats keep a list rule as
 * one pattern with a captured page number, while the list and the CSV spell out its pages one by
 * one.
 */
#include "site_urls/redirect_files.h"

#include <algorithm>

#include "common/csv.h"
#include "common/safe_file.h"
#include "site_urls/url_text.h"

namespace dede::site_urls {

namespace {

// The single capture group of a list rule's pattern; the targets name it as $1, so another group
// put before it would shift the page number.
constexpr std::string_view kPageCapture = "([0-9]+)";

// Doubles from 1, so 0 and 1 both give 1, 128 stays 128 and 164 gives 256.
std::size_t power_of_two_at_least(std::size_t value) {
    std::size_t power = 1;
    while (power < value) power *= 2;
    return power;
}

// In .htaccess context mod_rewrite matches the path without its leading slash, so a pattern that
// kept it would never match. One slash is taken off at most.
std::string without_root(std::string_view path) {
    return std::string(path.substr(path.starts_with('/') ? 1 : 0));
}

// The list page rule's old address as an nginx pattern on $request_uri.
std::string nginx_list_pattern(const ListRule& rule) {
    // The "~" makes nginx read the map key as a case-sensitive regular expression instead of a
    // plain string.
    return "~^" + pattern_literal(request_form(rule.old_before)) + std::string(kPageCapture) +
           pattern_literal(request_form(rule.old_after)) + "$";
}

// A substitution of mod_rewrite: its "%" and "$" would name back-references.
std::string apache_target(std::string_view target) {
    // A target "/a%20b" becomes "/a\%20b"; the backslash is escaped too, so that one in the
    // address stays itself.
    std::string out;
    for (char c : target) {
        if (c == '%' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

// Walks the redirects twice, because the hash sizes stand above the map and must be known before
// its first entry is written.
void write_nginx_redirects(const UrlPlan& plan, std::string_view new_site, const TextSink& out) {
    // The hash must hold the longest address in one bucket and every
    // address in few buckets; nginx refuses to start otherwise.
    std::size_t longest = 0;
    plan.each_redirect([&](const Redirect& redirect) {
        longest = std::max(longest, request_form(redirect.old_path).size());
    });
    // The longest address gets 64 bytes of room on top: 64 bytes give 128, 65 give 129 and so 256.
    // An empty plan gets 128.
    const std::size_t bucket = power_of_two_at_least(std::max<std::size_t>(128, longest + 64));
    // Twice as many as the redirects: 500 stay at the floor of 1024, 600 ask for 1200 and get
    // 2048.
    const std::size_t size =
        power_of_two_at_least(std::max<std::size_t>(1024, static_cast<std::size_t>(plan.redirect_count) * 2));
    out("# Old DedeCMS addresses -> NuvokCMS addresses, made by dede2nuvok.\n"
        "# Include at the http level; in the server block:\n"
        "#     if ($dede2nuvok_new) { return 301 $dede2nuvok_new; }\n"
        "# Remove the two hash sizes below when nginx.conf sets them itself.\n"
        "map_hash_bucket_size " +
        std::to_string(bucket) + ";\nmap_hash_max_size " + std::to_string(size) +
        ";\nmap $request_uri $dede2nuvok_new {\n    default \"\";\n");
    // $request_uri holds the address as the client sent it, encoded and with its query, so the
    // keys are written in that form.
    plan.each_redirect([&](const Redirect& redirect) {
        out("    " + nginx_quoted(request_form(redirect.old_path)) + " " +
            nginx_quoted(std::string(new_site) + redirect.new_path) + ";\n");
    });
    // nginx looks for an exact string before it tries the regular expressions, so a redirect of
    // its own wins over a rule that matches the same address.
    for (const ListRule& rule : plan.list_rules)
        out("    " + nginx_quoted(nginx_list_pattern(rule)) + " " +
            nginx_quoted(std::string(new_site) + rule.new_before + "$1" + rule.new_after) + ";\n");
    out("}\n");
}

void write_apache_redirects(const UrlPlan& plan, std::string_view new_site, const TextSink& out) {
    out("# Old DedeCMS addresses -> NuvokCMS addresses, made by dede2nuvok.\n"
        "# Put into the .htaccess of the web root (or a <Directory> block of it); needs mod_rewrite.\n"
        "RewriteEngine On\n");
    plan.each_redirect([&](const Redirect& redirect) {
        const std::string_view old_path = redirect.old_path;
        // RewriteRule sees the path without the query, so the two are matched apart: of
        // "/plus/view.php?aid=5" the rule takes the path and a condition takes "aid=5".
        const std::size_t query = old_path.find('?');
        // NE keeps Apache from escaping the target again; its percent-encoding would otherwise be
        // encoded twice.
        std::string flags = "[R=301,L,NE]";
        std::string text;
        if (query != std::string_view::npos) {
            text += "RewriteCond %{QUERY_STRING} ^" + pattern_literal(old_path.substr(query + 1)) + "$\n";
            // QSD drops the old query, which Apache would otherwise carry over to a target that
            // has none.
            flags = "[R=301,L,NE,QSD]";
        }
        // A RewriteCond governs just the next RewriteRule, so both go out together, the condition
        // first. Without a query, substr up to npos takes the whole address.
        out(text + "RewriteRule ^" + pattern_literal(without_root(old_path.substr(0, query))) + "$ " +
            apache_target(std::string(new_site) + redirect.new_path) + " " + flags + "\n");
    });
    // The "$1" is joined on outside apache_target, which would escape its dollar and make it plain
    // text.
    for (const ListRule& rule : plan.list_rules)
        out("RewriteRule ^" + pattern_literal(without_root(rule.old_before)) + std::string(kPageCapture) +
            pattern_literal(rule.old_after) + "$ " + apache_target(std::string(new_site) + rule.new_before) +
            "$1" + apache_target(rule.new_after) + " [R=301,L,NE]\n");
}

void write_redirect_list(const UrlPlan& plan, std::string_view new_site, const TextSink& out) {
    plan.each_redirect([&](const Redirect& redirect) {
        out(request_form(redirect.old_path) + " " + std::string(new_site) + redirect.new_path + "\n");
    });
    // A plain list has no patterns, so the rule is written out from page 1 to rule.pages; a rule
    // with 0 pages adds nothing.
    for (const ListRule& rule : plan.list_rules)
        for (std::int64_t page = 1; page <= rule.pages; ++page)
            out(request_form(rule.old_before + std::to_string(page) + rule.old_after) + " " +
                std::string(new_site) + rule.new_before + std::to_string(page) + rule.new_after + "\n");
}

void write_redirect_csv(const UrlPlan& plan, std::string_view new_site, const TextSink& out) {
    out(csv_record({"kind", "dede_id", "old", "new"}));
    plan.each_redirect([&](const Redirect& redirect) {
        out(csv_record({std::string(url_kind_name(redirect.kind)), std::to_string(redirect.id),
                        request_form(redirect.old_path), std::string(new_site) + redirect.new_path}));
    });
    // List pages carry the id of their category, since they have no id of their own.
    for (const ListRule& rule : plan.list_rules)
        for (std::int64_t page = 1; page <= rule.pages; ++page)
            out(csv_record(
                {std::string(url_kind_name(UrlKind::list_page)), std::to_string(rule.category),
                 request_form(rule.old_before + std::to_string(page) + rule.old_after),
                 std::string(new_site) + rule.new_before + std::to_string(page) + rule.new_after}));
}

namespace {

using Writer = void (*)(const UrlPlan&, std::string_view, const TextSink&);

// Holds the full text in memory, unlike write_streamed.
std::string whole_text(Writer write, const UrlPlan& plan, std::string_view new_site) {
    std::string text;
    write(plan, new_site, [&text](std::string_view part) { text += part; });
    return text;
}

// As the report beside them: never through a link planted at their names,
// and a chunk at a time, whatever the number of addresses.
bool write_streamed(const std::filesystem::path& path, Writer write, const UrlPlan& plan,
                    std::string_view new_site, std::string& error) {
    TempFile file(path);
    bool ok = file.ok();
    std::string chunk;
    write(plan, new_site, [&](std::string_view part) {
        chunk += part;
        // Pieces are gathered until 65536 bytes are reached. What is left below that at the end is
        // written after the walk.
        if (chunk.size() < (1u << 16)) return;
        // After a failure nothing more is written, but the writer cannot be stopped and goes on to
        // its end; the chunk is still cleared so that it does not grow.
        ok = ok && file.write(chunk);
        chunk.clear();
    });
    // The commit comes last and only when each write went well, so a partial text is never
    // committed.
    if (ok && file.write(chunk) && file.commit()) return true;
    error = file.error();
    return false;
}

}  // namespace

std::string nginx_redirects(const UrlPlan& plan, std::string_view new_site) {
    return whole_text(write_nginx_redirects, plan, new_site);
}
std::string apache_redirects(const UrlPlan& plan, std::string_view new_site) {
    return whole_text(write_apache_redirects, plan, new_site);
}
std::string redirect_list(const UrlPlan& plan, std::string_view new_site) {
    return whole_text(write_redirect_list, plan, new_site);
}
std::string redirect_csv(const UrlPlan& plan, std::string_view new_site) {
    return whole_text(write_redirect_csv, plan, new_site);
}

bool write_redirect_files(const UrlPlan& plan, std::string_view new_site, const std::filesystem::path& folder,
                          std::string& error) {
    // Stops at the first file that fails, and `error` is about that one. Files finished before it
    // are not taken back.
    return write_streamed(folder / kNginxRedirectsFile, write_nginx_redirects, plan, new_site, error) &&
           write_streamed(folder / kApacheRedirectsFile, write_apache_redirects, plan, new_site, error) &&
           write_streamed(folder / kRedirectListFile, write_redirect_list, plan, new_site, error) &&
           write_streamed(folder / kRedirectCsvFile, write_redirect_csv, plan, new_site, error);
}

}  // namespace dede::site_urls
