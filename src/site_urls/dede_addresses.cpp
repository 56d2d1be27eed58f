/*
 * Works out the old site's addresses for categories, list pages and items by filling the tokens of
 * their naming rules. category_folder resolves the folder that the other functions build on, and
 * with_root gives each finished path one leading slash and no doubled ones. Static paths come
 * first in the results and the dynamic script addresses follow, even when a static path cannot be
 * computed.
 */
#include "site_urls/dede_addresses.h"

#include <array>
#include <chrono>

#include "common/text.h"

namespace dede::site_urls {

namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    text = dede::replace_all(text, from, to, false);
}

// Rule tokens that need the title's pinyin or a category's cross code.
constexpr std::array<std::string_view, 3> kUnknowableTokens = {"{pinyin}", "{py}", "{cc}"};

std::string two_digits(unsigned value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// Repeats until no pair is left, because one pass over a longer run can leave a new pair: "a///b"
// becomes "a//b", then "a/b", and returns as "/a/b".
std::string with_root(std::string path) {
    while (path.find("//") != std::string::npos) replace_all(path, "//", "/");
    return path.starts_with('/') ? path : "/" + path;
}

std::vector<std::string> dynamic(const DedeSite& site, std::string_view script, std::string_view query) {
    return {with_root(site.cmspath + "/plus/" + std::string(script) + "?" + std::string(query)),
            with_root(site.cmspath + "/m/" + std::string(script) + "?" + std::string(query))};
}

}  // namespace

// With cmspath "/cms", a typedir of "{cmspath}/a/news/" gives "/cms/a/news". Trailing slashes go,
// but the root folder stays "/".
std::string category_folder(const DedeCategory& category, const DedeSite& site) {
    std::string folder = category.typedir;
    replace_all(folder, "{cmspath}", site.cmspath);
    folder = with_root(folder);
    while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
    return folder;
}

DedeAddresses category_addresses(const DedeCategory& category, const DedeSite& site) {
    DedeAddresses found;
    if (category.ispart == 2) return found;
    // A cover page (ispart 1) has a default page unless isdefault is -1; an ordinary category has
    // one only when isdefault is 1.
    if (category.isdefault != -1 && (category.ispart == 1 || category.isdefault == 1)) {
        const std::string folder = category_folder(category, site);
        // The root folder already ends in a slash, so adding another would give "//".
        const std::string slash = folder == "/" ? folder : folder + "/";
        found.paths.push_back(slash);
        if (!category.defaultname.empty()) found.paths.push_back(slash + category.defaultname);
    }
    for (std::string& path : dynamic(site, "list.php", "tid=" + std::to_string(category.id)))
        found.paths.push_back(std::move(path));
    return found;
}

std::optional<std::string> list_page_address(const DedeCategory& category, const DedeSite& site,
                                             std::string_view page) {
    if (category.ispart != 0 || category.isdefault == -1) return std::nullopt;
    std::string rule = category.namerule2.empty() ? std::string(kDefaultNamerule2) : category.namerule2;
    replace_all(rule, "{typedir}", category_folder(category, site));
    replace_all(rule, "{cmspath}", site.cmspath);
    replace_all(rule, "{tid}", std::to_string(category.id));
    // The page is put in as given, so a caller may pass a placeholder as well as a number:
    // category 5 in "/a/news" with page "2" gives "/a/news/list_5_2.html" by the default rule.
    replace_all(rule, "{page}", page);
    return with_root(rule);
}

DedeAddresses item_addresses(const DedeItem& item, const DedeCategory& category, const DedeSite& site) {
    DedeAddresses found;
    const bool only_dynamic = item.arcrank != 0 || item.ismake == -1 || item.money > 0;
    if (!only_dynamic && category.ispart != 2) {
        std::string rule = category.namerule.empty() ? std::string(kDefaultNamerule) : category.namerule;
        using namespace std::chrono;
        // The zone is added before rounding down to a day, since it can move the date: senddate
        // 1700000000 is 14 November 2023 in UTC, but 15 November with eight hours added, so {M}{D}
        // becomes "1115". The {timestamp} token keeps the unshifted value.
        const sys_days day =
            floor<days>(sys_seconds(seconds(item.senddate + static_cast<std::int64_t>(site.zone_seconds))));
        const year_month_day date(day);
        replace_all(rule, "{typedir}", category_folder(category, site));
        replace_all(rule, "{cmspath}", site.cmspath);
        replace_all(rule, "{Y}", std::to_string(static_cast<int>(date.year())));
        replace_all(rule, "{M}", two_digits(static_cast<unsigned>(date.month())));
        replace_all(rule, "{D}", two_digits(static_cast<unsigned>(date.day())));
        replace_all(rule, "{aid}", std::to_string(item.id));
        replace_all(rule, "{timestamp}", std::to_string(item.senddate));
        // A file name of its own replaces the rule's file-name part.
        if (!item.filename.empty()) rule = rule.substr(0, rule.rfind('/') + 1) + item.filename + ".html";
        // Tested after the file name is replaced, so a token that stood only in the replaced part
        // no longer blocks the static path.
        for (std::string_view token : kUnknowableTokens)
            if (rule.find(token) != std::string::npos) found.not_computable = token;
        if (found.not_computable.empty()) found.paths.push_back(with_root(rule));
    }
    for (std::string& path : dynamic(site, "view.php", "aid=" + std::to_string(item.id)))
        found.paths.push_back(std::move(path));
    return found;
}

}  // namespace dede::site_urls
