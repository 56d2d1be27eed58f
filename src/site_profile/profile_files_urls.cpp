/*
 * Reads the [files] and [urls] tables of a profile. Both refuse unknown keys first, then read each
 * value and check its form, and stop at the first fault. The [urls] templates go through one
 * shared scanner that knows the allowed tokens, while site addresses in either table share one
 * test of scheme and host.
 */
#include <toml++/toml.h>

#include <algorithm>

#include "common/input_checks.h"
#include "site_profile/profile_keys.h"
#include "site_profile/profile_reader.h"

namespace dede::site_profile {

namespace {

// scheme://host[/path]: http or https, a host, no query or fragment.
bool is_site_address(std::string_view text) {
    std::size_t scheme_end = text.find("://");
    if (scheme_end == std::string_view::npos) return false;
    std::string scheme(text.substr(0, scheme_end));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (scheme != "http" && scheme != "https") return false;
    const std::string_view rest = text.substr(scheme_end + 3);
    const std::string_view host = rest.substr(0, rest.find('/'));
    if (host.empty()) return false;
    // The cast matters where char is signed: bytes of UTF-8 text would be negative there, count as
    // less than 0x20 and be refused as control characters.
    return std::none_of(rest.begin(), rest.end(), [](char c) {
        return c == '?' || c == '#' || c == ' ' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
}
}  // namespace

FilesProfile ProfileReader::read_files(const Table& table) const {
    refuse_unknown_keys(table, kFilesKeys);
    FilesProfile files;
    files.dede_root = read_path(table, "dede_root");
    const auto nuvok_root = read_path(table, "nuvok_root");
    // nuvok_root is required, whereas dede_root above may be left out.
    if (!nuvok_root) refuse_missing(table, "nuvok_root");
    files.nuvok_root = *nuvok_root;
    read_bool(table, "download", files.download);
    const toml::node* node = table.find("old_addresses");
    if (!node) return files;
    if (!node->is_array()) refuse_type(table, "old_addresses", *node, ValueKind::addresses);
    // Made before the loop, so an empty array in the profile gives an empty list, distinct from
    // the unset value that a missing key leaves.
    files.old_addresses.emplace();
    for (const toml::node& item : *node->as_array()) {
        if (!item.is_string()) refuse_type(table, "old_addresses", item, ValueKind::address);
        const std::string& address = item.as_string()->get();
        if (!is_site_address(address))
            refuse(line_of(item.source()), table.key_of("old_addresses"), ProfileFault::not_an_address,
                   address);
        files.old_addresses->push_back(address);
    }
    return files;
}

// Checks a template as written in the profile; when the key is absent, out is left without any
// check. With with_page false, {page} is refused like an unknown token.
void ProfileReader::read_template(const Table& table, std::string_view key, std::string& out,
                                  bool with_page) const {
    read_string(table, key, out);
    const toml::node* node = table.find(key);
    if (!node) return;
    const auto wrong = [&](ProfileFault fault, std::string value = {}) {
        refuse(line_of(node->source()), table.key_of(key), fault, std::move(value));
    };
    if (out.empty() || out.front() != '/') wrong(ProfileFault::template_start);
    for (std::size_t at = 0; at < out.size(); ++at) {
        const char c = out[at];
        if (c == '{') {
            const std::size_t end = out.find('}', at);
            // In "/{sort}/{id}" the first brace is at 1 and its end at 6, so the token is the 4
            // characters from 2, "sort". With no closing brace the length is set to 0, as npos
            // must not enter the subtraction.
            const std::string_view token =
                std::string_view(out).substr(at + 1, end == std::string::npos ? 0 : end - at - 1);
            if (end == std::string::npos ||
                std::find(kUrlTokens.begin(), kUrlTokens.end(), token) == kUrlTokens.end() ||
                (token == "page" && !with_page))
                wrong(ProfileFault::template_token, out);
            // Jumps to the closing brace, and the loop's own step then moves past it, so the
            // braces and the token never meet the character test below.
            at = end;
        } else if (!is_plain_path_char(c)) {
            wrong(ProfileFault::template_chars);
        }
    }
    if (out.find("/../") != std::string::npos || out.find("/./") != std::string::npos || out.ends_with("/.."))
        wrong(ProfileFault::template_dots);
}

UrlsProfile ProfileReader::read_urls(const Table& table) const {
    refuse_unknown_keys(table, kUrlsKeys);
    UrlsProfile urls;
    read_template(table, "content", urls.content, false);
    read_template(table, "category", urls.category, false);
    read_template(table, "list_page", urls.list_page, true);
    // read_template allows {page} here but does not demand it; without it each page of a list
    // would get the same address.
    if (urls.list_page.find("{page}") == std::string::npos)
        refuse(line_of(table.find("list_page")->source()), table.key_of("list_page"),
               ProfileFault::template_page);
    read_string(table, "new_site", urls.new_site);
    if (!urls.new_site.empty()) {
        while (urls.new_site.ends_with('/')) urls.new_site.pop_back();
        const std::string_view rest = std::string_view(urls.new_site).substr(urls.new_site.find("://") + 3);
        if (!is_site_address(urls.new_site) || rest.find('/') != std::string_view::npos ||
            !std::all_of(rest.begin(), rest.end(), [](char c) { return is_plain_path_char(c) || c == ':'; }))
            refuse(line_of(table.find("new_site")->source()), table.key_of("new_site"),
                   ProfileFault::not_a_site_address, urls.new_site);
    }
    return urls;
}

}  // namespace dede::site_profile
