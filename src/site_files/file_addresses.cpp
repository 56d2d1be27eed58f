/*
 * Rewrites old-site addresses in staged rows and keeps a record of what was found. Each body or
 * field goes through a scan against the old addresses, then through note, which adds up the counts
 * and files every address under the item that used it. content_row and category_row apply this to
 * the cells of one row, in place. take_report finally hands the collected addresses over and
 * empties the maps.
 */
#include "site_files/file_addresses.h"

#include <algorithm>
#include <cctype>

#include "common/staging_list.h"
#include "common/text.h"
#include "source/site_queries.h"
#include "source/staging_layouts.h"
#include "target_rows/target_row.h"

namespace dede::site_files {

namespace {

// The category list's column that "栏目图片字段" fills.
constexpr std::size_t kCategoryPicture = 14;

// The casts matter: std::isspace is undefined for negative values, which bytes of UTF-8 text can
// be where char is signed.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Takes off all slashes at the end, so a path of just "/" becomes empty and adds nothing to the
// host.
std::string_view trimmed_slashes(std::string_view text) {
    while (text.ends_with('/')) text.remove_suffix(1);
    return text;
}

}  // namespace

// Joins host and path with exactly one slash: "shop/" and "cms/" give "shop/cms". A host without a
// scheme yields both an http and an https form, since old texts may hold either; one with a scheme
// yields a single address. An empty host yields none, whatever the path.
std::vector<std::string> addresses_from_basehost(std::string_view basehost, std::string_view cmspath) {
    // White space goes first, or a slash in front of it would not be at the end and would stay.
    basehost = trimmed_slashes(trim(basehost));
    if (basehost.empty()) return {};
    std::string path(trimmed_slashes(trim(cmspath)));
    if (!path.empty() && !path.starts_with('/')) path.insert(0, "/");
    const std::string site = std::string(basehost) + path;
    if (basehost.find("://") != std::string_view::npos) return {site};
    if (basehost.starts_with("//")) return {"http:" + site, "https:" + site};
    return {"http://" + site, "https://" + site};
}

std::vector<std::string> old_site_addresses(const site_profile::FilesProfile& files, SourceReader& source,
                                            std::string_view table_prefix) {
    // A list set in the profile wins, even an empty one, and the database is then not asked.
    if (files.old_addresses) return *files.old_addresses;
    // A site without the table (or a failed read) simply has no default.
    std::optional<ResultSet> rows =
        source.select("SELECT varname, value FROM " + std::string(table_prefix) +
                      "sysconfig WHERE varname in ('cfg_basehost', 'cfg_cmspath')");
    if (!rows) return {};
    std::string basehost, cmspath;
    // The query lets just two names through, so whatever isn't cfg_basehost is cfg_cmspath. A
    // missing row leaves its string empty.
    for (bool more = rows->first_row(); more; more = rows->next_row())
        (rows->field_text("varname") == "cfg_basehost" ? basehost : cmspath) = rows->field_text("value");
    return addresses_from_basehost(basehost, cmspath);
}

namespace {

// Comparing with the last entry is enough while an item's texts are scanned one after another: an
// address used twice in one body is listed once for it. An item that returns after another one is
// listed again.
void add_named(std::vector<FileReference>& referrers, const FileReference& item) {
    if (referrers.empty() || referrers.back() != item) referrers.push_back(item);
}

}  // namespace

void FileAddresses::note(const AddressScan& scan, const FileReference& item) {
    rewritten_ += static_cast<std::int64_t>(scan.rewritten);
    other_site_count_ += static_cast<std::int64_t>(scan.other_sites);
    relative_ += static_cast<std::int64_t>(scan.relative);
    for (std::size_t k = 0; k < scan.site_files.size(); ++k) {
        Named& named = files_[scan.site_files[k]];
        add_named(named.referrers, item);
        // `origins` runs parallel to `site_files` but may be shorter; a missing or empty origin is
        // not recorded. The others are kept once per file, in the order first seen.
        const std::string& origin = k < scan.origins.size() ? scan.origins[k] : std::string();
        if (!origin.empty() &&
            std::find(named.origins.begin(), named.origins.end(), origin) == named.origins.end())
            named.origins.push_back(origin);
    }
    for (const std::string& address : scan.other_site_files) add_named(other_sites_[address].referrers, item);
}

std::string FileAddresses::body(std::string_view html, const FileReference& item) {
    AddressScan scan = scan_body(html, old_);
    note(scan, item);
    return std::move(scan.text);
}

std::string FileAddresses::field(std::string_view value, const FileReference& item) {
    AddressScan scan = scan_field(value, old_);
    note(scan, item);
    return std::move(scan.text);
}

// Rewrites each part on its own and puts the separators back, so empty parts and their positions
// stay: "a,,b" keeps three parts. For "a\r\nb" split at "\n", the "\r" is set aside, "a" is
// rewritten, and "\r\n" follows it again.
std::string FileAddresses::field_list(std::string_view value, char separator, const FileReference& item) {
    if (value.empty()) return {};
    // Lines may end in "\r\n": the "\r" is no part of the address.
    std::string text;
    while (true) {
        const std::size_t end = value.find(separator);
        std::string_view part = value.substr(0, end);
        const bool carriage_return = part.ends_with('\r');
        if (carriage_return) part.remove_suffix(1);
        if (!part.empty()) text += field(part, item);
        if (carriage_return) text += '\r';
        if (end == std::string_view::npos) return text;
        text += separator;
        value.remove_prefix(end + 1);
    }
}

void FileAddresses::content_row(StagingList& list, std::size_t row, const std::string& kind,
                                std::int64_t id) {
    using namespace content_col;
    // All cells of the row are noted under this one reference, which lets add_named merge repeats
    // across thumbnail, pictures, download and body.
    const FileReference item{kind, id};
    if (!list.cell(row, kThumbnail).empty())
        list.set_cell(row, kThumbnail, field(list.cell(row, kThumbnail), item));
    // Pictures are separated by commas, downloads by line ends. field_list handles empty cells
    // itself, so no test is needed.
    list.set_cell(row, kPictures, field_list(list.cell(row, kPictures), ',', item));
    list.set_cell(row, kDownload, field_list(list.cell(row, kDownload), '\n', item));
    // The body is held with its apostrophes doubled; the parser reads the real text.
    if (!list.cell(row, kBody).empty())
        list.set_cell(row, kBody,
                      double_single_quotes(body(undo_quote_doubling(list.cell(row, kBody)), item)));
}

// `row` is the place in the list and `id` the category's own number, which the report names.
void FileAddresses::category_row(StagingList& list, std::size_t row, std::int64_t id) {
    if (list.cell(row, kCategoryPicture).empty()) return;
    list.set_cell(row, kCategoryPicture, field(list.cell(row, kCategoryPicture), {"categories", id}));
}

// Call it after the last row: the referrer lists are moved out, not copied. Each file starts as
// missing with its details blank, because scanning text tells nothing about whether the file
// exists.
FilesReport FileAddresses::take_report() {
    FilesReport report;
    report.rewritten = rewritten_;
    report.other_sites = other_site_count_;
    report.relative = relative_;
    report.files.reserve(files_.size());
    for (auto& [address, named] : files_)
        report.files.push_back({address,
                                FileOutcome::missing,
                                {},
                                0,
                                false,
                                std::move(named.referrers),
                                std::move(named.origins)});
    files_.clear();
    for (auto& [address, named] : other_sites_)
        report.other_site_files.push_back({address, std::move(named.referrers)});
    other_sites_.clear();
    return report;
}

}  // namespace dede::site_files
