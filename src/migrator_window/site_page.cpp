/*
 * Runs a whole-site migration or its undoing from one page of the window. A start reads the form
 * into a profile, asks where content would be lost, and passes the work to start_worker, which
 * resets the page and starts the thread. The worker touches no widget: it posts progress and its
 * result as queued calls and leaves log lines in a deque under a mutex. finish, finish_undo or
 * stop_and_wait then ends the run, and running_ lets just one of them do so. Each posted call
 * carries its run's number, and a call whose number is out of date is dropped.
 */
#include "migrator_window/site_page.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <variant>

#include "common/execution_log.h"
#include "common/safe_file.h"
#include "migrator_window/profile_form.h"
#include "migrator_window/run_texts.h"
#include "migrator_window/site_page_controls.h"
#include "site_profile/profile_places.h"
#include "site_run/backup_serving.h"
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
// The open dialog of "备份文件": a dump, or DedeCMS's backup folder, chosen
// by one of its tables_struct_*.txt (a file dialog picks no folder).
constexpr std::string_view kBackupFilter = "织梦备份 (*.sql *.sql.gz tables_struct_*.txt)";

// Names the database kind for the user; program_name below names the program for the same kind.
// load_profile uses the two together when a profile belongs to the other program.
std::string target_name(TargetKind kind) {
    return kind == TargetKind::sqlite ? "NUVOKCMS SQLITE" : "NUVOKCMS MYSQL";
}
std::string program_name(TargetKind kind) {
    return kind == TargetKind::sqlite ? "dede_to_sqlite" : "dede_to_mysql";
}

constexpr std::string_view kProfileFilter = "TOML (*.toml)";

// "来源：127.0.0.1:3306/ceshidede，目标：/srv/nuvok/data.db"
std::string places_text(const SiteProfile& profile) {
    return "来源：" + site_migration::source_place(profile.source) + "，目标：" +
           site_migration::target_place(profile.target);
}

// The page's log and summary boxes take what the page grows by, side by
// side in the shares of their widths, and the note moves along at the right
// edge; the rows above them keep their places. Row and column sizes come
// from the boxes' places, so a row added above moves the boxes down with it.
void grow_boxes_with_page(QWidget& run_log, QWidget& summary, QWidget& note, QWidget& log_file) {
    // The four widgets must share this parent, and it must not have a layout yet. Widgets that are
    // not added to the grid are left where they are.
    QWidget* page = run_log.parentWidget();
    // The places are read before the grid exists, because the layout moves the widgets once it is
    // active and the sums below need the first places.
    const QRect log = run_log.geometry(), sum = summary.geometry(), side = note.geometry();
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(log.left(), side.top(), log.left(), side.top());
    // QRect::right() is the last pixel inside, so one more is taken off. With a log box from 10 to
    // 509 and a summary from 520, the gap is 520 - 509 - 1 = 10.
    grid->setHorizontalSpacing(sum.left() - log.right() - 1);
    grid->setVerticalSpacing(0);
    // Sizes come from the grid alone, not from the widgets' own wishes.
    for (QWidget* box : {&run_log, &summary}) box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    note.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    note.setFixedWidth(side.width());
    // The top margin is already the note's top, so this row adds just the rest: with the note at
    // 10 and the log at 90, 10 + 80 puts the boxes back at 90.
    grid->setRowMinimumHeight(0, log.top() - side.top());
    grid->addWidget(&run_log, 1, 0);
    grid->addWidget(&summary, 1, 1);
    // The line that names the log file stays under the boxes.
    log_file.setFixedHeight(log_file.height());
    grid->addWidget(&log_file, 2, 0, 1, 2);
    // The note keeps the top of its column: the [urls] templates sit under it.
    grid->addWidget(&note, 0, 2);
    // Just the row of the boxes stretches, so extra height goes to them and not to the note's row
    // or the log file's line.
    grid->setRowStretch(1, 1);
    // The widths serve as stretch factors: boxes 600 and 300 wide share extra width as 2 to 1. The
    // note's column has no stretch and keeps its fixed width.
    grid->setColumnStretch(0, log.width());
    grid->setColumnStretch(1, sum.width());
}

