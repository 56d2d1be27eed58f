#pragma once
// The addresses at which DedeCMS served a category or an item, by its own
// rules: the static files its namerule and namerule2 make, the default page,
// and the dynamic /plus/ and /m/ scripts. Paths are root-relative and raw
// (not percent-encoded); the redirect files encode them as each format needs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dede::site_urls {

// What the DedeCMS site's sysconfig says about its addresses.
struct DedeSite {
    std::string cmspath;          // cfg_cmspath: "" or "/cms"
    int zone_seconds = 8 * 3600;  // cfg_cli_time: file names date in this zone
};

struct DedeCategory {
    std::int64_t id = 0;
    std::string typedir;
    std::string namerule;   // "" : DedeCMS's default rule
    std::string namerule2;  // "" : DedeCMS's default rule
    int isdefault = 0;
    std::string defaultname = "index.html";
    int ispart = 0;
};

struct DedeItem {
    std::int64_t id = 0;
    std::int64_t category = 0;
    std::int64_t senddate = 0;
    std::string filename;
    int arcrank = 0;
    int ismake = 0;
    int money = 0;
};

// The addresses found, or the rule's token that needs what the database
// does not hold ({pinyin}, {py}, {cc}).
struct DedeAddresses {
    std::vector<std::string> paths;
    std::string not_computable;  // the token, when the static address cannot be made
};

inline constexpr std::string_view kDefaultNamerule = "{typedir}/{Y}/{M}{D}/{aid}.html";
inline constexpr std::string_view kDefaultNamerule2 = "{typedir}/list_{tid}_{page}.html";

// The category's folder: typedir with {cmspath} filled, "/a/news".
std::string category_folder(const DedeCategory& category, const DedeSite& site);

// Its default page and dynamic list; none for an external link (ispart 2).
DedeAddresses category_addresses(const DedeCategory& category, const DedeSite& site);

// Its list pages' address with `page` standing for the page number; none
// when DedeCMS makes no list pages for it (a cover page, a dynamic or
// external category).
std::optional<std::string> list_page_address(const DedeCategory& category, const DedeSite& site,
                                             std::string_view page);

// The item's static address (unless DedeCMS served it only dynamically) and
// its dynamic ones.
DedeAddresses item_addresses(const DedeItem& item, const DedeCategory& category, const DedeSite& site);

}  // namespace dede::site_urls
