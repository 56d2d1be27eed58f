// Reads and checks a site profile. The first fault ends the reading; its
// error names the file, the line and the dotted key, never a value that could
// be a password.
#include <toml++/toml.h>

#include <algorithm>
#include <charconv>
#include <set>

#include "site_profile/profile_keys.h"
#include "site_profile/site_profile.h"

namespace dede::site_migration {

namespace {
namespace fs = std::filesystem;

// Thrown inside the reader only; parse_site_profile turns it into its result.
struct Refusal {
    ProfileError error;
};

int line_of(const toml::source_region& region) { return static_cast<int>(region.begin.line); }

bool comes_before(const toml::key& a, const toml::key& b) {
    const toml::source_position& x = a.source().begin;
    const toml::source_position& y = b.source().begin;
    return x.line != y.line ? x.line < y.line : x.column < y.column;
}

ValueKind value_kind(toml::node_type type) {
    switch (type) {
        case toml::node_type::string:
            return ValueKind::string;
        case toml::node_type::integer:
            return ValueKind::whole_number;
        case toml::node_type::floating_point:
            return ValueKind::fraction;
        case toml::node_type::boolean:
            return ValueKind::boolean;
        case toml::node_type::date:
        case toml::node_type::time:
        case toml::node_type::date_time:
            return ValueKind::date_time;
        case toml::node_type::array:
            return ValueKind::array;
        case toml::node_type::table:
            return ValueKind::table;
        case toml::node_type::none:
            break;
    }
    return ValueKind::nothing;
}

// An array of tables; an empty array counts as one.
bool is_tables(const toml::node& node) {
    return node.is_array_of_tables() || (node.is_array() && node.as_array()->empty());
}

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<long long> whole_number(std::string_view text) {
    if (!all_digits(text)) return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// "2,3, 4" as typed into a category-id box: blanks around ids and one
// trailing comma are allowed.
bool is_id_list(std::string_view text) {
    text = trim_blanks(text);
    if (!text.empty() && text.back() == ',') text.remove_suffix(1);
    while (true) {
        const std::size_t comma = text.find(',');
        if (!all_digits(trim_blanks(text.substr(0, comma)))) return false;
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

bool is_sql_name(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// scheme://host[/path]: http or https, a host, no query or fragment.
bool is_site_address(std::string_view text) {
    std::size_t scheme_end = text.find("://");
    if (scheme_end == std::string_view::npos) return false;
    std::string scheme(text.substr(0, scheme_end));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (scheme != "http" && scheme != "https") return false;
    const std::string_view rest = text.substr(scheme_end + 3);
    const std::string_view host = rest.substr(0, rest.find('/'));
    if (host.empty()) return false;
    return std::none_of(rest.begin(), rest.end(), [](char c) {
        return c == '?' || c == '#' || c == ' ' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
}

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
    explicit ProfileReader(fs::path file) : file_(std::move(file)) {
        std::error_code error;
        folder_ = fs::absolute(file_, error).parent_path();
        if (error || folder_.empty()) folder_ = fs::current_path(error);
    }

    SiteProfile read(const toml::table& root) const {
        const Table file{&root, "", 0};
        refuse_unknown_keys(file, kRootKeys);
        SiteProfile profile;
        read_source(sub_table(file, "source"), profile.source);
        read_target(sub_table(file, "target"), profile.target);
        read_options(sub_table(file, "options"), profile.options);
        read_categories(sub_table(file, "categories"), profile.category_map);
        read_custom_models(file, profile.custom_models);
        const Table files = sub_table(file, "files");
        if (files.table) profile.files = read_files(files);
        const Table urls = sub_table(file, "urls");
        if (urls.table) profile.urls = read_urls(urls);
        return profile;
    }

private:
    [[noreturn]] void refuse(int line, std::string key, ProfileFault fault, std::string value = {}) const {
        throw Refusal{ProfileError{
            .file = file_, .line = line, .key = std::move(key), .fault = fault, .value = std::move(value)}};
    }

    [[noreturn]] void refuse_type(const Table& table, std::string_view key, const toml::node& node,
                                  ValueKind expected) const {
        throw Refusal{ProfileError{.file = file_,
                                   .line = line_of(node.source()),
                                   .key = table.key_of(key),
                                   .fault = ProfileFault::wrong_type,
                                   .expected = expected,
                                   .found = value_kind(node.type())}};
    }

    [[noreturn]] void refuse_missing(const Table& table, std::string_view key) const {
        refuse(table.line, table.key_of(key), ProfileFault::required);
    }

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

    Table sub_table(const Table& parent, std::string_view key) const {
        const toml::node* node = parent.find(key);
        if (!node) return {nullptr, parent.key_of(key), 0};
        if (!node->is_table()) refuse_type(parent, key, *node, ValueKind::table);
        return {node->as_table(), parent.key_of(key), line_of(node->source())};
    }

    void read_string(const Table& table, std::string_view key, std::string& out) const {
        if (const toml::node* node = table.find(key)) {
            if (!node->is_string()) refuse_type(table, key, *node, ValueKind::string);
            out = node->as_string()->get();
        }
    }

    void read_required_string(const Table& table, std::string_view key, std::string& out) const {
        const toml::node* node = table.find(key);
        if (!node) refuse_missing(table, key);
        read_string(table, key, out);
        if (out.empty()) refuse(line_of(node->source()), table.key_of(key), ProfileFault::empty);
    }

    void read_bool(const Table& table, std::string_view key, bool& out) const {
        if (const toml::node* node = table.find(key)) {
            if (!node->is_boolean()) refuse_type(table, key, *node, ValueKind::boolean);
            out = node->as_boolean()->get();
        }
    }

    void read_port(const Table& table, std::string_view key, int& out) const {
        if (const toml::node* node = table.find(key)) {
            if (!node->is_integer()) refuse_type(table, key, *node, ValueKind::whole_number);
            const long long port = node->as_integer()->get();
            if (port < 1 || port > 65535)
                refuse(line_of(node->source()), table.key_of(key), ProfileFault::port_range);
            out = static_cast<int>(port);
        }
    }

    // Relative paths are read relative to the profile's folder.
    std::optional<fs::path> read_path(const Table& table, std::string_view key) const {
        const toml::node* node = table.find(key);
        if (!node) return std::nullopt;
        std::string text;
        read_string(table, key, text);
        if (text.empty()) refuse(line_of(node->source()), table.key_of(key), ProfileFault::empty);
        return (folder_ / fs::path(text)).lexically_normal();
    }

    void read_login(const Table& table, MysqlLogin& login) const {
        read_string(table, "host", login.host);
        read_port(table, "port", login.port);
        read_string(table, "user", login.user);
        read_string(table, "password", login.password);
    }

    void read_source(const Table& table, SourceProfile& source) const {
        refuse_unknown_keys(table, kSourceKeys);
        if (auto backup = read_path(table, "backup")) {
            source.backup = std::move(*backup);
            for (std::string_view key : kServerOnlyKeys) {
                if (const toml::node* node = table.find(key))
                    refuse(line_of(node->source()), table.key_of(key), ProfileFault::not_with_backup);
            }
            source.login.database = kBackupDatabase;
            read_string(table, "database", source.login.database);
            if (!is_sql_name(source.login.database))
                refuse(line_of(table.find("database")->source()), table.key_of("database"),
                       ProfileFault::not_sql_name);
            read_bool(table, "allow_incomplete", source.allow_incomplete);
        } else {
            read_login(table, source.login);
            read_required_string(table, "database", source.login.database);
        }
        read_string(table, "prefix", source.prefix);
        if (!is_sql_name(source.prefix))
            refuse(line_of(table.find("prefix")->source()), table.key_of("prefix"),
                   ProfileFault::not_sql_name);
    }

    void read_target(const Table& table, TargetProfile& target) const {
        refuse_unknown_keys(table, kTargetKeys);
        std::string kind;
        read_required_string(table, "kind", kind);
        if (kind == "sqlite") {
            target.kind = TargetKind::sqlite;
        } else if (kind == "mysql") {
            target.kind = TargetKind::mysql;
        } else {
            refuse(line_of(table.find("kind")->source()), table.key_of("kind"), ProfileFault::target_kind,
                   kind);
        }
        // The other kind's keys are allowed and kept, so a profile can switch
        // kinds without losing them; the run reads only its kind's keys.
        if (const auto file = read_path(table, "file")) target.file = *file;
        read_login(table, target.login);
        read_string(table, "database", target.login.database);
        if (target.kind == TargetKind::sqlite && target.file.empty()) refuse_missing(table, "file");
        if (target.kind == TargetKind::mysql && target.login.database.empty()) {
            if (!table.find("database")) refuse_missing(table, "database");
            refuse(line_of(table.find("database")->source()), table.key_of("database"), ProfileFault::empty);
        }
    }

    void read_options(const Table& table, MigrationOptions& options) const {
        refuse_unknown_keys(table, kOptionsKeys);
        read_string(table, "area_code", options.area_code);
        read_bool(table, "keep_ids", options.keep_ids);
        read_bool(table, "keep_times", options.keep_times);
        read_string(table, "subname_field", options.subname_field);
        read_string(table, "pic_field", options.pic_field);
        read_string(table, "url_pattern", options.url_pattern);
        const toml::node* node = table.find("parts");
        if (!node) return;
        if (!node->is_array()) refuse_type(table, "parts", *node, ValueKind::part_names);
        std::set<Part> chosen;
        for (const toml::node& item : *node->as_array()) {
            if (!item.is_string()) refuse_type(table, "parts", item, ValueKind::part_name);
            const std::string& name = item.as_string()->get();
            const std::optional<Part> part = part_from_name(name);
            if (!part)
                refuse(line_of(item.source()), table.key_of("parts"), ProfileFault::unknown_part, name);
            chosen.insert(*part);
        }
        options.parts.clear();
        for (Part part : kAllParts) {
            if (chosen.count(part)) options.parts.push_back(part);
        }
    }

    void read_categories(const Table& table, std::map<long long, long long>& category_map) const {
        refuse_unknown_keys(table, kCategoriesKeys);
        const Table map = sub_table(table, "map");
        if (!map.table) return;
        // In the file's order, so a repeated id is reported where it repeats.
        std::vector<std::pair<const toml::key*, const toml::node*>> entries;
        for (auto&& [key, node] : *map.table) entries.emplace_back(&key, &node);
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return comes_before(*a.first, *b.first); });
        for (const auto& [key_pointer, node_pointer] : entries) {
            const toml::key& key = *key_pointer;
            const toml::node& node = *node_pointer;
            const std::optional<long long> id = whole_number(key.str());
            if (!id) refuse(line_of(key.source()), map.key_of(key.str()), ProfileFault::category_id);
            if (!node.is_integer() || node.as_integer()->get() < 0)
                refuse(line_of(node.source()), map.key_of(key.str()), ProfileFault::category_code);
            if (!category_map.emplace(*id, node.as_integer()->get()).second)
                refuse(line_of(key.source()), map.key_of(key.str()), ProfileFault::category_id_twice);
        }
    }

    void read_custom_models(const Table& file, std::vector<CustomModel>& models) const {
        const toml::node* node = file.find("custom_model");
        if (!node) return;
        if (!is_tables(*node)) refuse_type(file, "custom_model", *node, ValueKind::custom_model_tables);
        std::size_t number = 0;
        for (const toml::node& item : *node->as_array()) {
            ++number;
            const Table table{item.as_table(), "custom_model[" + std::to_string(number) + "]",
                              line_of(item.source())};
            models.push_back(read_custom_model(table));
        }
    }

    // A channel number or a list of ids: a whole number, or text of one as typed in the box.
    std::string read_number_text(const Table& table, std::string_view key, bool id_list) const {
        const toml::node* node = table.find(key);
        if (!node) refuse_missing(table, key);
        if (node->is_integer() && node->as_integer()->get() >= 0)
            return std::to_string(node->as_integer()->get());
        if (id_list && node->is_array()) {
            std::string ids;
            for (const toml::node& item : *node->as_array()) {
                if (!item.is_integer() || item.as_integer()->get() < 0)
                    refuse(line_of(item.source()), table.key_of(key), ProfileFault::category_ids);
                ids += (ids.empty() ? "" : ",") + std::to_string(item.as_integer()->get());
            }
            if (!ids.empty()) return ids;
        }
        if (node->is_string()) {
            const std::string& text = node->as_string()->get();
            if (id_list ? is_id_list(text) : all_digits(trim_blanks(text))) return text;
        }
        refuse(line_of(node->source()), table.key_of(key),
               id_list ? ProfileFault::expected_category_ids : ProfileFault::expected_number);
    }

    CustomModel read_custom_model(const Table& table) const {
        refuse_unknown_keys(table, kCustomModelKeys);
        CustomModel model;
        read_required_string(table, "table", model.table);
        if (!is_sql_name(model.table))
            refuse(line_of(table.find("table")->source()), table.key_of("table"), ProfileFault::not_sql_name);
        model.channel = read_number_text(table, "channel", false);
        model.categories = read_number_text(table, "categories", true);
        const toml::node* fields = table.find("fields");
        if (!fields) return model;
        if (!is_tables(*fields)) refuse_type(table, "fields", *fields, ValueKind::custom_fields);
        const toml::array& list = *fields->as_array();
        if (list.size() > kMaxCustomFields)
            refuse(line_of(list[kMaxCustomFields].source()), table.key_of("fields"),
                   ProfileFault::too_many_fields);
        std::size_t number = 0;
        for (const toml::node& item : list) {
            ++number;
            const Table field{item.as_table(), table.key_of("fields") + "[" + std::to_string(number) + "]",
                              line_of(item.source())};
            refuse_unknown_keys(field, kCustomFieldKeys);
            CustomFieldMapping mapping;
            read_required_string(field, "field", mapping.field);
            read_string(field, "target", mapping.target);
            mapping.position = read_number_text(field, "position", false);
            model.fields.push_back(std::move(mapping));
        }
        return model;
    }

    FilesProfile read_files(const Table& table) const {
        refuse_unknown_keys(table, kFilesKeys);
        FilesProfile files;
        files.dede_root = read_path(table, "dede_root");
        const auto nuvok_root = read_path(table, "nuvok_root");
        if (!nuvok_root) refuse_missing(table, "nuvok_root");
        files.nuvok_root = *nuvok_root;
        read_bool(table, "download", files.download);
        const toml::node* node = table.find("old_addresses");
        if (!node) return files;
        if (!node->is_array()) refuse_type(table, "old_addresses", *node, ValueKind::addresses);
        files.old_addresses.emplace();
        for (const toml::node& item : *node->as_array()) {
            if (!item.is_string()) refuse_type(table, "old_addresses", item, ValueKind::address);
            const std::string& address = item.as_string()->get();
            if (!is_site_address(address))
                refuse(line_of(item.source()), table.key_of("old_addresses"), ProfileFault::not_an_address,
                       address);
            files.old_addresses->push_back(address);
        }
        return files;
    }

    // A template is a root-relative path of plain characters and known
    // tokens: what it holds goes as it is into every redirect file.
    void read_template(const Table& table, std::string_view key, std::string& out, bool with_page) const {
        read_string(table, key, out);
        const toml::node* node = table.find(key);
        if (!node) return;
        const auto wrong = [&](ProfileFault fault, std::string value = {}) {
            refuse(line_of(node->source()), table.key_of(key), fault, std::move(value));
        };
        if (out.empty() || out.front() != '/') wrong(ProfileFault::template_start);
        for (std::size_t at = 0; at < out.size(); ++at) {
            const char c = out[at];
            if (c == '{') {
                const std::size_t end = out.find('}', at);
                const std::string_view token =
                    std::string_view(out).substr(at + 1, end == std::string::npos ? 0 : end - at - 1);
                if (end == std::string::npos ||
                    std::find(kUrlTokens.begin(), kUrlTokens.end(), token) == kUrlTokens.end() ||
                    (token == "page" && !with_page))
                    wrong(ProfileFault::template_token, out);
                at = end;
            } else if (!is_template_char(c)) {
                wrong(ProfileFault::template_chars);
            }
        }
        if (out.find("/../") != std::string::npos || out.find("/./") != std::string::npos ||
            out.ends_with("/.."))
            wrong(ProfileFault::template_dots);
    }

    static bool is_template_char(char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
               c == '.' || c == '_' || c == '~' || c == '/';
    }

    UrlsProfile read_urls(const Table& table) const {
        refuse_unknown_keys(table, kUrlsKeys);
        UrlsProfile urls;
        read_template(table, "content", urls.content, false);
        read_template(table, "category", urls.category, false);
        read_template(table, "list_page", urls.list_page, true);
        if (urls.list_page.find("{page}") == std::string::npos)
            refuse(line_of(table.find("list_page")->source()), table.key_of("list_page"),
                   ProfileFault::template_page);
        read_string(table, "new_site", urls.new_site);
        if (!urls.new_site.empty()) {
            while (urls.new_site.ends_with('/')) urls.new_site.pop_back();
            const std::string_view rest =
                std::string_view(urls.new_site).substr(urls.new_site.find("://") + 3);
            if (!is_site_address(urls.new_site) || rest.find('/') != std::string_view::npos ||
                !std::all_of(rest.begin(), rest.end(),
                             [](char c) { return is_template_char(c) || c == ':'; }))
                refuse(line_of(table.find("new_site")->source()), table.key_of("new_site"),
                       ProfileFault::not_a_site_address, urls.new_site);
        }
        return urls;
    }

    fs::path file_;
    fs::path folder_;
};

std::string_view line_text(std::string_view text, int line) {
    for (int current = 1; current < line; ++current) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return {};
        text.remove_prefix(end + 1);
    }
    return text.substr(0, text.find('\n'));
}

ProfileError syntax_error(const toml::parse_error& error, std::string_view text, const fs::path& file) {
    const int line = line_of(error.source());
    // The parser's description may quote the text it stumbled on; on a
    // password's line that could be the password itself.
    const bool secret = line_text(text, line).find("password") != std::string_view::npos;
    if (secret)
        return ProfileError{.file = file, .line = line, .fault = ProfileFault::not_toml_on_password_line};
    return ProfileError{.file = file,
                        .line = line,
                        .fault = ProfileFault::not_toml,
                        .value = std::string(error.description())};
}

void apply_environment(SiteProfile& profile, const EnvironmentLookup& environment) {
    if (!environment) return;
    // A backup's private server has no password to give.
    if (auto password = environment(kSourcePasswordVariable); password && profile.source.backup.empty())
        profile.source.login.password = std::move(*password);
    if (auto password = environment(kTargetPasswordVariable))
        profile.target.login.password = std::move(*password);
}
}  // namespace

std::variant<SiteProfile, ProfileError> parse_site_profile(std::string_view text,
                                                           const std::filesystem::path& file_name,
                                                           const EnvironmentLookup& environment) {
    toml::table root;
    try {
        root = toml::parse(text, file_name.string());
    } catch (const toml::parse_error& error) {
        return syntax_error(error, text, file_name);
    }
    try {
        SiteProfile profile = ProfileReader(file_name).read(root);
        apply_environment(profile, environment);
        return profile;
    } catch (const Refusal& refusal) {
        return refusal.error;
    }
}

}  // namespace dede::site_migration
