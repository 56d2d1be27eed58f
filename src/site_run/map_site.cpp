/*
 * Decides which site's entries a migration map stands for, and refuses a map that holds another
 * site's unless the profile merges sites. The choice is set on the map passed in, while the answer
 * tells how it went: callers check `answered` first, then the refusal, and rely on the map's site
 * only after both.
 */
#include "site_run/map_site.h"

#include "site_profile/profile_places.h"

using namespace dede::site_profile;

namespace dede::site_migration {

namespace {

// The profile line that names a site, as TOML reads it back.
std::string site_line(const std::string& name) {
    // TOML's single-quoted strings take no escapes, so a backslash can stay as it is, but a quote
    // or a line break cannot be written in them. Such names use the double-quoted form: a'b"c
    // becomes "a'b\"c".
    if (name.find('\'') == std::string::npos && name.find('\n') == std::string::npos)
        return "site = '" + name + "'";
    std::string quoted;
    for (char c : name) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return "site = \"" + quoted + "\"";
}

// `others` must not be empty: its first name goes into the suggested profile line, while the
// message lists them all.
std::string refusal_of(const std::vector<std::string>& others, const std::string& name) {
    std::string names;
    for (const std::string& other : others) (names.empty() ? names : names += "；") += other;
    return "这个NUVOKCMS数据库中的迁移记录来自另一个织梦网站（" + names + "），而本次的织梦网站是（" + name +
           "）：两个网站的内容ID会混在一起，更新会覆盖、撤销会删除另一个网站的内容，所以已拒绝，未写入任何数"
           "据"
           "。如果它们其实是同一个网站（换了服务器、地址或备份文件），请在配置的 [source] 中写上 " +
           site_line(others.front()) +
           "；如果要把几个网站合并进同一个NuvokCMS网站，请在 [options] 中写上 merge_sites = "
           "true（各网站的迁移"
           "记录分开，更新、核对和撤销都只涉及本网站的）。";
}

}  // namespace

MapSiteAnswer choose_map_site(MigrationMap& map, const SiteProfile& profile, bool writes) {
    MapSiteAnswer answer;
    const auto shape = map.shape();
    if (!shape) return answer;
    answer.answered = true;
    // A map made before sites were named, read without changing it: all of it is this site's.
    if (!shape->exists || !shape->sited) {
        map.use_site(shape->exists ? MigrationMap::kEverySite : MigrationMap::kNoSite);
        return answer;
    }
    // Taken back because more reads follow; an early return from here without a refusal then means
    // that the database failed.
    answer.answered = false;
    const auto sites = map.sites();
    if (!sites) return answer;
    const std::string name = site_name(profile.source);
    std::vector<std::string> others;
    std::int64_t unnamed = 0;
    for (const MigrationMap::MapSite& site : *sites) {
        // Number 0 stands for entries that name no site; they are counted apart and never cause a
        // refusal.
        if (site.number == 0) unnamed = site.entries;
        if (site.number != 0 && site.name != name) others.push_back(site.name);
    }
    if (!others.empty() && !profile.options.merge_sites) {
        answer.answered = true;
        answer.refusal = refusal_of(others, name);
        return answer;
    }
    const auto number = map.site_number(name, writes);
    if (!number) return answer;
    if (unnamed > 0 && writes) {
        // Only a run that writes claims these entries; a failed claim returns unanswered, before a
        // site is chosen.
        if (!map.claim_unnamed_entries(*number)) return answer;
        answer.note = "迁移记录由早先的版本写入，没有记下来自哪个织梦网站：其中的 " +
                      std::to_string(unnamed) + " 条已记为本网站（" + name + "）的。";
    }
    // Read only, the entries of no site count as this site's, as the next run that writes makes them.
    map.use_site(unnamed > 0 && !writes && others.empty() ? MigrationMap::kEverySite : *number);
    answer.answered = true;
    return answer;
}

std::variant<std::int64_t, std::string> site_of_command(TargetWriter& target, const SiteProfile& profile) {
    // This map lasts only for the call, so the chosen site is handed back as its number.
    MigrationMap map(target);
    const MapSiteAnswer answer = choose_map_site(map, profile, false);
    if (!answer.answered) return "读取NUVOKCMS数据库失败（" + target.error() + "）";
    if (!answer.refusal.empty()) return answer.refusal;
    return map.site();
}

}  // namespace dede::site_migration
