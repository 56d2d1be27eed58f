// Reads and checks a site profile: the file as a whole, its source, target,
// options and categories.
#include "site_profile/profile_reader.h"

#include <toml++/toml.h>

#include <algorithm>
#include <charconv>
#include <set>

#include "common/input_checks.h"
#include "site_profile/profile_keys.h"

using namespace dede::step_kinds;

namespace dede::site_profile {

namespace {
namespace fs = std::filesystem;

// The digit test rules out signs and blanks. A value too large for long long, such as
// 99999999999999999999, makes from_chars report an error and gives nullopt instead of a wrapped
// number.
std::optional<long long> whole_number(std::string_view text) {
    if (!all_digits(text)) return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string_view line_text(std::string_view text, int line) {
    for (int current = 1; current < line; ++current) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return {};
        text.remove_prefix(end + 1);
    }
    return text.substr(0, text.find('\n'));
}

// The line number is kept in both cases, so the user can still find the place when the parser's
// description is withheld.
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

// Must run after the profile is read: a password from the environment replaces the one in the
// file, and the test for a backup needs source.backup to be filled in. Without a lookup function
// the profile stays as read.
void apply_environment(SiteProfile& profile, const EnvironmentLookup& environment) {
    if (!environment) return;
    // A backup's private server has no password to give.
    if (auto password = environment(kSourcePasswordVariable); password && profile.source.backup.empty())
        profile.source.login.password = std::move(*password);
    if (auto password = environment(kTargetPasswordVariable))
        profile.target.login.password = std::move(*password);
}
}  // namespace

// The sections are read in a fixed order and the first fault stops the reading, so a profile with
// faults in both source and target reports the one in source, wherever the tables stand in the
// file. The files and urls parts are set only when their tables are present.
SiteProfile ProfileReader::read(const toml::table& root) const {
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

void ProfileReader::read_login(const Table& table, MysqlLogin& login) const {
    read_string(table, "host", login.host);
    read_port(table, "port", login.port);
    read_string(table, "user", login.user);
    read_string(table, "password", login.password);
}

// The presence of backup decides which keys count. With it, a login key is refused even if its
// value is empty, because the test is for the key; without it, the login is read and a database
// name is required.
void ProfileReader::read_source(const Table& table, SourceProfile& source) const {
    refuse_unknown_keys(table, kSourceKeys);
    if (auto backup = read_path(table, "backup")) {
        source.backup = std::move(*backup);
        for (std::string_view key : kServerOnlyKeys) {
            if (const toml::node* node = table.find(key))
                refuse(line_of(node->source()), table.key_of(key), ProfileFault::not_with_backup);
        }
        // The default is set before the read, so a database key in the profile can replace it.
        source.login.database = kBackupDatabase;
        read_string(table, "database", source.login.database);
        // find gives null for an absent key, so this dereference relies on kBackupDatabase itself
        // passing is_sql_name; a failure then means that the key is in the file.
        if (!is_sql_name(source.login.database))
            refuse(line_of(table.find("database")->source()), table.key_of("database"),
                   ProfileFault::not_sql_name);
        read_bool(table, "allow_incomplete", source.allow_incomplete);
        read_string(table, "charset", source.charset);
        // An empty charset counts as not given and skips the name check.
        if (!source.charset.empty() && !is_sql_name(source.charset))
            refuse(line_of(table.find("charset")->source()), table.key_of("charset"),
                   ProfileFault::not_sql_name);
    } else {
        read_login(table, source.login);
        read_required_string(table, "database", source.login.database);
    }
    read_string(table, "prefix", source.prefix);
    read_string(table, "site", source.site);
    // As with the database name, the default prefix has to be a valid SQL name, or an absent key
    // would be dereferenced here.
    if (!is_sql_name(source.prefix))
        refuse(line_of(table.find("prefix")->source()), table.key_of("prefix"), ProfileFault::not_sql_name);
}

// Settles the kind first, then reads the keys of both kinds, and last demands the one that the
// chosen kind cannot do without: the file for sqlite, the database for mysql.
void ProfileReader::read_target(const Table& table, TargetProfile& target) const {
    refuse_unknown_keys(table, kTargetKeys);
    std::string kind;
    read_required_string(table, "kind", kind);
    if (kind == "sqlite") {
        target.kind = TargetKind::sqlite;
    } else if (kind == "mysql") {
        target.kind = TargetKind::mysql;
    } else {
        refuse(line_of(table.find("kind")->source()), table.key_of("kind"), ProfileFault::target_kind, kind);
    }
    // The other kind's keys are allowed and kept, so a profile can switch
    // kinds without losing them; the run reads only its kind's keys.
    if (const auto file = read_path(table, "file")) target.file = *file;
    read_login(table, target.login);
    read_string(table, "database", target.login.database);
    if (target.kind == TargetKind::sqlite && target.file.empty()) refuse_missing(table, "file");
    // read_required_string does not fit here, since a sqlite target may leave the database out.
    // The two refusals tell a missing key, which has no line to point at, from one that is present
    // but empty.
    if (target.kind == TargetKind::mysql && target.login.database.empty()) {
        if (!table.find("database")) refuse_missing(table, "database");
        refuse(line_of(table.find("database")->source()), table.key_of("database"), ProfileFault::empty);
    }
}

void ProfileReader::read_options(const Table& table, MigrationOptions& options) const {
    refuse_unknown_keys(table, kOptionsKeys);
    read_string(table, "area_code", options.area_code);
    read_bool(table, "keep_ids", options.keep_ids);
    read_bool(table, "keep_times", options.keep_times);
    read_bool(table, "fixed_author_source", options.fixed_author_source);
    read_string(table, "subname_field", options.subname_field);
    read_string(table, "pic_field", options.pic_field);
    read_string(table, "url_pattern", options.url_pattern);
    read_bool(table, "update_replaces_edits", options.update_replaces_edits);
    read_bool(table, "hide_withdrawn", options.hide_withdrawn);
    read_bool(table, "merge_sites", options.merge_sites);
    const toml::node* node = table.find("parts");
    // Without a parts key the list already in options stands; with one it is replaced as a whole.
    if (!node) return;
    if (!node->is_array()) refuse_type(table, "parts", *node, ValueKind::part_names);
    // The set drops repeated names, and the loop over kAllParts below restores the fixed order, so
    // the order in which the profile lists the parts has no effect. An empty array leaves no parts
    // chosen.
    std::set<Part> chosen;
    for (const toml::node& item : *node->as_array()) {
        if (!item.is_string()) refuse_type(table, "parts", item, ValueKind::part_name);
        const std::string& name = item.as_string()->get();
        const std::optional<Part> part = part_from_name(name);
        if (!part) refuse(line_of(item.source()), table.key_of("parts"), ProfileFault::unknown_part, name);
        chosen.insert(*part);
    }
    options.parts.clear();
    for (Part part : kAllParts) {
        if (chosen.count(part)) options.parts.push_back(part);
    }
}

void ProfileReader::read_categories(const Table& table, std::map<long long, long long>& category_map) const {
    refuse_unknown_keys(table, kCategoriesKeys);
    const Table map = sub_table(table, "map");
    if (!map.table) return;
    // In the file's order, so a repeated id is reported where it repeats.
    std::vector<std::pair<const toml::key*, const toml::node*>> entries;
    // A toml::table iterates in the order of its keys, not of the file, hence the sort that
    // follows.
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
        // TOML sees 7 and 07 as different keys, but both read as id 7. If 7 comes first in the
        // file, emplace fails at 07 and the fault points at that line.
        if (!category_map.emplace(*id, node.as_integer()->get()).second)
            refuse(line_of(key.source()), map.key_of(key.str()), ProfileFault::category_id_twice);
    }
}

// Reports faults through the returned variant: a syntax error from the parser and a Refusal from
// the reader both become a ProfileError. The profile is local to the second try block, so one that
// is half filled when a Refusal is thrown is dropped and the caller gets a complete profile or an
// error.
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

}  // namespace dede::site_profile
