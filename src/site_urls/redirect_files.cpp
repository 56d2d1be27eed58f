#include "site_urls/redirect_files.h"

#include <algorithm>

#include "common/csv.h"
#include "common/safe_file.h"
#include "site_urls/url_text.h"

namespace dede::site_urls {

namespace {

constexpr std::string_view kPageCapture = "([0-9]+)";

std::size_t power_of_two_at_least(std::size_t value) {
    std::size_t power = 1;
    while (power < value) power *= 2;
    return power;
}

std::string without_root(std::string_view path) {
    return std::string(path.substr(path.starts_with('/') ? 1 : 0));
}

// The list page rule's old address as an nginx pattern on $request_uri.
std::string nginx_list_pattern(const ListRule& rule) {
    return "~^" + pattern_literal(request_form(rule.old_before)) + std::string(kPageCapture) +
           pattern_literal(request_form(rule.old_after)) + "$";
}

// A substitution of mod_rewrite: its "%" and "$" would name back-references.
std::string apache_target(std::string_view target) {
    std::string out;
    for (char c : target) {
        if (c == '%' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string nginx_redirects(const UrlPlan& plan, std::string_view new_site) {
    std::size_t longest = 0;
    std::string entries;
    for (const Redirect& redirect : plan.redirects) {
        const std::string key = request_form(redirect.old_path);
        longest = std::max(longest, key.size());
        entries += "    " + nginx_quoted(key) + " " +
                   nginx_quoted(std::string(new_site) + redirect.new_path) + ";\n";
    }
    for (const ListRule& rule : plan.list_rules)
        entries += "    " + nginx_quoted(nginx_list_pattern(rule)) + " " +
                   nginx_quoted(std::string(new_site) + rule.new_before + "$1" + rule.new_after) + ";\n";
    // The hash must hold the longest address in one bucket and every
    // address in few buckets; nginx refuses to start otherwise.
    const std::size_t bucket = power_of_two_at_least(std::max<std::size_t>(128, longest + 64));
    const std::size_t size = power_of_two_at_least(std::max<std::size_t>(1024, plan.redirects.size() * 2));
    return "# Old DedeCMS addresses -> NuvokCMS addresses, made by dede2nuvok.\n"
           "# Include at the http level; in the server block:\n"
           "#     if ($dede2nuvok_new) { return 301 $dede2nuvok_new; }\n"
           "# Remove the two hash sizes below when nginx.conf sets them itself.\n"
           "map_hash_bucket_size " +
           std::to_string(bucket) + ";\nmap_hash_max_size " + std::to_string(size) +
           ";\nmap $request_uri $dede2nuvok_new {\n    default \"\";\n" + entries + "}\n";
}

std::string apache_redirects(const UrlPlan& plan, std::string_view new_site) {
    std::string text =
        "# Old DedeCMS addresses -> NuvokCMS addresses, made by dede2nuvok.\n"
        "# Put into the .htaccess of the web root (or a <Directory> block of it); needs mod_rewrite.\n"
        "RewriteEngine On\n";
    for (const Redirect& redirect : plan.redirects) {
        const std::string_view old_path = redirect.old_path;
        const std::size_t query = old_path.find('?');
        std::string flags = "[R=301,L,NE]";
        if (query != std::string_view::npos) {
            text += "RewriteCond %{QUERY_STRING} ^" + pattern_literal(old_path.substr(query + 1)) + "$\n";
            flags = "[R=301,L,NE,QSD]";
        }
        text += "RewriteRule ^" + pattern_literal(without_root(old_path.substr(0, query))) + "$ " +
                apache_target(std::string(new_site) + redirect.new_path) + " " + flags + "\n";
    }
    for (const ListRule& rule : plan.list_rules)
        text += "RewriteRule ^" + pattern_literal(without_root(rule.old_before)) + std::string(kPageCapture) +
                pattern_literal(rule.old_after) + "$ " +
                apache_target(std::string(new_site) + rule.new_before) + "$1" +
                apache_target(rule.new_after) + " [R=301,L,NE]\n";
    return text;
}

std::string redirect_list(const UrlPlan& plan, std::string_view new_site) {
    std::string text;
    for (const Redirect& redirect : plan.redirects)
        text += request_form(redirect.old_path) + " " + std::string(new_site) + redirect.new_path + "\n";
    for (const ListRule& rule : plan.list_rules)
        for (std::int64_t page = 1; page <= rule.pages; ++page)
            text += request_form(rule.old_before + std::to_string(page) + rule.old_after) + " " +
                    std::string(new_site) + rule.new_before + std::to_string(page) + rule.new_after + "\n";
    return text;
}

std::string redirect_csv(const UrlPlan& plan, std::string_view new_site) {
    std::string text = csv_record({"kind", "dede_id", "old", "new"});
    for (const Redirect& redirect : plan.redirects)
        text += csv_record({std::string(url_kind_name(redirect.kind)), std::to_string(redirect.id),
                            request_form(redirect.old_path), std::string(new_site) + redirect.new_path});
    for (const ListRule& rule : plan.list_rules)
        for (std::int64_t page = 1; page <= rule.pages; ++page)
            text +=
                csv_record({std::string(url_kind_name(UrlKind::list_page)), std::to_string(rule.category),
                            request_form(rule.old_before + std::to_string(page) + rule.old_after),
                            std::string(new_site) + rule.new_before + std::to_string(page) + rule.new_after});
    return text;
}

bool write_redirect_files(const UrlPlan& plan, std::string_view new_site, const std::filesystem::path& folder,
                          std::string& error) {
    // As the report beside them: never through a link planted at their names.
    return write_file_safely(folder / kNginxRedirectsFile, nginx_redirects(plan, new_site), error) &&
           write_file_safely(folder / kApacheRedirectsFile, apache_redirects(plan, new_site), error) &&
           write_file_safely(folder / kRedirectListFile, redirect_list(plan, new_site), error) &&
           write_file_safely(folder / kRedirectCsvFile, redirect_csv(plan, new_site), error);
}

}  // namespace dede::site_urls
