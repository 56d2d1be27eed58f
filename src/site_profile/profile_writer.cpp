// Writes a site profile as TOML in the example's order, so a saved profile
// reads like the documented one.
#include <toml++/toml.h>

#include <sstream>

#include "site_profile/site_profile.h"

namespace dede::site_profile {

namespace {
// A TOML string with every character that needs it escaped; Chinese text stays readable.
std::string toml_string(std::string_view text) {
    // Passing these flags replaces the formatter's defaults, so literal and multi-line strings are
    // off and the result is a double-quoted string on one line: C:\data becomes "C:\\data".
    std::ostringstream out;
    out << toml::toml_formatter{toml::value<std::string>{std::string(text)},
                                toml::format_flags::allow_unicode_strings};
    return out.str();
}

// A whole number as a TOML integer when it reads back as the same text.
std::string number_or_quoted(std::string_view text) {
    // At most 18 digits always fit TOML's signed 64-bit integer, whose largest value has 19. "17"
    // and "0" go out bare; "", "1,2" and "007" are quoted, since a leading zero would not survive
    // as a number.
    const bool digits = !text.empty() && text.size() < 19 &&
                        text.find_first_not_of("0123456789") == std::string_view::npos &&
                        (text.size() == 1 || text.front() != '0');
    return digits ? std::string(text) : toml_string(text);
}

// Builds the TOML text in out_, section by section, through section() and the line helpers. The
// text only grows, so one writer serves one write() call; render_site_profile makes a fresh one
// each time. Passwords pass through write_login alone, which asks with_passwords_.
class ProfileWriter {
public:
    explicit ProfileWriter(bool with_passwords) : with_passwords_(with_passwords) {}

    std::string write(const SiteProfile& profile) {
        write_source(profile.source);
        write_target(profile.target);
        write_options(profile.options);
        write_categories(profile.category_map);
        for (const CustomModel& model : profile.custom_models) write_custom_model(model);
        // For these two, the header's presence is itself a setting: an unset optional writes
        // nothing, while a set one gets its header even if its values are all defaults.
        if (profile.files) write_files(*profile.files);
        if (profile.urls) write_urls(*profile.urls);
        return out_.str();
    }

private:
    void section(std::string_view header) {
        // The blank line goes between sections, not before the first.
        if (out_.tellp() > 0) out_ << '\n';
        out_ << header << '\n';
    }
    // The value must already be TOML text; plain strings go through text_line, which quotes and
    // escapes them.
    void line(std::string_view key, std::string_view value) { out_ << key << " = " << value << '\n'; }
    void text_line(std::string_view key, std::string_view value) { line(key, toml_string(value)); }
    void bool_line(std::string_view key, bool value) { line(key, value ? "true" : "false"); }

    // `all`: every key; otherwise only what differs from the defaults (the
    // MySQL login of a SQLite target).
    void write_login(const MysqlLogin& login, bool all) {
        // Compared with a default-constructed login, so a changed default in MysqlLogin carries
        // over here without an edit.
        const MysqlLogin defaults;
        if (all || login.host != defaults.host) text_line("host", login.host);
        if (all || login.port != defaults.port) line("port", std::to_string(login.port));
        if (all || login.user != defaults.user) text_line("user", login.user);
        // Independent of `all`: an empty password is left out even when passwords are asked for,
        // and reads back as the empty default.
        if (with_passwords_ && !login.password.empty()) text_line("password", login.password);
        if (all || !login.database.empty()) text_line("database", login.database);
    }

    void write_source(const SourceProfile& source) {
        section("[source]");
        // With a backup only the login's database is kept, as the name to load into. Host, port,
        // user and password are left out, even with passwords asked for: serve_backup overwrites
        // them with the private server's own. The served socket and backup_gaps are not written in
        // either branch.
        if (!source.backup.empty()) {
            text_line("backup", source.backup.string());
            text_line("database", source.login.database);
            if (source.allow_incomplete) line("allow_incomplete", "true");
            if (!source.charset.empty()) text_line("charset", source.charset);
        } else {
            write_login(source.login, true);
        }
        text_line("prefix", source.prefix);
        if (!source.site.empty()) text_line("site", source.site);
    }

