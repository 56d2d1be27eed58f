#pragma once
// The site profile of a whole-site run and the window's boxes: the run reads
// its settings from the same boxes the buttons read, and a loaded profile
// fills them.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "site_profile/site_profile.h"

namespace dede {

class Form;
class WidgetForm;

namespace site_page {

// The profile the window's boxes describe, for a target of `kind`; a message
// for the user when a box cannot be read.
[[nodiscard]] std::variant<site_profile::SiteProfile, std::string> read_profile(
    const Form& form, site_profile::TargetKind kind);

// Puts a profile into the window's boxes. A password the profile leaves
// out (saved without "保存密码") keeps the box's text.
void fill_form(WidgetForm& form, const site_profile::SiteProfile& profile);

// The old-address boxes: the tick and the templates of `urls`, the
// defaults' when it is none.
void fill_urls(WidgetForm& form, const std::optional<site_profile::UrlsProfile>& urls);

// The category map box: "2=12,3=13", DedeCMS id = NuvokCMS code.
std::string category_map_text(const std::map<long long, long long>& map);
[[nodiscard]] std::optional<std::map<long long, long long>> parse_category_map(std::string_view text);

}  // namespace site_page
}  // namespace dede
