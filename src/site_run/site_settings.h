#pragma once
// The site's own settings, from DedeCMS's sysconfig to NuvokCMS's zq_site
// (one row per language): which setting fills which column, and the value
// that shows on NuvokCMS's pages as DedeCMS's showed it. The run's step
// "站点设置" writes these values and the verification compares the row with them.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dede {
class SourceReader;
}

namespace dede::site_migration {

struct SiteSetting {
    std::string_view varname;  // DedeCMS's, in sysconfig
    std::string_view label;    // for people: "网站名称" ...
    // NuvokCMS shows the column as HTML (decoded, its backslashes read
    // twice); the others it shows as text.
    bool html = false;
};

// The settings, in the order of zq_site's columns in the migration map
// (title, keywords, description, icp, copyright).
std::span<const SiteSetting> site_settings();
// zq_site's columns of the settings, in the same order.
std::span<const std::string_view> site_setting_columns();

// The value a column gets for a DedeCMS value, before the writer's crossing
// into the stored form.
std::string planned_setting(const SiteSetting& setting, std::string_view dede_value);

// The values of every setting, in order, as the run writes them; a setting
// the site lacks is empty. Nothing when the source did not answer.
[[nodiscard]] std::optional<std::vector<std::string>> planned_site_settings(SourceReader& source,
                                                                            const std::string& prefix);

}  // namespace dede::site_migration
