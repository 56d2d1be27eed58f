#include "site_run/site_settings.h"

#include <gumbo.h>

#include <array>
#include <map>

#include "source/site_queries.h"
#include "target_rows/migration_map.h"

namespace dede::site_migration {

namespace {

constexpr std::array kSettings{
    SiteSetting{"cfg_webname", "网站名称"},       SiteSetting{"cfg_keywords", "关键字"},
    SiteSetting{"cfg_description", "描述"},       SiteSetting{"cfg_beian", "备案号"},
    SiteSetting{"cfg_powerby", "版权信息", true},
};

void add_text(const GumboNode* node, std::string& text) {
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
        node->type == GUMBO_NODE_CDATA) {
        text += node->v.text.text;
        return;
    }
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT) return;
    const GumboVector& children =
        node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
    for (unsigned k = 0; k < children.length; ++k)
        add_text(static_cast<const GumboNode*>(children.data[k]), text);
}

// What a browser shows of an HTML text: its tags gone, its entities read.
std::string shown_html_text(std::string_view html) {
    if (html.find_first_of("<&") == std::string_view::npos) return std::string(html);
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    std::string text;
    add_text(output->document, text);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return text;
}

}  // namespace

std::span<const SiteSetting> site_settings() { return kSettings; }

std::span<const std::string_view> site_setting_columns() { return map_table_named("zq_site").checked; }

std::string planned_setting(const SiteSetting& setting, std::string_view dede_value) {
    // DedeCMS's pages read its settings from the file it writes of them,
    // which drops every apostrophe.
    std::string value;
    for (const char c : dede_value)
        if (c != '\'') value += c;
    if (!setting.html) {
        // A text column shows its value as text: a name's "&amp;" would show as it is written.
        return shown_html_text(value);
    }
    // The column is read twice for backslashes: each stands doubled before the stored form.
    std::string doubled;
    for (const char c : value) (c == '\\' ? doubled += "\\\\" : doubled += c);
    return doubled;
}

std::optional<std::vector<std::string>> planned_site_settings(SourceReader& source,
                                                              const std::string& prefix) {
    std::string names;
    for (const SiteSetting& setting : kSettings)
        (names.empty() ? names : names += ", ") += "'" + std::string(setting.varname) + "'";
    std::optional<ResultSet> rows =
        source.select("SELECT varname, value FROM " + prefix + "sysconfig WHERE varname IN (" + names + ")");
    if (!rows) return std::nullopt;
    std::map<std::string, std::string, std::less<>> found;
    for (bool more = rows->first_row(); more; more = rows->next_row())
        found[std::string(rows->field_text("varname"))] = std::string(rows->field_text("value"));
    std::vector<std::string> values;
    for (const SiteSetting& setting : kSettings) {
        const auto it = found.find(setting.varname);
        values.push_back(planned_setting(setting, it == found.end() ? std::string_view() : it->second));
    }
    return values;
}

}  // namespace dede::site_migration