    void write_target(const TargetProfile& target) {
        section("[target]");
        const bool sqlite = target.kind == TargetKind::sqlite;
        text_line("kind", sqlite ? "sqlite" : "mysql");
        // A MySQL target keeps a file path that was set, and a SQLite target keeps login values
        // that differ from the defaults, so the settings of the kind not chosen survive a save.
        if (sqlite || !target.file.empty()) text_line("file", target.file.string());
        write_login(target.login, !sqlite);
    }

    void write_options(const MigrationOptions& options) {
        section("[options]");
        text_line("area_code", options.area_code);
        bool_line("keep_ids", options.keep_ids);
        bool_line("keep_times", options.keep_times);
        bool_line("fixed_author_source", options.fixed_author_source);
        text_line("subname_field", options.subname_field);
        text_line("pic_field", options.pic_field);
        text_line("url_pattern", options.url_pattern);
        bool_line("update_replaces_edits", options.update_replaces_edits);
        bool_line("hide_withdrawn", options.hide_withdrawn);
        // Written even when it equals the default: the default is all parts, so a shortened or
        // empty list has to be spelled out. Two parts give `["categories", "articles"]`.
        std::string parts;
        for (Part part : options.parts) parts += (parts.empty() ? "" : ", ") + toml_string(part_name(part));
        line("parts", "[" + parts + "]");
        if (options.merge_sites) bool_line("merge_sites", true);
    }

    void write_categories(const std::map<long long, long long>& category_map) {
        if (category_map.empty()) return;
        section("[categories]");
        // An inline table with the ids as bare keys: 5 to 12 and 7 to 3 give `{ 5 = 12, 7 = 3 }`.
        // std::map yields ascending ids, so equal maps give equal text.
        std::string pairs;
        for (const auto& [id, code] : category_map)
            pairs += (pairs.empty() ? "" : ", ") + std::to_string(id) + " = " + std::to_string(code);
        line("map", "{ " + pairs + " }");
    }

    void write_custom_model(const CustomModel& model) {
        section("[[custom_model]]");
        text_line("table", model.table);
        // The channel is held as typed text; "17" is written as the integer 17, anything that is
        // not a plain number as a string, so no input can break the TOML.
        line("channel", number_or_quoted(model.channel));
        text_line("categories", model.categories);
        if (model.fields.empty()) return;
        // The array may span lines and end in a comma, but a TOML 1.0 inline table may do neither,
        // so each row stays on one line with no comma before its brace.
        out_ << "fields = [\n";
        for (const CustomFieldMapping& field : model.fields) {
            out_ << "    { field = " << toml_string(field.field) << ", target = " << toml_string(field.target)
                 << ", position = " << number_or_quoted(field.position) << " },\n";
        }
        out_ << "]\n";
    }

    void write_files(const FilesProfile& files) {
        section("[files]");
        if (files.dede_root) text_line("dede_root", files.dede_root->string());
        text_line("nuvok_root", files.nuvok_root.string());
        // An empty list is written as `[]` and not dropped: a missing key means the DedeCMS site's
        // own addresses apply, which is a different setting.
        if (files.old_addresses) {
            std::string addresses;
            for (const std::string& address : *files.old_addresses)
                addresses += (addresses.empty() ? "" : ", ") + toml_string(address);
            line("old_addresses", "[" + addresses + "]");
        }
        bool_line("download", files.download);
    }

    void write_urls(const UrlsProfile& urls) {
        section("[urls]");
        text_line("content", urls.content);
        text_line("category", urls.category);
        text_line("list_page", urls.list_page);
        if (!urls.new_site.empty()) text_line("new_site", urls.new_site);
    }

    bool with_passwords_;
    std::ostringstream out_;
};
}  // namespace

std::string render_site_profile(const SiteProfile& profile, bool with_passwords) {
    return ProfileWriter(with_passwords).write(profile);
}

}  // namespace dede::site_profile
