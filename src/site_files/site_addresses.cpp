/*
 * Finds the file addresses in a row's values and makes those of the old site root-relative. Each
 * value is decoded and passed to classify_address, which asks OldAddresses how much of it is an
 * old-site prefix; the answer goes into an AddressScan together with the value's new text. HTML
 * bodies are parsed just to locate the attributes: the replacements are spliced into the original
 * bytes, so the markup is never written out again from the tree. OldAddresses also works the other
 * way, giving the URLs a root-relative address can be downloaded from.
 */
#include "site_files/site_addresses.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <memory>
#include <span>

namespace dede::site_files {

namespace {
// Extensions that names_file takes for pages, not files. They must be in lower case, since the
// extension is lowered before it is compared.
constexpr std::array<std::string_view, 5> kPageExtensions = {"html", "htm", "shtml", "php", "asp"};
// The parser gives HTML attribute names in lower case, so these also match SRC= or Href= in a
// body.
constexpr std::array<std::string_view, 3> kAddressAttributes = {"src", "href", "poster"};

// Lowers ASCII letters only and ignores the locale, so the bytes of multi-byte characters pass
// through unchanged.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// "scheme:" at the start of an address, as in RFC 3986; empty when there is none.
std::string_view scheme_of(std::string_view address) {
    // The cast matters: std::isalpha is undefined for a negative char, which a byte of Chinese
    // text can be.
    if (address.empty() || !std::isalpha(static_cast<unsigned char>(address[0]))) return {};
    for (std::size_t i = 1; i < address.size(); ++i) {
        const char c = address[i];
        if (c == ':') return address.substr(0, i);
        // A character no scheme may hold, such as "/", ends the search, so the colon in "a/b:c"
        // does not make a scheme.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
    }
    return {};
}

// Offsets count from the start of the URL that was split, so path_start can cut that same string
// again. A port stays part of the host.
struct SplitUrl {
    std::string scheme;      // lower case; empty for "//host/..."
    std::string host;        // lower case
    std::size_t path_start;  // where the path (or "?", "#") begins, or the end
};

// "scheme://host..." or "//host...".
std::optional<SplitUrl> split_url(std::string_view url) {
    SplitUrl split;
    std::size_t host_start = 0;
    if (url.substr(0, 2) == "//") {
        host_start = 2;
    } else {
        const std::string_view scheme = scheme_of(url);
        if (scheme.empty() || url.substr(scheme.size(), 3) != "://") return std::nullopt;
        split.scheme = lower(scheme);
        host_start = scheme.size() + 3;
    }
    // With no path, query or fragment the search returns npos; the minimum turns that into the end
    // of the URL, so callers can take substr(path_start) and get an empty path.
    split.path_start = std::min(url.find_first_of("/?#", host_start), url.size());
    split.host = lower(url.substr(host_start, split.path_start - host_start));
    if (split.host.empty()) return std::nullopt;
    return split;
}

// Both kinds of quote are escaped, so the text fits an attribute whichever quote surrounds it.
std::string escape_attribute(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The raw bytes after the old prefix, when the prefix is written as is, so
// the rest of the value stays byte for byte. Nullopt when a character
// reference hides inside the prefix: then the new address is written anew.
std::optional<std::string_view> raw_rest(std::string_view raw, std::string_view decoded,
                                         const ClassifiedAddress& address) {
    const std::size_t n = address.old_prefix;
    if (raw.size() >= n && raw.substr(0, n) == decoded.substr(0, n)) return raw.substr(n);
    return std::nullopt;
}

struct GumboOutputDeleter {
    void operator()(GumboOutput* output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};
using ParsedHtml = std::unique_ptr<GumboOutput, GumboOutputDeleter>;

// The tree's original_value pieces point into `html`, so that text must stay alive and unmoved
// while they are used.
ParsedHtml parse_html(std::string_view html) {
    return ParsedHtml(gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size()));
}

// Every element of the tree, without recursion (bodies can nest deeply).
template <typename Visit>
void for_each_element(const GumboNode* root, Visit visit) {
    std::vector<const GumboNode*> pending{root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        // Text, comment and similar nodes keep other members in the union `v`; reading v.element
        // from them would be invalid.
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) continue;
        visit(node->v.element);
        const GumboVector& children = node->v.element.children;
        // Children go on the stack last first, so they are popped in document order. Counting from
        // length down to 1 keeps the unsigned index from wrapping below zero.
        for (unsigned int i = children.length; i > 0; --i)
            pending.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
}

// A replacement for `length` bytes at `offset`, both measured in the original body and not in the
// output being built.
struct Edit {
    std::size_t offset;
    std::size_t length;
    std::string text;
};
}  // namespace

OldAddresses::OldAddresses(const std::vector<std::string>& addresses) {
    for (const std::string& address : addresses) {
        const auto split = split_url(address);
        if (!split || split->scheme.empty()) continue;
        std::string path = address.substr(split->path_start);
        while (!path.empty() && path.back() == '/') path.pop_back();
        sites_.push_back({split->scheme, split->host, std::move(path)});
    }
}

std::optional<std::pair<const OldAddresses::Site*, std::size_t>> OldAddresses::matched(
    std::string_view address) const {
    const auto split = split_url(address);
    if (!split) return std::nullopt;
    const std::string_view path = address.substr(split->path_start);
    for (const Site& site : sites_) {
        // An address written as "//host/..." has no scheme and fits a site of either scheme; one
        // with a scheme must match it exactly.
        if (split->host != site.host || (!split->scheme.empty() && split->scheme != site.scheme)) continue;
        if (path.substr(0, site.path.size()) != site.path) continue;
        const std::string_view rest = path.substr(site.path.size());
        // The site's path has to end at a boundary, or "/cms" would also claim "/cms2/x.jpg" and
        // leave "2/x.jpg".
        if (!rest.empty() && rest[0] != '/' && rest[0] != '?' && rest[0] != '#') continue;
        return std::pair{&site, split->path_start + site.path.size()};
    }
    return std::nullopt;
}

std::optional<std::size_t> OldAddresses::match(std::string_view address) const {
    if (const auto found = matched(address)) return found->second;
    return std::nullopt;
}

// The result is built from the matching site, not cut from the address, so "//A.com/x.jpg" also
// gets a full origin with a scheme and a lower-case host.
std::string OldAddresses::origin(std::string_view address) const {
    const auto found = matched(address);
    if (!found) return {};
    const Site& site = *found->first;
    return site.scheme + "://" + site.host + site.path;
}

// The site's path plays no part here: a URL elsewhere on an old host still counts. A URL without a
// scheme does not.
bool OldAddresses::is_old_host(std::string_view url) const {
    const auto split = split_url(url);
    if (!split || split->scheme.empty()) return false;
    return std::any_of(sites_.begin(), sites_.end(), [&](const Site& site) {
        return site.scheme == split->scheme && site.host == split->host;
    });
}

std::vector<std::string> OldAddresses::download_urls(std::string_view root_relative,
                                                     const std::vector<std::string>& first) const {
    std::vector<std::string> urls;
    const auto add = [&](const std::string& origin) {
        std::string url = origin + std::string(root_relative);
        if (std::find(urls.begin(), urls.end(), url) == urls.end()) urls.push_back(std::move(url));
    };
    // Only an old address is ever fetched from, whatever `first` holds.
    for (const std::string& origin : first)
        if (!origin.empty() && this->origin(origin) == origin) add(origin);
    for (const Site& site : sites_) add(site.scheme + "://" + site.host + site.path);
    return urls;
}

// With an empty path a site matches any path on its host, so prefixes cut by the result end right
// after the host.
OldAddresses OldAddresses::hosts_only() const {
    OldAddresses hosts({});
    for (const Site& site : sites_) hosts.sites_.push_back({site.scheme, site.host, {}});
    return hosts;
}

bool names_file(std::string_view address) {
    // Of an absolute address only the path counts ("http://a.com" is no file).
    if (const auto split = split_url(address)) address.remove_prefix(split->path_start);
    const std::string_view path = address.substr(0, address.find_first_of("?#"));
    // Without a slash rfind returns npos, and adding 1 wraps it to 0, so the whole path is the
    // segment. For "/a/b.JPG?v=1.2" the query is already gone and the extension is "jpg"; in
    // "/a.b/c" the dot lies outside the segment and no file is named.
    const std::string_view segment = path.substr(path.rfind('/') + 1);
    const std::size_t dot = segment.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == segment.size()) return false;
    const std::string extension = lower(segment.substr(dot + 1));
    return std::find(kPageExtensions.begin(), kPageExtensions.end(), extension) == kPageExtensions.end();
}

std::string decode_html_entities(std::string_view text) {
    if (text.find('&') == std::string_view::npos) return std::string(text);
    // The parser's own decoder, through an attribute value, so every named
    // reference and the browser's rules for malformed ones apply.
    std::string html = "<a title=\"";
    // A double quote would end the title attribute early, so it goes in as a reference; the other
    // characters are copied as they are.
    for (char c : text) html += c == '"' ? std::string("&quot;") : std::string(1, c);
    html += "\">";
    const ParsedHtml parsed = parse_html(html);
    std::string decoded;
    // The parser puts html, head and body elements around the fragment, so the link has to be
    // searched for in the tree.
    for_each_element(parsed->root, [&](const GumboElement& element) {
        if (element.tag != GUMBO_TAG_A) return;
        if (const GumboAttribute* title = gumbo_get_attribute(&element.attributes, "title"))
            decoded = title->value;
    });
    return decoded;
}

ClassifiedAddress classify_address(std::string_view value, const OldAddresses& old_addresses) {
    std::size_t begin = 0;
    std::size_t end = value.size();
    while (begin < end && is_blank(value[begin])) ++begin;
    while (end > begin && is_blank(value[end - 1])) --end;
    const std::string_view address = value.substr(begin, end - begin);
    ClassifiedAddress result;
    if (address.empty() || !names_file(address)) return result;
    if (const auto prefix = old_addresses.match(address)) {
        // A file's path is not empty, so what follows the old address starts with "/".
        result.address = address.substr(*prefix);
        result.kind = AddressKind::site_file;
        result.old_prefix = begin + *prefix;
        result.origin = old_addresses.origin(address);
        return result;
    }
    result.address = std::string(address);
    // Has to precede the test for a single leading slash, which "//host/x.jpg" would pass as well.
    if (address.substr(0, 2) == "//") {
        result.kind = AddressKind::other_site;
    } else if (const std::string scheme = lower(scheme_of(address)); !scheme.empty()) {
        if (scheme == "http" || scheme == "https") result.kind = AddressKind::other_site;
    } else if (address[0] == '/') {
        result.kind = AddressKind::site_file;
    } else if (address[0] != '#' && address[0] != '?') {
        result.kind = AddressKind::relative;
    }
    return result;
}

void AddressScan::add(const ClassifiedAddress& address) {
    switch (address.kind) {
        // site_files and origins grow together, so equal indexes belong to one address. An address
        // that was root-relative already adds an empty origin, which keeps them aligned.
        case AddressKind::site_file:
            site_files.push_back(address.address);
            origins.push_back(address.origin);
            if (address.old_prefix > 0) ++rewritten;
            break;
        case AddressKind::other_site:
            other_site_files.push_back(address.address);
            ++other_sites;
            break;
        case AddressKind::relative:
            ++relative;
            break;
        case AddressKind::not_a_file:
            break;
    }
}

namespace {

// The value of one attribute as written, with the text that replaces it.
struct AttributeValue {
    std::string_view raw;  // between the quotes, when quoted; it points into the body
    bool quoted = false;
    // Points into the parse tree, so it must not be kept after edit_attributes returns.
    std::string_view decoded;
};

// Every `names` attribute of an HTML body, read with an HTML parser: `edit`
// gives the text that replaces an attribute's raw value, or nothing to keep
// it. Only those values change, every other byte stays.
std::string edit_attributes(std::string_view body, std::span<const std::string_view> names,
                            const std::function<std::optional<std::string>(const AttributeValue&)>& edit) {
    std::vector<Edit> edits;
    const ParsedHtml parsed = parse_html(body);
    const char* const begin = body.data();
    for_each_element(parsed->root, [&](const GumboElement& element) {
        for (unsigned int i = 0; i < element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            if (std::find(names.begin(), names.end(), std::string_view(attribute->name)) == names.end())
                continue;
            // The value as written, quotes included; it points into `body`, but
            // for a value the parser made up.
            const GumboStringPiece& original = attribute->original_value;
            // Offsets can be computed only for a value lying within the body, so both ends are
            // checked; any other value is left without an edit.
            const bool inside = original.length > 0 && original.data >= begin &&
                                original.data + original.length <= begin + body.size();
            AttributeValue value{{}, false, attribute->value};
            if (inside) {
                value.raw = std::string_view(original.data, original.length);
                // The length test keeps a lone quote character from counting as both the opening
                // and the closing one.
                value.quoted = value.raw.size() >= 2 && (value.raw[0] == '"' || value.raw[0] == '\'') &&
                               value.raw.back() == value.raw[0];
                if (value.quoted) value.raw = value.raw.substr(1, value.raw.size() - 2);
            }
            std::optional<std::string> text = edit(value);
            if (!text || !inside) continue;
            edits.push_back(
                {static_cast<std::size_t>(value.raw.data() - begin), value.raw.size(), std::move(*text)});
        }
    });
    // The parser may move elements (tables, misnested tags): apply in the text's order.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.offset < b.offset; });
    std::string out;
    std::size_t done = 0;
    for (const Edit& edit : edits) {
        // An edit starting before `done` would make the unsigned difference wrap and replace bytes
        // already passed, so it is dropped.
        if (edit.offset < done) continue;  // two attributes never share bytes; guard anyway
        out.append(body.substr(done, edit.offset - done)).append(edit.text);
        done = edit.offset + edit.length;
    }
    return out.append(body.substr(done));
}

// A new address in place of an attribute's value, quoted when the value was not.
std::string written_value(std::string_view address, bool quoted) {
    // An unquoted value ends at a blank or ">", which a decoded address may contain, so quotes are
    // added when there were none.
    const std::string text = escape_attribute(address);
    return quoted ? text : "\"" + text + "\"";
}

}  // namespace

AddressScan scan_body(std::string_view body, const OldAddresses& old_addresses) {
    AddressScan scan;
    scan.text = edit_attributes(body, kAddressAttributes, [&](const AttributeValue& value) {
        const ClassifiedAddress address = classify_address(value.decoded, old_addresses);
        scan.add(address);
        std::optional<std::string> text;
        if (address.old_prefix == 0) return text;
        if (const auto rest = raw_rest(value.raw, value.decoded, address))
            text = std::string(*rest);
        else
            text = written_value(address.address, value.quoted);
        return text;
    });
    return scan;
}

std::string rewrite_links(std::string_view body,
                          const std::function<std::optional<std::string>(std::string_view)>& new_address) {
    static constexpr std::array<std::string_view, 1> kLinks = {"href"};
    return edit_attributes(body, kLinks, [&](const AttributeValue& value) {
        // The callback receives the decoded value and must return plain text as well:
        // written_value escapes it, so a reference already in it would be escaped twice.
        std::optional<std::string> address = new_address(value.decoded);
        if (address) address = written_value(*address, value.quoted);
        return address;
    });
}

AddressScan scan_field(std::string_view value, const OldAddresses& old_addresses) {
    AddressScan scan;
    const std::string decoded = decode_html_entities(value);
    const ClassifiedAddress address = classify_address(decoded, old_addresses);
    scan.add(address);
    if (address.old_prefix == 0) {
        scan.text = value;
    } else {
        // If a character reference hides in the prefix, the decoded address is stored:
        // "http&#58;//a.com/x.jpg" becomes "/x.jpg". Otherwise the rest is kept as written,
        // trailing blanks included.
        const auto rest = raw_rest(value, decoded, address);
        scan.text = rest ? std::string(*rest) : address.address;
    }
    return scan;
}

AddressScan scan_field_list(std::string_view value, char separator, const OldAddresses& old_addresses) {
    AddressScan scan;
    while (true) {
        const std::size_t end = value.find(separator);
        AddressScan item = scan_field(value.substr(0, end), old_addresses);
        scan.text += item.text;
        scan.site_files.insert(scan.site_files.end(), item.site_files.begin(), item.site_files.end());
        scan.origins.insert(scan.origins.end(), item.origins.begin(), item.origins.end());
        scan.other_site_files.insert(scan.other_site_files.end(), item.other_site_files.begin(),
                                     item.other_site_files.end());
        scan.rewritten += item.rewritten;
        scan.other_sites += item.other_sites;
        scan.relative += item.relative;
        // Leaves after the last item and before a separator is added, so the list does not gain
        // one at its end.
        if (end == std::string_view::npos) return scan;
        scan.text += separator;
        value.remove_prefix(end + 1);
    }
}

}  // namespace dede::site_files
