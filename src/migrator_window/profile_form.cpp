/*
 * Carries a site profile between the window's boxes and a SiteProfile, in both directions.
 * read_profile collects the sections through the read_ helpers and returns either the profile or a
 * Chinese message for the user, stopping at the first problem. fill_form does the reverse through
 * the fill_ helpers. Both directions use the same box name constants, so a value is read from the
 * box it was shown in. The category map has its own text form, written by category_map_text and
 * read by parse_category_map.
 */
#include "migrator_window/profile_form.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>

#include "common/form.h"
#include "common/text.h"
#include "migrator_window/site_page_controls.h"
#include "window_common/widget_form.h"

namespace dede::site_page {
namespace {

using site_profile::CustomFieldMapping;
using site_profile::CustomModel;
using site_profile::FilesProfile;
using site_profile::MysqlLogin;
using site_profile::SiteProfile;
using site_profile::TargetKind;
using site_profile::UrlsProfile;

// The name the boxes' profile goes by while it is checked.
constexpr std::string_view kUrlBoxesName = "整站迁移";

// The boxes of a MySQL login, on page 1 (DedeCMS) or page 2 (NuvokCMS).
struct LoginBoxes {
    // The names are given by position, so their order matters: in both sets below the port comes
    // fourth and the database fifth, although the box numbers run the other way.
    std::string_view host, user, password, port, database;
};
constexpr LoginBoxes kSourceBoxes{"编辑框8", "编辑框9", "编辑框10", "编辑框13", "编辑框12"};
constexpr LoginBoxes kTargetBoxes{"编辑框19", "编辑框20", "编辑框21", "编辑框24", "编辑框22"};
constexpr std::string_view kPrefixBox = "编辑框11";
constexpr std::string_view kSqliteFileBox = "编辑框7";
constexpr std::string_view kAreaCodeBox = "编辑框16";
constexpr std::string_view kKeepTimesBox = "选择框2";
constexpr std::string_view kKeepIdsBox = "选择框3";
constexpr std::string_view kSubnameBox = "编辑框31";
constexpr std::string_view kPicBox = "编辑框32";
constexpr std::string_view kUrlPatternBox = "编辑框1";

// The "自定义模型" page: the model and its three field rows.
constexpr std::string_view kModelChannelBox = "编辑框27";
constexpr std::string_view kModelCategoriesBox = "编辑框23";
constexpr std::string_view kModelTableBox = "编辑框25";
struct FieldBoxes {
    std::string_view field, target, position;
};
constexpr std::array<FieldBoxes, 3> kFieldBoxes = {{
    {"编辑框26", "编辑框3", "编辑框6"},
    {"编辑框4", "编辑框5", "编辑框17"},
    {"编辑框28", "编辑框29", "编辑框30"},
}};

MysqlLogin read_login(const Form& form, const LoginBoxes& boxes) {
    MysqlLogin login;
    login.host = form.text(boxes.host);
    login.user = form.text(boxes.user);
    login.password = form.text(boxes.password);
    login.port = text_to_int(form.text(boxes.port));
    login.database = form.text(boxes.database);
    return login;
}

// An empty password leaves the box as it is, so a profile that carries none does not wipe one
// already typed. The other four boxes are overwritten even by empty values.
void fill_login(Form& form, const LoginBoxes& boxes, const MysqlLogin& login) {
    form.set_text(boxes.host, login.host);
    form.set_text(boxes.user, login.user);
    if (!login.password.empty()) form.set_text(boxes.password, login.password);
    form.set_text(boxes.port, std::to_string(login.port));
    form.set_text(boxes.database, login.database);
}

// The model on the "自定义模型" page, when its table box is filled.
std::optional<CustomModel> read_custom_model(const Form& form) {
    CustomModel model;
    model.table = form.text(kModelTableBox);
    // The table box decides whether there is a model: with it empty, whatever the other boxes of
    // the page hold is ignored.
    if (model.table.empty()) return std::nullopt;
    model.channel = form.text(kModelChannelBox);
    model.categories = form.text(kModelCategoriesBox);
    for (const FieldBoxes& row : kFieldBoxes) {
        CustomFieldMapping mapping{form.text(row.field), form.text(row.target), form.text(row.position)};
        // A row without a source field is skipped and later rows move up. With rows 1 and 3
        // filled, the model has two fields, and fill_custom_model would show them in rows 1 and 2.
        if (!mapping.field.empty()) model.fields.push_back(std::move(mapping));
    }
    return model;
}

// A null model empties the whole page, so nothing from an earlier profile remains to be read back.
void fill_custom_model(Form& form, const CustomModel* model) {
    form.set_text(kModelTableBox, model ? model->table : "");
    form.set_text(kModelChannelBox, model ? model->channel : "");
    form.set_text(kModelCategoriesBox, model ? model->categories : "");
    for (std::size_t i = 0; i < kFieldBoxes.size(); ++i) {
        // Rows past the model's last field get no mapping and are cleared: with one field, rows 2
        // and 3 become empty. The page has three rows, so at most the first three fields are
        // shown.
        const CustomFieldMapping* mapping = model && i < model->fields.size() ? &model->fields[i] : nullptr;
        form.set_text(kFieldBoxes[i].field, mapping ? mapping->field : "");
        form.set_text(kFieldBoxes[i].target, mapping ? mapping->target : "");
        form.set_text(kFieldBoxes[i].position, mapping ? mapping->position : "");
    }
}

// The old addresses box: addresses separated by commas or blanks.
std::vector<std::string> split_addresses(std::string_view text) {
    std::vector<std::string> addresses;
    std::string folded = fold_full_width(text);
    // With commas turned into blanks there is one separator to look for, and runs of them give no
    // empty entries: "a, b" becomes "a  b" and yields "a" and "b".
    std::replace(folded.begin(), folded.end(), ',', ' ');
    std::size_t at = 0;
    while ((at = folded.find_first_not_of(' ', at)) != std::string::npos) {
        const std::size_t end = folded.find(' ', at);
        addresses.push_back(folded.substr(at, end == std::string::npos ? std::string::npos : end - at));
        // After the last address `end` is npos; searching from there finds nothing, which ends the
        // loop.
        at = end;
    }
    return addresses;
}

std::string joined_addresses(const std::vector<std::string>& addresses) {
    std::string text;
    // Both branches of the conditional yield `text` itself, with a comma added first unless it is
    // still empty, so the address is appended in place: "a" and "b" give "a,b".
    for (const std::string& address : addresses) (text.empty() ? text : text += ",") += address;
    return text;
}

// [files] from the page's boxes: none while the NuvokCMS root box is empty.
std::variant<std::optional<FilesProfile>, std::string> read_files(const Form& form) {
    // Three results are possible: a message, an empty optional for a profile without [files], or
    // the filled section. A DedeCMS root alone is refused, because it names a place to copy from
    // but none to copy to.
    const std::string nuvok_root = form.text(kNuvokRoot);
    const std::string dede_root = form.text(kDedeRoot);
    if (nuvok_root.empty()) {
        if (!dede_root.empty()) return std::string("请选择NUVOKCMS网站根目录，网站文件会复制到那里");
        return std::optional<FilesProfile>();
    }
    FilesProfile files;
    files.nuvok_root = nuvok_root;
    // An empty box leaves the optional member unset instead of storing an empty path; the old
    // addresses below are treated the same way.
    if (!dede_root.empty()) files.dede_root = dede_root;
    if (auto addresses = split_addresses(form.text(kOldAddresses)); !addresses.empty())
        files.old_addresses = std::move(addresses);
    files.download = form.is_checked(kDownload);
    return std::optional<FilesProfile>(std::move(files));
}

void fill_files(WidgetForm& form, const std::optional<FilesProfile>& files) {
    form.set_text(kNuvokRoot, files ? files->nuvok_root.string() : "");
    form.set_text(kDedeRoot, files && files->dede_root ? files->dede_root->string() : "");
    form.set_text(kOldAddresses,
                  files && files->old_addresses ? joined_addresses(*files->old_addresses) : "");
    form.set_checked(kDownload, files && files->download);
}

// A box's text with full-width characters folded and the blanks around it cut.
std::string folded_trimmed(std::string_view text) {
    const std::string folded = fold_full_width(text);
    const std::size_t begin = folded.find_first_not_of(' ');
    // Text of nothing but blanks ends here, so the search for the last character below is sure to
    // find one.
    if (begin == std::string::npos) return {};
    return folded.substr(begin, folded.find_last_not_of(' ') - begin + 1);
}

std::string trimmed_box(const Form& form, std::string_view box) { return folded_trimmed(form.text(box)); }

// [urls] from the boxes while the tick is on; an empty box takes the default.
std::optional<UrlsProfile> read_urls(const Form& form) {
    if (!form.is_checked(kMakeRedirects)) return std::nullopt;
    // The struct starts with its default templates, and each box replaces its member only when
    // some text is left after trimming. Slashes at the end of the new site's address are then cut,
    // however many there are.
    UrlsProfile urls;
    for (auto [box, value] : {std::pair{kContentUrl, &urls.content}, std::pair{kCategoryUrl, &urls.category},
                              std::pair{kListPageUrl, &urls.list_page}, std::pair{kNewSite, &urls.new_site}})
        if (std::string text = trimmed_box(form, box); !text.empty()) *value = std::move(text);
    while (urls.new_site.ends_with('/')) urls.new_site.pop_back();
    return urls;
}

// Why the profile's templates cannot be used: the profile file's own
// checks, for the boxes; empty when they can.
std::string urls_refusal(const SiteProfile& profile) {
    // Answers each environment lookup with nothing, so the check depends on the boxes alone.
    const auto no_environment = [](std::string_view) { return std::optional<std::string>(); };
    const auto parsed =
        site_profile::parse_site_profile(render_site_profile(profile, true), kUrlBoxesName, no_environment);
    const auto* error = std::get_if<site_profile::ProfileError>(&parsed);
    if (!error) return {};
    // The second parse finds out whose fault it is. If the profile still fails without its [urls]
    // section, the error may lie elsewhere and no refusal is given; if it now passes, the
    // templates caused the first error.
    SiteProfile without = profile;
    without.urls.reset();
    // A fault elsewhere is not the templates' to tell.
    if (!std::holds_alternative<SiteProfile>(site_profile::parse_site_profile(
            render_site_profile(without, true), kUrlBoxesName, no_environment)))
        return {};
    // The key names the box; the rendered file's name and line mean nothing here.
    return error->key + ": " + error->message(Language::chinese);
}

// [source]: the login of page "DE数据库", or the backup the page names, read
// through a private server whose database and login are the profile's own.
std::variant<site_profile::SourceProfile, std::string> read_source(const Form& form) {
    site_profile::SourceProfile source;
    source.prefix = form.text(kPrefixBox);
    // With a live database the login comes from page 1 and the backup path stays empty, which is
    // how fill_source later tells the two kinds apart.
    if (!form.is_checked(kFromBackup)) {
        source.login = read_login(form, kSourceBoxes);
        return source;
    }
    const std::string backup = form.text(kBackupPath);
    if (backup.empty()) return std::string("请选择备份文件：织梦的数据备份目录，或.sql、.sql.gz文件");
    // A saved profile reads a relative path from its own folder: keep none.
    std::error_code ec;
    source.backup = std::filesystem::absolute(backup, ec);
    // Of the login only the database name is set here; the boxes of page 1 are not consulted for a
    // backup.
    source.login.database = site_profile::kBackupDatabase;
    return source;
}

void fill_source(WidgetForm& form, const site_profile::SourceProfile& source) {
    const bool backup = !source.backup.empty();
    // The boxes of page "DE数据库" keep their login while a backup is read.
    if (!backup) fill_login(form, kSourceBoxes, source.login);
    form.set_text(kPrefixBox, source.prefix);
    form.set_checked(backup ? kFromBackup : kFromDatabase, true);
    form.set_text(kBackupPath, source.backup.string());
}

// Accepts a whole number from 0 up, with blanks around it. "12a" is refused because parsing stops
// before the end, "-3" for its sign, and a number too large for long long through the error code.
std::optional<long long> read_id(std::string_view text) {
    const std::string trimmed = folded_trimmed(text);
    if (trimmed.empty()) return std::nullopt;
    long long value = 0;
    const char* first = trimmed.data();
    const char* last = trimmed.data() + trimmed.size();
    const auto [stop, error] = std::from_chars(first, last, value);
    if (error != std::errc() || stop != last || value < 0) return std::nullopt;
    return value;
}

}  // namespace

// The map is ordered by DedeCMS id, so the same map gives the same text: 3→13 and 2→12 become
// "2=12,3=13". An empty map gives an empty string, which parse_category_map reads back as an empty
// map.
std::string category_map_text(const std::map<long long, long long>& map) {
    std::string text;
    for (const auto& [dede_id, code] : map) {
        if (!text.empty()) text += ',';
        text += std::to_string(dede_id) + "=" + std::to_string(code);
    }
    return text;
}

// Returns nullopt for text it cannot read, while blank text is valid and gives an empty map. The
// callers must keep the two apart.
std::optional<std::map<long long, long long>> parse_category_map(std::string_view text) {
    std::map<long long, long long> map;
    const std::string folded = fold_full_width(text);
    // "，" and "＝" fold to "," and "="; blanks around the numbers are fine.
    std::size_t at = 0;
    while (at < folded.size()) {
        const std::size_t end = folded.find(',', at);
        const std::string_view pair =
            std::string_view(folded).substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? folded.size() : end + 1;
        // Blank entries are passed over, so a doubled or trailing comma does no harm:
        // "2=12,,3=13," reads as two pairs.
        if (pair.find_first_not_of(' ') == std::string_view::npos) continue;
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        const auto dede_id = read_id(pair.substr(0, equals));
        const auto code = read_id(pair.substr(equals + 1));
        // A DedeCMS id may appear once, since a second entry would leave its target unclear. Two
        // ids may share a target: "2=12,3=12" is accepted, "2=12,2=13" is not. "2=12=3" fails too,
        // as "12=3" is no number.
        if (!dede_id || !code || map.contains(*dede_id)) return std::nullopt;
        map[*dede_id] = *code;
    }
    return map;
}

// The checks run in the order source, target file, parts, category map, files, templates, and the
// first failure is the message returned. `kind` comes from the caller and decides which target
// boxes are read; those of the other kind are not looked at.
std::variant<SiteProfile, std::string> read_profile(const Form& form, TargetKind kind) {
    SiteProfile profile;
    auto source = read_source(form);
    if (auto* problem = std::get_if<std::string>(&source)) return std::move(*problem);
    profile.source = std::get<site_profile::SourceProfile>(std::move(source));
    profile.target.kind = kind;
    if (kind == TargetKind::sqlite) {
        profile.target.file = form.text(kSqliteFileBox);
        if (profile.target.file.empty()) return std::string("请选择NUVOKCMS数据库");
    } else {
        profile.target.login = read_login(form, kTargetBoxes);
    }

    auto& options = profile.options;
    options.area_code = form.text(kAreaCodeBox);
    options.keep_times = form.is_checked(kKeepTimesBox);
    options.keep_ids = form.is_checked(kKeepIdsBox);
    options.fixed_author_source = form.is_checked(kFixedAuthorSource);
    options.subname_field = form.text(kSubnameBox);
    options.pic_field = form.text(kPicBox);
    options.url_pattern = form.text(kUrlPatternBox);
    // Emptied first so that the ticks alone decide the parts, whatever list the options start
    // with. They are added in the order of part_boxes().
    options.parts.clear();
    for (const PartBox& box : part_boxes())
        if (form.is_checked(box.name)) options.parts.push_back(box.part);
    if (options.parts.empty()) return std::string("请至少勾选一项迁移内容");

    const auto map = parse_category_map(form.text(kCategoryMap));
    if (!map) return std::string("分类对应格式不对：请写成“2=12,3=13”（织梦分类ID=NUVOKCMS分类ID）");
    profile.category_map = *map;
    if (auto model = read_custom_model(form)) profile.custom_models.push_back(std::move(*model));
    auto files = read_files(form);
    if (auto* problem = std::get_if<std::string>(&files)) return std::move(*problem);
    profile.files = std::get<std::optional<FilesProfile>>(std::move(files));
    // The templates come last because urls_refusal renders and parses the whole profile: with
    // sections still unfilled, its second parse could fail as well and hide a fault in the
    // templates.
    profile.urls = read_urls(form);
    if (profile.urls)
        if (std::string problem = urls_refusal(profile); !problem.empty()) return problem;
    return profile;
}

void fill_urls(WidgetForm& form, const std::optional<UrlsProfile>& urls) {
    // Without a [urls] section the boxes show the default templates while the tick is off, so the
    // user who sets it starts from those.
    const UrlsProfile shown = urls.value_or(UrlsProfile{});
    form.set_checked(kMakeRedirects, urls.has_value());
    form.set_text(kContentUrl, shown.content);
    form.set_text(kCategoryUrl, shown.category);
    form.set_text(kListPageUrl, shown.list_page);
    form.set_text(kNewSite, shown.new_site);
}

void fill_form(WidgetForm& form, const SiteProfile& profile) {
    fill_source(form, profile.source);
    // Only the boxes of the profile's own target kind are written; the other kind's keep what they
    // hold.
    if (profile.target.kind == TargetKind::sqlite) {
        form.set_text(kSqliteFileBox, profile.target.file.string());
    } else {
        fill_login(form, kTargetBoxes, profile.target.login);
    }

    const auto& options = profile.options;
    form.set_text(kAreaCodeBox, options.area_code);
    form.set_checked(kKeepTimesBox, options.keep_times);
    form.set_checked(kKeepIdsBox, options.keep_ids);
    form.set_checked(kFixedAuthorSource, options.fixed_author_source);
    form.set_text(kSubnameBox, options.subname_field);
    form.set_text(kPicBox, options.pic_field);
    form.set_text(kUrlPatternBox, options.url_pattern);
    // Every part's box is set, on or off, so ticks left from an earlier profile do not add parts.
    for (const PartBox& box : part_boxes())
        form.set_checked(box.name, std::ranges::find(options.parts, box.part) != options.parts.end());

    form.set_text(kCategoryMap, category_map_text(profile.category_map));
    // The page has room for one model, so the first is shown; a null pointer clears the page when
    // the profile has none.
    fill_custom_model(form, profile.custom_models.empty() ? nullptr : &profile.custom_models.front());
    fill_files(form, profile.files);
    fill_urls(form, profile.urls);
}

}  // namespace dede::site_page
