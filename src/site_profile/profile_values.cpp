/*
 * Looks up single keys in one parsed TOML table, checks them and copies them out, and ends the
 * reading with a thrown Refusal at the first fault. Each reader goes through Table::find and tests
 * the node's type before it writes its out parameter, so an absent optional key leaves the
 * caller's default standing. The refuse functions join file_, a line and the dotted key into the
 * error. The constructor fixes folder_, which read_path later uses to resolve relative paths.
 */
#include <toml++/toml.h>

#include "site_profile/profile_reader.h"

namespace dede::site_profile {

namespace {
namespace fs = std::filesystem;

// Serves the error's `found` field only; the three date and time types fold into one kind. With no
// default label, a compiler can warn about a node type left unhandled.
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
}  // namespace

int line_of(const toml::source_region& region) { return static_cast<int>(region.begin.line); }

// The column decides between keys on one line: in `{ b = 1, a = 2 }` b comes first, though the
// table iterates a first.
bool comes_before(const toml::key& a, const toml::key& b) {
    const toml::source_position& x = a.source().begin;
    const toml::source_position& y = b.source().begin;
    return x.line != y.line ? x.line < y.line : x.column < y.column;
}

bool is_tables(const toml::node& node) {
    return node.is_array_of_tables() || (node.is_array() && node.as_array()->empty());
}

ProfileReader::ProfileReader(fs::path file) : file_(std::move(file)) {
    std::error_code error;
    // Made absolute once, so a later change of working directory does not move the profile's
    // paths: "conf/site.toml" opened from /work gives /work/conf.
    folder_ = fs::absolute(file_, error).parent_path();
    if (error || folder_.empty()) folder_ = fs::current_path(error);
}

void ProfileReader::refuse(int line, std::string key, ProfileFault fault, std::string value) const {
    throw Refusal{ProfileError{
        .file = file_, .line = line, .key = std::move(key), .fault = fault, .value = std::move(value)}};
}

// Only the kinds are reported, never the value, so a mistyped password stays out of the message.
void ProfileReader::refuse_type(const Table& table, std::string_view key, const toml::node& node,
                                ValueKind expected) const {
    throw Refusal{ProfileError{.file = file_,
                               .line = line_of(node.source()),
                               .key = table.key_of(key),
                               .fault = ProfileFault::wrong_type,
                               .expected = expected,
                               .found = value_kind(node.type())}};
}

// There is no node to point at, so the line is the table's own, or 0 when the table is absent too.
void ProfileReader::refuse_missing(const Table& table, std::string_view key) const {
    refuse(table.line, table.key_of(key), ProfileFault::required);
}

Table ProfileReader::sub_table(const Table& parent, std::string_view key) const {
    const toml::node* node = parent.find(key);
    // An absent table is no fault here: its null pointer makes find return null for each key, so
    // optional keys keep their defaults and required ones are refused under their full dotted
    // name.
    if (!node) return {nullptr, parent.key_of(key), 0};
    if (!node->is_table()) refuse_type(parent, key, *node, ValueKind::table);
    return {node->as_table(), parent.key_of(key), line_of(node->source())};
}

void ProfileReader::read_string(const Table& table, std::string_view key, std::string& out) const {
    if (const toml::node* node = table.find(key)) {
        if (!node->is_string()) refuse_type(table, key, *node, ValueKind::string);
        out = node->as_string()->get();
    }
}

void ProfileReader::read_required_string(const Table& table, std::string_view key, std::string& out) const {
    const toml::node* node = table.find(key);
    if (!node) refuse_missing(table, key);
    // Does the type check; `out` is already overwritten when the emptiness test below refuses.
    read_string(table, key, out);
    if (out.empty()) refuse(line_of(node->source()), table.key_of(key), ProfileFault::empty);
}

void ProfileReader::read_bool(const Table& table, std::string_view key, bool& out) const {
    if (const toml::node* node = table.find(key)) {
        if (!node->is_boolean()) refuse_type(table, key, *node, ValueKind::boolean);
        out = node->as_boolean()->get();
    }
}

void ProfileReader::read_port(const Table& table, std::string_view key, int& out) const {
    if (const toml::node* node = table.find(key)) {
        if (!node->is_integer()) refuse_type(table, key, *node, ValueKind::whole_number);
        const long long port = node->as_integer()->get();
        // Tested as 64 bits before the narrowing: 4294970602 cast to a 32-bit int would pass as
        // 3306.
        if (port < 1 || port > 65535)
            refuse(line_of(node->source()), table.key_of(key), ProfileFault::port_range);
        out = static_cast<int>(port);
    }
}

std::optional<std::filesystem::path> ProfileReader::read_path(const Table& table,
                                                              std::string_view key) const {
    const toml::node* node = table.find(key);
    if (!node) return std::nullopt;
    std::string text;
    read_string(table, key, text);
    if (text.empty()) refuse(line_of(node->source()), table.key_of(key), ProfileFault::empty);
    // An absolute text replaces folder_ in the join. From /work/conf, "../data/a.sql" becomes
    // /work/data/a.sql; this is pure text work, so the file need not exist and links are not
    // followed.
    return (folder_ / fs::path(text)).lexically_normal();
}

}  // namespace dede::site_profile
