#include "migrator_window/site_page.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <variant>

#include "common/execution_log.h"
#include "common/safe_file.h"
#include "migrator_window/profile_form.h"
#include "migrator_window/run_texts.h"
#include "migrator_window/site_page_controls.h"
#include "window_common/widget_form.h"

namespace dede {
namespace {

using namespace site_page;
using site_migration::RunOutcome;
using site_migration::SiteProfile;
using site_migration::TargetKind;

// The page's log box keeps the newest lines only; "执行记录" has more, and the log file all.
constexpr std::size_t kShownLogLines = 200;
// Progress reaches the window at most this often.
constexpr auto kProgressInterval = std::chrono::milliseconds(50);

std::string target_name(TargetKind kind) {
    return kind == TargetKind::sqlite ? "NUVOKCMS SQLITE" : "NUVOKCMS MYSQL";
}
std::string program_name(TargetKind kind) {
    return kind == TargetKind::sqlite ? "dede_to_sqlite" : "dede_to_mysql";
}

// A profile that holds passwords is readable by its owner only; the file is
// written under a name of its own (closed to others) and then put in place.
bool write_profile(const std::filesystem::path& file, const std::string& text, bool with_passwords) {
    std::string error;
    return write_file_safely(file, text, error, with_passwords ? 0600 : 0644);
}

}  // namespace

struct SiteMigrationPage::RunEnd {
    site_migration::RunResult result;
    std::optional<site_migration::Verification> verification;
    std::filesystem::path report;
    std::string report_error;
};

SiteMigrationPage::SiteMigrationPage(WidgetForm& form, TargetKind target,
                                     std::vector<std::string> manual_buttons, QObject* parent)
    : QObject(parent), form_(form), target_(target), manual_buttons_(std::move(manual_buttons)) {
    const auto bind = [this](std::string_view name, void (SiteMigrationPage::*handler)()) {
        auto* button = qobject_cast<QAbstractButton*>(form_.find_control(name));
        connect(button, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    bind(kStart, &SiteMigrationPage::start);
    bind(kStop, &SiteMigrationPage::stop);
    bind(kLoadProfile, &SiteMigrationPage::load_profile);
    bind(kSaveProfile, &SiteMigrationPage::save_profile);
    bind(kOpenReport, &SiteMigrationPage::open_report);
    bind(kChooseDedeRoot, &SiteMigrationPage::choose_dede_root);
    bind(kChooseNuvokRoot, &SiteMigrationPage::choose_nuvok_root);

    for (const PartBox& box : part_boxes()) form_.set_checked(box.name, true);
    if (auto* note = qobject_cast<QLabel*>(form_.find_control(kNote)))
        note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* bar = qobject_cast<QProgressBar*>(form_.find_control(kProgressBar));
    bar->setRange(0, 1000);
    bar->setValue(0);
    set_enabled(kStop, false);
    set_enabled(kOpenReport, false);
}

SiteMigrationPage::~SiteMigrationPage() { stop_and_wait(); }

void SiteMigrationPage::set_enabled(std::string_view control, bool enabled) {
    if (QWidget* widget = form_.find_control(control)) widget->setEnabled(enabled);
}

void SiteMigrationPage::set_running(bool running) {
    running_ = running;
    for (const std::string& button : manual_buttons_) set_enabled(button, !running);
    set_enabled(kStart, !running);
    set_enabled(kLoadProfile, !running);
    set_enabled(kStop, running);
    if (running) set_enabled(kOpenReport, false);
}

void SiteMigrationPage::start() {
    if (running_) return;
    auto read = read_profile(form_, target_);
    if (auto* problem = std::get_if<std::string>(&read)) {
        form_.message(*problem);
        return;
    }
    site_migration::RunSettings settings;
    settings.profile = std::move(std::get<SiteProfile>(read));
    settings.fresh = form_.is_checked(kFresh);

    stop_ = false;
    closing_ = false;
    report_.clear();
    shown_lines_.clear();
    {
        const std::lock_guard lock(lines_mutex_);
        new_lines_.clear();
    }
    form_.set_text(kRunLog, "");
    form_.set_text(kSummary, "");
    form_.set_text(kProgressLine, "正在连接……");
    qobject_cast<QProgressBar*>(form_.find_control(kProgressBar))->setValue(0);
    set_running(true);
    form_.begin_background_work();
    form_.log().set_listener([this](std::string_view line) { take_log_line(line); });
    if (worker_.joinable()) worker_.join();
    last_post_ = {};
    ++run_number_;
    worker_ = std::thread([this, settings = std::move(settings), run = run_number_]() mutable {
        run_on_worker(std::move(settings), run);
    });
}

void SiteMigrationPage::stop() {
    if (!running_) return;
    stop_ = true;
    form_.set_text(kProgressLine, "正在停止……");
}

void SiteMigrationPage::stop_and_wait() {
    closing_ = true;
    stop_ = true;
    if (worker_.joinable()) worker_.join();
    if (running_) {
        form_.log().set_listener({});
        set_running(false);
        form_.end_background_work();
    }
}

void SiteMigrationPage::run_on_worker(site_migration::RunSettings settings, std::uint64_t run) {
    auto end = std::make_shared<RunEnd>();
    end->result = site_migration::run_site_migration(
        settings, stop_,
        [this, run](const site_migration::Progress& progress) { post_progress(progress, run); }, form_.log());
    // Closing the window skips the verification: the next run checks.
    if (end->result.outcome != RunOutcome::refused && !closing_) {
        end->verification = site_migration::verify_site(settings.profile, &end->result);
        if (end->verification->error.empty()) {
            end->report = site_migration::write_verification_report(
                settings.profile, *end->verification, site_migration::default_report_folder(settings.profile),
                end->report_error);
        }
    }
    QMetaObject::invokeMethod(
        this, [this, end, run] { finish(*end, run); }, Qt::QueuedConnection);
}

void SiteMigrationPage::post_progress(const site_migration::Progress& progress, std::uint64_t run) {
    const auto now = std::chrono::steady_clock::now();
    if (!progress.step.finished && now - last_post_ < kProgressInterval) return;
    last_post_ = now;
    QMetaObject::invokeMethod(
        this, [this, progress, run] { show_progress(progress, run); }, Qt::QueuedConnection);
}

void SiteMigrationPage::take_log_line(std::string_view line) {
    const std::lock_guard lock(lines_mutex_);
    new_lines_.emplace_back(line);
    if (new_lines_.size() > kShownLogLines) new_lines_.pop_front();
}

void SiteMigrationPage::show_new_log_lines() {
    std::deque<std::string> lines;
    {
        const std::lock_guard lock(lines_mutex_);
        lines.swap(new_lines_);
    }
    if (lines.empty()) return;
    for (std::string& line : lines) shown_lines_.push_front(std::move(line));
    while (shown_lines_.size() > kShownLogLines) shown_lines_.pop_back();
    std::string text;
    for (const std::string& line : shown_lines_) text += line;
    form_.set_text(kRunLog, text);
}

void SiteMigrationPage::show_progress(const site_migration::Progress& progress, std::uint64_t run) {
    if (!running_ || run != run_number_) return;
    if (!stop_) form_.set_text(kProgressLine, progress_line(progress));
    qobject_cast<QProgressBar*>(form_.find_control(kProgressBar))->setValue(progress_permille(progress));
    show_new_log_lines();
}

void SiteMigrationPage::finish(const RunEnd& end, std::uint64_t run) {
    // A run the closing window already ended and cleaned up after.
    if (!running_ || run != run_number_) return;
    if (worker_.joinable()) worker_.join();
    form_.log().set_listener({});
    show_new_log_lines();

    const auto& result = end.result;
    const site_migration::Verification* verification = end.verification ? &*end.verification : nullptr;
    const std::string message = end_message(result, verification, end.report_error, stop_);
    std::string line = message;
    std::replace(line.begin(), line.end(), '\n', ' ');
    form_.set_text(kProgressLine, line);
    if (result.outcome == RunOutcome::completed)
        qobject_cast<QProgressBar*>(form_.find_control(kProgressBar))->setValue(1000);
    std::string summary = verification ? site_migration::verification_summary(*verification) : message + "\n";
    if (!end.report.empty()) summary += "核对报告：" + end.report.string() + "\n";
    form_.set_text(kSummary, summary);
    report_ = end.report;

    set_running(false);
    set_enabled(kOpenReport, !report_.empty());
    form_.message(message);
    form_.end_background_work();
}

void SiteMigrationPage::show_log_file(const std::filesystem::path& file, const std::string& error) {
    form_.set_text(kLogFile, error.empty() ? "完整执行记录：" + file.string()
                                           : "执行记录无法写入文件（" + error + "），全部留在窗口中");
}

void SiteMigrationPage::open_report() {
    if (!report_.empty()) form_.open_folder(report_.string());
}

void SiteMigrationPage::choose_folder_into(std::string_view box) {
    if (const auto folder = form_.choose_folder(box)) form_.set_text(box, *folder);
}

void SiteMigrationPage::choose_dede_root() { choose_folder_into(kDedeRoot); }
void SiteMigrationPage::choose_nuvok_root() { choose_folder_into(kNuvokRoot); }

void SiteMigrationPage::load_profile() {
    const auto file = form_.choose_file(kLoadProfile);
    if (!file) return;
    auto loaded = site_migration::load_site_profile(*file);
    if (auto* error = std::get_if<site_migration::ProfileError>(&loaded)) {
        // The window speaks Chinese whatever the locale.
        form_.message("配置未能载入：" + error->text(Language::chinese));
        return;
    }
    const SiteProfile& profile = std::get<SiteProfile>(loaded);
    if (profile.target.kind != target_) {
        const TargetKind other = profile.target.kind;
        form_.message("这是" + target_name(other) + "的配置，请用" + program_name(other) + "载入");
        return;
    }
    fill_form(form_, profile);
    std::string message = "配置已载入：" + *file;
    if (profile.custom_models.size() > 1) {
        message += "\n配置中有" + std::to_string(profile.custom_models.size()) +
                   "个自定义模型，“自定义模型”页只放得下第一个，其余的不会迁移。";
    }
    form_.message(message);
}

void SiteMigrationPage::save_profile() {
    auto read = read_profile(form_, target_);
    if (auto* problem = std::get_if<std::string>(&read)) {
        form_.message(*problem);
        return;
    }
    const auto file = form_.choose_save_file(kSaveProfile, "TOML (*.toml)");
    if (!file) return;
    const bool with_passwords = form_.is_checked(kSavePasswords);
    const std::string text = site_migration::render_site_profile(std::get<SiteProfile>(read), with_passwords);
    if (!write_profile(*file, text, with_passwords)) {
        form_.message("配置未能保存：" + *file);
        return;
    }
    form_.message("配置已保存：" + *file);
}

}  // namespace dede