// A profile that holds passwords is readable by its owner only; the file is
// written under a name of its own (closed to others) and then put in place.
bool write_profile(const std::filesystem::path& file, const std::string& text, bool with_passwords) {
    std::string error;
    return write_file_safely(file, text, error, with_passwords ? 0600 : 0644);
}

// A backup that could not serve the run, in the page's words: its boxes
// where the command line's message names the profile's keys.
std::string backup_failure_words(const backup_source::BackupFailure& failure,
                                 const site_migration::SourceProfile& source) {
    // A stop comes first, since it is the user's wish and not a fault of the backup. A failure
    // without another prefix keeps its own message; one with a prefix tells the user which value
    // to enter in the box.
    if (failure.problem == backup_source::BackupProblem::stopped) return "载入备份时停止，备份未载入。";
    if (failure.other_prefix.empty()) return failure.message;
    return site_migration::no_prefix_message(source) + "；表前缀 " + failure.other_prefix +
           " 下有（在“DE数据库”页的表前缀框中填 " + failure.other_prefix + "）";
}

}  // namespace

// What the worker hands to finish. verification stays empty when the run was refused or the window
// is closing, and report stays empty when there was no verification or it ended with an error.
struct SiteMigrationPage::RunEnd {
    site_migration::RunResult result;
    std::optional<site_migration::Verification> verification;
    std::filesystem::path report;
    std::string report_error;
};

