#pragma once
// The addresses of a site's files in the rows: which ones name a file, which
// are on the old site (and become root-relative), which belong to other sites.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dede::site_files {

// The old site's own addresses ([files] old_addresses): scheme, host and an
// optional path each.
class OldAddresses {
public:
    explicit OldAddresses(const std::vector<std::string>& addresses);

    // How many leading bytes of `address` are an old address, when the rest
    // is empty or starts with "/", "?" or "#"; hosts match in any case, and
    // "//host/..." matches an old address of any scheme.
    std::optional<std::size_t> match(std::string_view address) const;

    // Whether `url` (absolute) is on one of the old addresses' hosts: the
    // only hosts a file is downloaded from, and the only redirects followed.
    bool is_old_host(std::string_view url) const;

    // The old address that `address` starts with, as "scheme://host/path";
    // empty when there is none.
    std::string origin(std::string_view address) const;

    // Where a root-relative address ("/uploads/a.jpg") is downloaded from,
    // in order: each of `first` (origins the content named it under), then
    // the other old addresses. Empty when there is none.
    std::vector<std::string> download_urls(std::string_view root_relative,
                                           const std::vector<std::string>& first = {}) const;

    // The same hosts without their paths: what follows a match is then the
    // whole root-relative address.
    OldAddresses hosts_only() const;

private:
    struct Site {
        std::string scheme;  // lower case
        std::string host;    // lower case, with the port when given
        std::string path;    // without a trailing "/"
    };
    // The site `address` starts with, and how many bytes of it that takes.
    std::optional<std::pair<const Site*, std::size_t>> matched(std::string_view address) const;

    std::vector<Site> sites_;
};

// An address names a file when its last path segment has an extension other
// than .html, .htm, .shtml, .php and .asp (in any case).
bool names_file(std::string_view address);

// HTML character references decoded as a browser decodes an attribute value.
std::string decode_html_entities(std::string_view text);

enum class AddressKind {
    not_a_file,  // a page, an anchor, mailto:, data: ... : left as it is, not counted
    site_file,   // root-relative: looked up under the site's root
    other_site,  // a file on another site: left alone and counted
    relative,    // relative to its page, which moves: left alone and counted
};

struct ClassifiedAddress {
    AddressKind kind = AddressKind::not_a_file;
    std::string address;         // after the rewrite for an old-site file ("/uploads/a.jpg")
    std::size_t old_prefix = 0;  // bytes of the decoded value that the rewrite removed; 0: not rewritten
    std::string origin{};        // the old address it was named under, when rewritten
};

// `value` is an address as a browser reads it (character references decoded).
ClassifiedAddress classify_address(std::string_view value, const OldAddresses& old_addresses);

// What a body or field held, and the text with old-site file addresses made root-relative.
struct AddressScan {
    std::string text;
    std::vector<std::string> site_files;  // root-relative, character references decoded, in order
    std::vector<std::string> origins;     // of each site file: the old address it was named under, or ""
    std::vector<std::string> other_site_files;  // as written, in order
    std::size_t rewritten = 0;
    std::size_t other_sites = 0;
    std::size_t relative = 0;

    void add(const ClassifiedAddress& address);
};

// Every src, href and poster attribute of an HTML body, read with an HTML
// parser; only the rewritten attribute values change, every other byte stays.
AddressScan scan_body(std::string_view body, const OldAddresses& old_addresses);

// Every href of an HTML body, read with an HTML parser: `new_address` gets
// the value as a browser reads it and gives the address that replaces it,
// or nothing to leave it. Only those values change, every other byte stays.
std::string rewrite_links(std::string_view body,
                          const std::function<std::optional<std::string>(std::string_view)>& new_address);

// A field that holds one address (thumbnail, enclosure, category picture).
AddressScan scan_field(std::string_view value, const OldAddresses& old_addresses);

// A field that holds a list of addresses, e.g. the comma-joined picture list.
AddressScan scan_field_list(std::string_view value, char separator, const OldAddresses& old_addresses);

}  // namespace dede::site_files
