#include "migrator_window/site_page.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

#include "migrator_window/profile_form.h"
#include "migrator_window/run_texts.h"
#include "migrator_window/shared_pages.h"
#include "migrator_window/site_page_controls.h"
#include "site_profile/profile_places.h"
#include "site_verify/verification.h"
#include "window_common/screen_fit.h"
#include "window_common/widget_form.h"

namespace dede {
namespace {

using namespace site_page;
using site_profile::SiteProfile;
using site_profile::TargetKind;

// The note and the [urls] templates under it: one column that keeps to the
// page's right edge, so that it never lies over the rows on its left, nor
// the summary box under them.
QWidget* right_column(QWidget& note, const std::vector<QWidget*>& under) {
    QWidget* page = note.parentWidget();
    QRect area = note.geometry();
    for (const QWidget* widget : under) area |= widget->geometry();
    auto* column = new QWidget(page);
    column->setGeometry(area);
    column->setFixedSize(area.size());
    std::vector<QWidget*> moved = under;
    moved.push_back(&note);
    for (QWidget* widget : moved) {
        const QPoint at = widget->pos() - area.topLeft();
        widget->setParent(column);
        widget->move(at);
        widget->show();  // a new parent hides it
    }
    return column;
}

// The page's log and summary boxes take what the page grows by, side by
// side in the shares of their widths, and the right column moves along at
// the right edge; the rows above them keep their places. Row and column
// sizes come from the boxes' places, so a row added above moves the boxes
// down with it. Below the size of its controls the page scrolls.
void grow_boxes_with_page(QWidget& run_log, QWidget& summary, QWidget& side, QWidget& log_file) {
    QWidget* page = run_log.parentWidget();
    hold_children(page, kPageMargin);
    const QRect log = run_log.geometry(), sum = summary.geometry(), column = side.geometry();
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(log.left(), column.top(), kPageMargin, column.top());
    grid->setHorizontalSpacing(sum.left() - log.right() - 1);
    grid->setVerticalSpacing(0);
    // Sizes come from the grid alone, not from the widgets' own wishes.
    for (QWidget* box : {&run_log, &summary}) box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    grid->setRowMinimumHeight(0, log.top() - column.top());
    grid->addWidget(&run_log, 1, 0);
    grid->addWidget(&summary, 1, 1);
    // The line that names the log file stays under the boxes.
    log_file.setFixedHeight(log_file.height());
    grid->addWidget(&log_file, 2, 0, 1, 2);
    grid->addWidget(&side, 0, 2, 3, 1, Qt::AlignTop);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, log.width());
    grid->setColumnStretch(1, sum.width());
}

}  // namespace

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
    bind(kUndo, &SiteMigrationPage::undo);
    bind(kCheckSite, &SiteMigrationPage::check_new_site);
    bind(kChooseDedeRoot, &SiteMigrationPage::choose_dede_root);
    bind(kChooseNuvokRoot, &SiteMigrationPage::choose_nuvok_root);
    bind(kChooseBackup, &SiteMigrationPage::choose_backup);

    // The two sources are one choice, whatever else the page holds.
    auto* sources = new QButtonGroup(this);
    for (std::string_view source : {kFromDatabase, kFromBackup})
        sources->addButton(qobject_cast<QAbstractButton*>(form_.find_control(source)));
    form_.set_checked(kFromDatabase, true);

    for (const PartBox& box : part_boxes()) form_.set_checked(box.name, true);
    fill_urls(form_, std::nullopt);
    auto* note = qobject_cast<QLabel*>(form_.find_control(kNote));
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    std::vector<QWidget*> templates;
    for (std::string_view box : {kContentUrl, kCategoryUrl, kListPageUrl}) {
        templates.push_back(form_.find_control(box));
        templates.push_back(form_.find_control(std::string(box) + "标签"));
    }
    // The run's own choice of author and source sits in the same column, under the templates.
    templates.push_back(form_.find_control(kFixedAuthorSource));
    grow_boxes_with_page(*form_.find_control(kRunLog), *form_.find_control(kSummary),
                         *right_column(*note, templates), *form_.find_control(kLogFile));
    auto* bar = qobject_cast<QProgressBar*>(form_.find_control(kProgressBar));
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

void SiteMigrationPage::set_running(bool running) {
    running_ = running;
    for (const std::string& button : manual_buttons_) set_enabled(button, !running);
    set_enabled(kStart, !running);
    set_enabled(kLoadProfile, !running);
    set_enabled(kUndo, !running);
    set_enabled(kCheckSite, !running);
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
    settings.update = form_.is_checked(kUpdate);
    if (settings.fresh && !confirm_fresh_start(settings.profile.target)) return;
    fresh_run_ = settings.fresh;
    run_report_folder_ = report_folder(settings.profile);
    start_worker([this, settings = std::move(settings)](std::uint64_t run) mutable {
        run_on_worker(std::move(settings), run);
    });
}

void SiteMigrationPage::check_new_site() {
    if (running_) return;
    site_check::CheckSettings settings;
    settings.site = form_.text(kCheckAddress);
    if (settings.site.empty()) {
        form_.message("请在“检查网址”框中填写新网站的地址（http://主机:端口 或 https://域名）");
        return;
    }
    auto read = read_profile(form_, target_);
    if (auto* problem = std::get_if<std::string>(&read)) {
        form_.message(*problem);
        return;
    }
    // With the redirects the page makes, their rules are checked too.
    settings.redirects = form_.is_checked(kMakeRedirects);
    run_report_folder_ = report_folder(std::get<SiteProfile>(read));
    start_worker(
        [this, profile = std::move(std::get<SiteProfile>(read)), settings](std::uint64_t run) mutable {
            check_on_worker(std::move(profile), std::move(settings), run);
        });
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
    const auto counts = site_migration::map_counts(settings.profile, error);
    if (!counts) {
        form_.message("无法读取NUVOKCMS数据库：" + error);
        return;
    }
    if (counts->empty()) {
        form_.message("迁移记录表中没有内容，没有可撤销的迁移。");
        return;
    }
    if (!form_.ask(site_migration::rollback_question(*counts))) return;
    start_worker(
        [this, settings = std::move(settings)](std::uint64_t run) { undo_on_worker(settings, run); });
}

bool SiteMigrationPage::confirm_fresh_start(const site_profile::TargetProfile& target) {
    std::string error;
    const auto rows = site_migration::rows_a_fresh_start_removes(target, error);
    // A target that cannot be read is left to the run, which tells why.
    if (!rows || (rows->categories == 0 && rows->items == 0)) return true;
    return form_.ask("“" + std::string(kFresh) + "”将清空" + target_name(target_) + "的分类表和内容表：" +
                     site_profile::target_place(target) + "\n将删除" + std::to_string(rows->categories) +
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

std::filesystem::path SiteMigrationPage::report_folder(const SiteProfile& profile) const {
    if (!profile_folder_.empty()) return profile_folder_;
    // Beside the SQLite file, as the command line puts it; a MySQL target has
    // no folder of its own.
    if (profile.target.kind == TargetKind::sqlite || log_folder_.empty())
        return site_verify::default_report_folder(profile);
    return log_folder_;
}

void SiteMigrationPage::show_log_file(const std::filesystem::path& file, const std::string& error) {
    if (error.empty()) log_folder_ = file.parent_path();
    form_.set_text(kLogFile, error.empty() ? "完整执行记录：" + file.string()
                                           : "执行记录无法写入文件（" + error + "），全部留在窗口中");
}

void SiteMigrationPage::open_report() {
    if (!report_.empty()) form_.open_folder(report_.string());
}

}  // namespace dede