// The form must already hold the page's controls, since most of them are looked up here and used
// without a null check. The form is kept by reference and has to outlive the page.
SiteMigrationPage::SiteMigrationPage(WidgetForm& form, TargetKind target,
                                     std::vector<std::string> manual_buttons, QObject* parent)
    : QObject(parent), form_(form), target_(target), manual_buttons_(std::move(manual_buttons)) {
    // Ties a button to a member function. The connection has this object as its context, so Qt
    // drops it when the page is destroyed.
    const auto bind = [this](std::string_view name, void (SiteMigrationPage::*handler)()) {
        auto* button = qobject_cast<QAbstractButton*>(form_.find_control(name));
        connect(button, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    bind(kStart, &SiteMigrationPage::start);
    bind(kStop, &SiteMigrationPage::stop);
    bind(kLoadProfile, &SiteMigrationPage::load_profile);
    bind(kSaveProfile, &SiteMigrationPage::save_profile);
    bind(kOpenReport, &SiteMigrationPage::open_report);
    bind(kUndo, &SiteMigrationPage::undo);
    bind(kChooseDedeRoot, &SiteMigrationPage::choose_dede_root);
    bind(kChooseNuvokRoot, &SiteMigrationPage::choose_nuvok_root);
    bind(kChooseBackup, &SiteMigrationPage::choose_backup);

    // The two sources are one choice, whatever else the page holds.
    auto* sources = new QButtonGroup(this);
    // A QButtonGroup is exclusive by default, so checking one source unchecks the other, even when
    // it is done from code as in choose_backup.
    for (std::string_view source : {kFromDatabase, kFromBackup})
        sources->addButton(qobject_cast<QAbstractButton*>(form_.find_control(source)));
    form_.set_checked(kFromDatabase, true);

    for (const PartBox& box : part_boxes()) form_.set_checked(box.name, true);
    fill_urls(form_, std::nullopt);
    auto* note = qobject_cast<QLabel*>(form_.find_control(kNote));
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grow_boxes_with_page(*form_.find_control(kRunLog), *form_.find_control(kSummary), *note,
                         *form_.find_control(kLogFile));
    auto* bar = qobject_cast<QProgressBar*>(form_.find_control(kProgressBar));
    // The range matches the thousandths that progress_permille and show_load_progress compute.
    bar->setRange(0, 1000);
    bar->setValue(0);
    set_enabled(kStop, false);
    set_enabled(kOpenReport, false);
}

SiteMigrationPage::~SiteMigrationPage() { stop_and_wait(); }

// A name without a widget on the form is skipped, so a caller may pass names that this window
// doesn't have.
void SiteMigrationPage::set_enabled(std::string_view control, bool enabled) {
    if (QWidget* widget = form_.find_control(control)) widget->setEnabled(enabled);
}

// The report button is only ever disabled here. Whether it comes back depends on a report having
// been written, which finish decides after this call; after an undo it stays disabled.
void SiteMigrationPage::set_running(bool running) {
    running_ = running;
    for (const std::string& button : manual_buttons_) set_enabled(button, !running);
    set_enabled(kStart, !running);
    set_enabled(kLoadProfile, !running);
    set_enabled(kUndo, !running);
    set_enabled(kStop, running);
    if (running) set_enabled(kOpenReport, false);
}

// read_profile gives either a profile or the text of a problem, which is shown and ends the start.
// Nothing on the page is reset until the form is valid and a fresh start is confirmed, so a
// refusal leaves the last run's log and summary in place.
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
    settings.update = form_.is_checked(kUpdate);
    if (settings.fresh && !confirm_fresh_start(settings.profile.target)) return;
    // The lambda is mutable so that the captured settings can be moved out; the work can therefore
    // be called just once, which is what start_worker does.
    start_worker([this, settings = std::move(settings)](std::uint64_t run) mutable {
        run_on_worker(std::move(settings), run);
    });
}

// The caller must have checked that no run is going on. All shared state is reset before the
// thread exists, so the new worker never sees the flags or lines of the run before.
void SiteMigrationPage::start_worker(std::function<void(std::uint64_t run)> work) {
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
    // Each call is matched by one end_background_work, in finish, finish_undo or stop_and_wait.
    form_.begin_background_work();
    // Set before the thread starts, so the first lines of the run are not missed.
    form_.log().set_listener([this](std::string_view line) { take_log_line(line); });
    // Assigning to a std::thread that is still joinable ends the program, so an earlier worker is
    // joined first.
    if (worker_.joinable()) worker_.join();
    // Cleared so that the first progress of the run isn't held back by the last post of the run
    // before. No worker is running here, so the field needs no lock.
    last_post_ = {};
    // Raised before the lambda copies it, so the worker carries its own number even when
    // run_number_ moves on.
    ++run_number_;
    worker_ = std::thread([work = std::move(work), run = run_number_] { work(run); });
}

void SiteMigrationPage::undo() {
    if (running_) return;
    auto read = read_profile(form_, target_);
    if (auto* problem = std::get_if<std::string>(&read)) {
        form_.message(*problem);
        return;
    }
    site_migration::RollbackSettings settings{std::move(std::get<SiteProfile>(read))};
    std::string error;
    // Read on the window's thread, before any worker starts, because the question needs the
    // counts. A null result means the read failed; an empty list means there is nothing to undo.
    const auto counts = site_migration::map_counts(settings.profile, error);
    if (!counts) {
        form_.message("无法读取NUVOKCMS数据库：" + error);
        return;
    }
    if (counts->empty()) {
        form_.message("迁移记录表中没有内容，没有可撤销的迁移。");
        return;
    }
    // The separator goes before each entry but the first: labels A and B with 12 and 300 entries
    // give "A 12 条、B 300 条".
    std::string question = "将从NUVOKCMS中删除迁移写入的";
    for (std::size_t k = 0; k < counts->size(); ++k)
        question += (k ? "、" : "") + (*counts)[k].label + " " + std::to_string((*counts)[k].entries) + " 条";
    question += "（在NUVOKCMS中修改过的保留），NUVOKCMS自己的内容不动。确定撤销迁移吗？";
    if (!form_.ask(question)) return;
    start_worker([this, settings = std::move(settings)](std::uint64_t run) {
        // Held by a shared_ptr because the queued call runs later on the window's thread, when
        // this function may have returned.
        auto result = std::make_shared<site_migration::RollbackResult>(
            site_migration::rollback_migration(settings, form_.log()));
        QMetaObject::invokeMethod(
            this, [this, result, run] { finish_undo(*result, run); }, Qt::QueuedConnection);
    });
}

// Mirrors finish for an undo: there is no verification and no report, and emptied() decides
// between the two closing lines.
void SiteMigrationPage::finish_undo(const site_migration::RollbackResult& result, std::uint64_t run) {
    if (!running_ || run != run_number_) return;
    // Joining first means that the worker can add no more lines, so the last look at the new lines
    // below gets them all.
    if (worker_.joinable()) worker_.join();
    form_.log().set_listener({});
    show_new_log_lines();
    const std::string summary = site_migration::rollback_summary(result, false);
    form_.set_text(kSummary, summary);
    form_.set_text(kProgressLine, result.emptied() ? "撤销完成" : "撤销未完成");
    set_running(false);
    form_.message(summary);
    form_.end_background_work();
}

// Returns whether to go on. It asks as soon as either count is above zero, so 0 categories and 5
// items still bring up the question, while an empty target starts without one.
bool SiteMigrationPage::confirm_fresh_start(const site_migration::TargetProfile& target) {
    std::string error;
    const auto rows = site_migration::rows_a_fresh_start_removes(target, error);
    // A target that cannot be read is left to the run, which tells why.
    if (!rows || (rows->categories == 0 && rows->items == 0)) return true;
    return form_.ask("“" + std::string(kFresh) + "”将清空" + target_name(target_) + "的分类表和内容表：" +
                     site_migration::target_place(target) + "\n将删除" + std::to_string(rows->categories) +
                     "个分类和" + std::to_string(rows->items) + "条内容，无法恢复。确定开始吗？");
}

// Held through a QPointer, which turns null when the dialog is destroyed, so finish never rejects
// a dialog that is gone.
void SiteMigrationPage::dismiss_at_run_end(QDialog* dialog) { pending_question_ = dialog; }

// Only raises the flag and returns. The run is over when the worker has noticed it and finish
// arrives, so the buttons stay as they are until then.
void SiteMigrationPage::stop() {
    if (!running_) return;
    stop_ = true;
    form_.set_text(kProgressLine, "正在停止……");
}

void SiteMigrationPage::stop_and_wait() {
    // Set before stop_: a worker that sees the stop leaves the migration and then tests closing_,
    // and in the other order it could still begin a verification.
    closing_ = true;
    stop_ = true;
    // This blocks the window's thread. The worker posts queued calls and never waits for the
    // window, so the two can't wait for each other.
    if (worker_.joinable()) worker_.join();
    // The worker's finish may still be in the queue, so its clean-up is done here; with running_
    // false, that call then does nothing. A second call, such as the destructor's after a close,
    // finds nothing left to do.
    if (running_) {
        form_.log().set_listener({});
        set_running(false);
        form_.end_background_work();
    }
}

void SiteMigrationPage::run_on_worker(site_migration::RunSettings settings, std::uint64_t run) {
    auto end = std::make_shared<RunEnd>();
    {
        // The backup's server serves the run and its verification, and is
        // stopped before the run is told to have ended.
        auto served = site_migration::serve_backup(
            settings.profile, {},
            [this, run](const backup_source::LoadProgress& progress) { post_load_progress(progress, run); },
            stop_);
        if (auto* failure = std::get_if<backup_source::BackupFailure>(&served)) {
            end->result.outcome = RunOutcome::refused;
            end->result.message = backup_failure_words(*failure, settings.profile.source);
        } else {
            // The optional is empty when no backup is served; the run then goes ahead without this
            // log line.
            if (const auto& source = std::get<std::optional<backup_source::BackupSource>>(served)) {
                form_.log().prepend(
                    source->loaded_now()
                        ? "备份已载入：" + settings.profile.source.backup.string() + "，执行时间："
                        : "使用已载入的备份（缓存）：" + source->folder().string() + "，执行时间：");
            }
            migrate_and_verify(settings, run, *end);
        }
    }
    // The last thing the worker does, so the join in finish has next to nothing to wait for.
    QMetaObject::invokeMethod(
        this, [this, end, run] { finish(*end, run); }, Qt::QueuedConnection);
}

void SiteMigrationPage::migrate_and_verify(site_migration::RunSettings& settings, std::uint64_t run,
                                           RunEnd& end) {
    // Progress comes back through the callback on this worker thread, which is why it goes through
    // post_progress and not straight to the widgets.
    end.result = site_migration::run_site_migration(
        settings, stop_,
        [this, run](const site_migration::Progress& progress) { post_progress(progress, run); }, form_.log());
    // Closing the window skips the verification: the next run checks.
    if (end.result.outcome != RunOutcome::refused && !closing_) {
        // A run that the user stopped is checked too, as long as the window stays open. The run's
        // own result is passed along with the profile.
        end.verification = site_migration::verify_site(settings.profile, &end.result);
        if (end.verification->error.empty()) {
            end.report = site_migration::write_verification_report(
                settings.profile, *end.verification, site_migration::default_report_folder(settings.profile),
                end.report_error);
        }
    }
}

void SiteMigrationPage::post_load_progress(const backup_source::LoadProgress& progress, std::uint64_t run) {
    const auto now = std::chrono::steady_clock::now();
    // Progress within 50 ms of the last post is dropped, but the final one, where read has reached
    // total, always passes, so the bar gets to its end.
    if (progress.read < progress.total && now - last_post_ < kProgressInterval) return;
    last_post_ = now;
    QMetaObject::invokeMethod(
        this, [this, progress, run] { show_load_progress(progress, run); }, Qt::QueuedConnection);
}

void SiteMigrationPage::post_progress(const site_migration::Progress& progress, std::uint64_t run) {
    const auto now = std::chrono::steady_clock::now();
    // The end of a step always passes, however soon it comes; otherwise a short step could end
    // without being shown.
    if (!progress.step.finished && now - last_post_ < kProgressInterval) return;
    last_post_ = now;
    QMetaObject::invokeMethod(
        this, [this, progress, run] { show_progress(progress, run); }, Qt::QueuedConnection);
}

// The lock is needed because the window's thread empties the same deque. When 200 lines wait, a
// new one pushes out the oldest, which the log box would not keep anyway, so memory stays bounded
// while the window is busy.
void SiteMigrationPage::take_log_line(std::string_view line) {
    const std::lock_guard lock(lines_mutex_);
    new_lines_.emplace_back(line);
    if (new_lines_.size() > kShownLogLines) new_lines_.pop_front();
}

void SiteMigrationPage::show_new_log_lines() {
    std::deque<std::string> lines;
    {
        // Swapping under the lock keeps it short: the worker can go on adding lines while the text
        // is built.
        const std::lock_guard lock(lines_mutex_);
        lines.swap(new_lines_);
    }
    if (lines.empty()) return;
    // The lines come oldest first, and pushing each to the front turns them round: a, b, c are
    // shown as c, b, a above the older ones.
    for (std::string& line : lines) shown_lines_.push_front(std::move(line));
    while (shown_lines_.size() > kShownLogLines) shown_lines_.pop_back();
    std::string text;
    for (const std::string& line : shown_lines_) text += line;
    form_.set_text(kRunLog, text);
}

void SiteMigrationPage::show_progress(const site_migration::Progress& progress, std::uint64_t run) {
    if (!running_ || run != run_number_) return;
    // After a click on stop, progress already in the queue must not overwrite "正在停止……"; the bar
    // still moves.
    if (!stop_) form_.set_text(kProgressLine, progress_line(progress));
    qobject_cast<QProgressBar*>(form_.find_control(kProgressBar))->setValue(progress_permille(progress));
    show_new_log_lines();
}

void SiteMigrationPage::show_load_progress(const backup_source::LoadProgress& progress, std::uint64_t run) {
    if (!running_ || run != run_number_) return;
    if (!stop_) form_.set_text(kProgressLine, backup_source::load_line(progress));
    // Multiplied before dividing, since whole-number division would give 0 until the end: 3 of 12
    // is 3000 / 12 = 250. A total of 0 counts as done and avoids a division by zero.
    const auto permille = progress.total ? progress.read * 1000 / progress.total : 1000;
    qobject_cast<QProgressBar*>(form_.find_control(kProgressBar))->setValue(static_cast<int>(permille));
}

void SiteMigrationPage::finish(const RunEnd& end, std::uint64_t run) {
    // A run the closing window already ended and cleaned up after.
    if (!running_ || run != run_number_) return;
    if (worker_.joinable()) worker_.join();
    form_.log().set_listener({});
    show_new_log_lines();

    const auto& result = end.result;
    const site_migration::Verification* verification = end.verification ? &*end.verification : nullptr;
    // stop_ still holds the user's click here, because only the next start clears it.
    const std::string message = end_message(result, verification, end.report_error, stop_);
    std::string line = message;
    // The same message goes into the one-line progress text, so its line breaks become spaces.
    std::replace(line.begin(), line.end(), '\n', ' ');
    form_.set_text(kProgressLine, line);
    // Any other outcome leaves the bar where the last progress put it.
    if (result.outcome == RunOutcome::completed)
        qobject_cast<QProgressBar*>(form_.find_control(kProgressBar))->setValue(1000);
    std::string summary = verification ? site_migration::verification_summary(*verification) : message + "\n";
    if (!end.report.empty()) summary += "核对报告：" + end.report.string() + "\n";
    form_.set_text(kSummary, summary);
    report_ = end.report;

    set_running(false);
    // Has to follow set_running, and report_ must be set by then; open_report opens that same
    // path.
    set_enabled(kOpenReport, !report_.empty());
    // A question about the run ("still running: close?") no longer applies.
    if (pending_question_) pending_question_->reject();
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

// A cancelled dialog gives no folder, and the box keeps its text.
void SiteMigrationPage::choose_folder_into(std::string_view box) {
    if (const auto folder = form_.choose_folder(box)) form_.set_text(box, *folder);
}

void SiteMigrationPage::choose_backup() {
    const auto file = form_.choose_file(kChooseBackup, kBackupFilter);
    if (!file) return;
    std::filesystem::path backup = *file;
    const std::string name = backup.filename().string();
    // Both ends of the name must match: /data/bak/tables_struct_1.txt gives the folder /data/bak,
    // while /data/site.sql is taken as it is.
    if (name.starts_with("tables_struct_") && name.ends_with(".txt")) backup = backup.parent_path();
    form_.set_text(kBackupPath, backup.string());
    form_.set_checked(kFromBackup, true);
}

void SiteMigrationPage::choose_dede_root() { choose_folder_into(kDedeRoot); }
void SiteMigrationPage::choose_nuvok_root() { choose_folder_into(kNuvokRoot); }

void SiteMigrationPage::load_profile() {
    const auto file = form_.choose_file(kLoadProfile, kProfileFilter);
    if (!file) return;
    auto loaded = site_migration::load_site_profile(*file);
    if (auto* error = std::get_if<site_migration::ProfileError>(&loaded)) {
        // The window speaks Chinese whatever the locale.
        form_.message("配置未能载入：" + error->text(Language::chinese));
        return;
    }
    const SiteProfile& profile = std::get<SiteProfile>(loaded);
    // Checked before fill_form, so a profile for the other kind of target leaves the form
    // untouched.
    if (profile.target.kind != target_) {
        const TargetKind other = profile.target.kind;
        form_.message("这是" + target_name(other) + "的配置，请用" + program_name(other) + "载入");
        return;
    }
    fill_form(form_, profile);
    form_.set_text(kProgressLine, "已载入配置：" + places_text(profile));
    std::string message = "配置已载入：" + *file + "\n" + places_text(profile);
    if (profile.custom_models.size() > 1) {
        message += "\n配置中有" + std::to_string(profile.custom_models.size()) +
                   "个自定义模型，“自定义模型”页只放得下第一个，其余的不会迁移。";
    }
    form_.message(message);
}

// The form is read before the file dialog opens, so a form with a problem never gets as far as
// choosing a file.
void SiteMigrationPage::save_profile() {
    auto read = read_profile(form_, target_);
    if (auto* problem = std::get_if<std::string>(&read)) {
        form_.message(*problem);
        return;
    }
    const auto file = form_.choose_save_file(kSaveProfile, kProfileFilter);
    if (!file) return;
    // One answer decides both whether the passwords are in the text and which mode the file gets,
    // so the two can't disagree.
    const bool with_passwords = form_.is_checked(kSavePasswords);
    const std::string text = site_migration::render_site_profile(std::get<SiteProfile>(read), with_passwords);
    if (!write_profile(*file, text, with_passwords)) {
        form_.message("配置未能保存：" + *file);
        return;
    }
    form_.message("配置已保存：" + *file);
}

}  // namespace dede
