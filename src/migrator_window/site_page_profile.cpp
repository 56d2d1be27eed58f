/*
 * Moves settings between the page's form and profile files, and fills the path boxes from file and
 * folder dialogs. Loading goes from file to SiteProfile to form, saving from form to SiteProfile
 * to text to file. Either one, once it has succeeded, makes the file's folder the new
 * profile_folder_. A cancelled dialog or a failed step returns early and leaves the form and that
 * folder as they were.
 */
#include <filesystem>
#include <variant>

#include "common/safe_file.h"
#include "migrator_window/profile_form.h"
#include "migrator_window/run_texts.h"
#include "migrator_window/site_page.h"
#include "migrator_window/site_page_controls.h"
#include "site_profile/profile_places.h"
#include "window_common/widget_form.h"

namespace dede {
namespace {

using namespace site_page;
using site_profile::SiteProfile;
using site_profile::TargetKind;

// The open dialog of "备份文件": a dump, or DedeCMS's backup folder, chosen
// by one of its tables_struct_*.txt (a file dialog picks no folder).
constexpr std::string_view kBackupFilter = "织梦备份 (*.sql *.sql.gz tables_struct_*.txt)";
constexpr std::string_view kProfileFilter = "TOML (*.toml)";

// The program that opens a profile of `kind`.
std::string program_name(TargetKind kind) {
    return kind == TargetKind::sqlite ? "dede_to_sqlite" : "dede_to_mysql";
}

// "来源：127.0.0.1:3306/ceshidede，目标：/srv/nuvok/data.db"
std::string places_text(const SiteProfile& profile) {
    return "来源：" + site_profile::source_place(profile.source) + "，目标：" +
           site_profile::target_place(profile.target);
}

// A profile that holds passwords is readable by its owner only; the file is
// written under a name of its own (closed to others) and then put in place.
bool write_profile(const std::filesystem::path& file, const std::string& text, bool with_passwords) {
    std::string error;
    return write_file_safely(file, text, error, with_passwords ? 0600 : 0644);
}

}  // namespace

// The box's name serves twice: it is passed to the dialog and names the box that takes the answer.
void SiteMigrationPage::choose_folder_into(std::string_view box) {
    if (const auto folder = form_.choose_folder(box)) form_.set_text(box, *folder);
}

void SiteMigrationPage::choose_backup() {
    const auto file = form_.choose_file(kChooseBackup, kBackupFilter);
    if (!file) return;
    std::filesystem::path backup = *file;
    const std::string name = backup.filename().string();
    // A table file stands for its whole folder: /bak/tables_struct_ab.txt becomes /bak, while
    // /bak/site.sql is kept as the file itself.
    if (name.starts_with("tables_struct_") && name.ends_with(".txt")) backup = backup.parent_path();
    form_.set_text(kBackupPath, backup.string());
    // Choosing a backup also makes it the source, so the user need not tick the radio button as
    // well.
    form_.set_checked(kFromBackup, true);
}

void SiteMigrationPage::choose_dede_root() { choose_folder_into(kDedeRoot); }
void SiteMigrationPage::choose_nuvok_root() { choose_folder_into(kNuvokRoot); }

void SiteMigrationPage::load_profile() {
    const auto file = form_.choose_file(kLoadProfile, kProfileFilter);
    if (!file) return;
    auto loaded = site_profile::load_site_profile(*file);
    if (auto* error = std::get_if<site_profile::ProfileError>(&loaded)) {
        // The window speaks Chinese whatever the locale.
        form_.message("配置未能载入：" + error->text(Language::chinese));
        return;
    }
    const SiteProfile& profile = std::get<SiteProfile>(loaded);
    // Checked before fill_form(), so a profile for the other kind of target changes nothing in the
    // window; the message names the program to use instead.
    if (profile.target.kind != target_) {
        const TargetKind other = profile.target.kind;
        form_.message("这是" + target_name(other) + "的配置，请用" + program_name(other) + "载入");
        return;
    }
    fill_form(form_, profile);
    // Made absolute first: a bare "site.toml" has an empty parent path.
    profile_folder_ = std::filesystem::absolute(*file).parent_path();
    form_.set_text(kProgressLine, "已载入配置：" + places_text(profile));
    std::string message = "配置已载入：" + *file + "\n" + places_text(profile);
    // The form has room for one custom model, so a profile with three would lose two without a
    // word; the message gives the number found in the file.
    if (profile.custom_models.size() > 1) {
        message += "\n配置中有" + std::to_string(profile.custom_models.size()) +
                   "个自定义模型，“自定义模型”页只放得下第一个，其余的不会迁移。";
    }
    form_.message(message);
}

// The form is read before the dialog opens, so a problem in the boxes is told before the user has
// picked a file name.
void SiteMigrationPage::save_profile() {
    auto read = read_profile(form_, target_);
    if (auto* problem = std::get_if<std::string>(&read)) {
        form_.message(*problem);
        return;
    }
    const auto file = form_.choose_save_file(kSaveProfile, kProfileFilter);
    if (!file) return;
    // One reading of the tick decides both whether the text holds passwords and which file mode it
    // is written with, so the two cannot disagree.
    const bool with_passwords = form_.is_checked(kSavePasswords);
    const std::string text = site_profile::render_site_profile(std::get<SiteProfile>(read), with_passwords);
    if (!write_profile(*file, text, with_passwords)) {
        form_.message("配置未能保存：" + *file);
        return;
    }
    profile_folder_ = std::filesystem::absolute(*file).parent_path();
    form_.message("配置已保存：" + *file);
}

}  // namespace dede
