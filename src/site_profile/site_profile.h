#pragma once
// The site profile: one TOML file that holds everything a whole-site
// migration needs (the DedeCMS login, the NuvokCMS target, the options the
// buttons take from their boxes). Read by `dede2nuvok` and the window page,
// written by the window page's "保存配置".

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "site_profile/profile_error.h"
#include "step_kinds/step_kinds.h"

namespace dede::site_profile {

struct MysqlLogin {
    std::string host = "127.0.0.1";
    int port = 3306;
    std::string user = "root";
    std::string password;
    std::string database;

    bool operator==(const MysqlLogin&) const = default;
};

// The database the tables of a backup are loaded into when the profile
// names none.
inline constexpr std::string_view kBackupDatabase = "dedecms";

struct SourceProfile {
    MysqlLogin login;
    std::string prefix = "dede_";
    // DedeCMS's backup folder (data/backup_data), a .sql or a .sql.gz file,
    // read through a private server instead of the login; empty: the login.
    std::filesystem::path backup;
    // A DedeCMS backup folder that lacks some tables' data files is loaded
    // all the same (the verdict names what it lacks) rather than refused.
    bool allow_incomplete = false;
    // The character set of a dump's text ("gbk", "utf8mb4" ...); empty: its
    // SET NAMES, else what its bytes are.
    std::string charset;
    // What the loaded backup lacks; never in the file, set while it is served.
    std::vector<std::string> backup_gaps;
    // The Unix socket of the private server that serves the backup, in place
    // of host and port; never in the file, set while the server runs.
    std::string socket;
    // The site's name in the migration map; empty: where it is read from
    // (site_name()). Set to keep one site's map when its server, address
    // or backup file changes between runs.
    std::string site;

    bool operator==(const SourceProfile&) const = default;
};

enum class TargetKind { sqlite, mysql };

struct TargetProfile {
    TargetKind kind = TargetKind::sqlite;
    std::filesystem::path file;  // kind sqlite
    MysqlLogin login;            // kind mysql

    bool operator==(const TargetProfile&) const = default;
};

// The parts of a run, in the order the run takes them: those of the step table.
using Part = step_kinds::Part;

// The profile's spelling of a part ("categories", "articles", ...).
std::string_view part_name(Part part);
[[nodiscard]] std::optional<Part> part_from_name(std::string_view name);

struct MigrationOptions {
    std::string area_code = "cn";
    bool keep_ids = true;    // "使用原文章ID"
    bool keep_times = true;  // "原发布时间"
    // Every item's author and source the fixed "admin" and "本站" of the
    // import buttons, instead of its own DedeCMS writer and source.
    bool fixed_author_source = false;
    std::string subname_field;
    std::string pic_field;
    std::string url_pattern = "年/月日/id";  // "" skips the detail-URL rewrite
    // An update takes DedeCMS's values also for rows edited in NuvokCMS since
    // the run wrote them (as --update --force does).
    bool update_replaces_edits = false;
    // An update hides the items withdrawn in DedeCMS (status '0'); false: it only names them.
    bool hide_withdrawn = true;
    std::vector<Part> parts{std::begin(step_kinds::kAllParts),
                            std::end(step_kinds::kAllParts)};  // in run order, no repeats
    // Several DedeCMS sites into one target: each site's map entries stay
    // its own. Without it a target whose map is another site's is refused.
    bool merge_sites = false;

    bool includes(Part part) const;
    bool operator==(const MigrationOptions&) const = default;
};

// One row of the "自定义模型" page's field mapping.
struct CustomFieldMapping {
    std::string field;     // the addon (or archive) table's field
    std::string target;    // "pics" makes the value an image list; otherwise a note
    std::string position;  // 1-based column of the content list, as typed in the box

    bool operator==(const CustomFieldMapping&) const = default;
};

struct CustomModel {
    std::string table;                       // the whole addon table name, prefix included
    std::string channel;                     // the channel number
    std::string categories;                  // comma-separated DedeCMS category ids
    std::vector<CustomFieldMapping> fields;  // up to three

    bool operator==(const CustomModel&) const = default;
};

// [files]: the site's uploads follow the rows. Absent: nothing of it runs.
struct FilesProfile {
    std::optional<std::filesystem::path> dede_root;
    std::filesystem::path nuvok_root;
    // Empty when the profile does not set it: then the DedeCMS site's own
    // cfg_basehost + cfg_cmspath apply, when set.
    std::optional<std::vector<std::string>> old_addresses;
    bool download = false;

    bool operator==(const FilesProfile&) const = default;
};

// [urls]: the NuvokCMS addresses the old DedeCMS addresses redirect to.
// Absent: no redirects are made. Tokens: {scode}, {sort} (the category's
// file name, or its code), {filename} (the item's file name, or its id),
// {id}, and {page} in list_page.
struct UrlsProfile {
    std::string content = "/{sort}/{filename}.html";
    std::string category = "/{sort}/";
    std::string list_page = "/{sort}_{page}/";
    std::string new_site;  // "https://www.example.com": absolute targets; empty: root-relative

    bool operator==(const UrlsProfile&) const = default;
};

struct SiteProfile {
    SourceProfile source;
    TargetProfile target;
    MigrationOptions options;
    // DedeCMS category id -> NuvokCMS code; unlisted ids keep their own id.
    std::map<long long, long long> category_map;
    std::vector<CustomModel> custom_models;
    std::optional<FilesProfile> files;
    std::optional<UrlsProfile> urls;

    bool operator==(const SiteProfile&) const = default;
};

// Reads environment variables; the real environment by default, a map in tests.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;
std::optional<std::string> process_environment(std::string_view name);

// Parses and checks a profile: unknown keys, wrong types and missing required
// keys are refused. DEDE2NUVOK_SOURCE_PASSWORD and DEDE2NUVOK_TARGET_PASSWORD
// win over the file's passwords.
[[nodiscard]] std::variant<SiteProfile, ProfileError> load_site_profile(
    const std::filesystem::path& file, const EnvironmentLookup& environment = process_environment);
[[nodiscard]] std::variant<SiteProfile, ProfileError> parse_site_profile(
    std::string_view text, const std::filesystem::path& file_name,
    const EnvironmentLookup& environment = process_environment);

// The profile as TOML that parse_site_profile reads back to the same profile;
// the passwords are left out unless `with_passwords`.
std::string render_site_profile(const SiteProfile& profile, bool with_passwords);

// The commented example (docs/site-profile.example.toml), compiled in.
std::string_view example_site_profile();

}  // namespace dede::site_profile
