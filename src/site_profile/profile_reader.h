#pragma once
// The reader of a site profile's TOML, inside site_profile/ only. The first
// fault ends the reading; its error names the file, the line and the dotted
// key, never a value that could be a password. Its parts: reading a table's
// values (profile_values.cpp), the source, target, options and categories
// (profile_reader.cpp), the custom models (profile_custom_models.cpp), and
// the site's files and old addresses (profile_files_urls.cpp).

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "site_profile/site_profile.h"

namespace dede::site_profile {

// Thrown inside the reader only; parse_site_profile turns it into its result.
struct Refusal {
    ProfileError error;
};

int line_of(const toml::source_region& region);

// Whether key `a` comes before key `b` in the file.
bool comes_before(const toml::key& a, const toml::key& b);

// An array of tables; an empty array counts as one.
bool is_tables(const toml::node& node);

// One table of the profile under its dotted name.
struct Table {
    const toml::table* table;  // null when the profile leaves the table out
    std::string name;          // "" for the whole file
    int line;                  // where the table starts; 0 when unknown

    std::string key_of(std::string_view key) const {
        return name.empty() ? std::string(key) : name + "." + std::string(key);
    }
    const toml::node* find(std::string_view key) const { return table ? table->get(key) : nullptr; }
};

class ProfileReader {
public:
    explicit ProfileReader(std::filesystem::path file);

    SiteProfile read(const toml::table& root) const;

private:
    // Reading a table's values (profile_values.cpp).
    [[noreturn]] void refuse(int line, std::string key, ProfileFault fault, std::string value = {}) const;
    [[noreturn]] void refuse_type(const Table& table, std::string_view key, const toml::node& node,
                                  ValueKind expected) const;
    [[noreturn]] void refuse_missing(const Table& table, std::string_view key) const;
    template <std::size_t N>
    void refuse_unknown_keys(const Table& table, const std::array<std::string_view, N>& known) const {
        if (!table.table) return;
        // The table iterates in key order; report the first unknown key in the file.
        const toml::key* first = nullptr;
        for (auto&& [key, node] : *table.table) {
            if (std::find(known.begin(), known.end(), key.str()) != known.end()) continue;
            if (!first || comes_before(key, *first)) first = &key;
        }
        if (first) refuse(line_of(first->source()), table.key_of(first->str()), ProfileFault::unknown_key);
    }
    Table sub_table(const Table& parent, std::string_view key) const;
    void read_string(const Table& table, std::string_view key, std::string& out) const;
    void read_required_string(const Table& table, std::string_view key, std::string& out) const;
    void read_bool(const Table& table, std::string_view key, bool& out) const;
    void read_port(const Table& table, std::string_view key, int& out) const;
    // Relative paths are read relative to the profile's folder.
    std::optional<std::filesystem::path> read_path(const Table& table, std::string_view key) const;

    // The tables (profile_reader.cpp).
    void read_login(const Table& table, MysqlLogin& login) const;
    void read_source(const Table& table, SourceProfile& source) const;
    void read_target(const Table& table, TargetProfile& target) const;
    void read_options(const Table& table, MigrationOptions& options) const;
    void read_categories(const Table& table, std::map<long long, long long>& category_map) const;

    // The custom models (profile_custom_models.cpp).
    void read_custom_models(const Table& file, std::vector<CustomModel>& models) const;
    // A channel number or a list of ids: a whole number, or text of one as typed in the box.
    std::string read_number_text(const Table& table, std::string_view key, bool id_list) const;
    CustomModel read_custom_model(const Table& table) const;

    // The site's files and old addresses (profile_files_urls.cpp).
    FilesProfile read_files(const Table& table) const;
    // A template is a root-relative path of plain characters and known
    // tokens: what it holds goes as it is into every redirect file.
    void read_template(const Table& table, std::string_view key, std::string& out, bool with_page) const;
    UrlsProfile read_urls(const Table& table) const;

    std::filesystem::path file_;
    std::filesystem::path folder_;
};

}  // namespace dede::site_profile
