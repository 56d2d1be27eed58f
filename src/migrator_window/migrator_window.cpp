#include "migrator_window/migrator_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <iostream>
#include <stdexcept>
#include <string>

#include "common/language.h"
#include "common/program_info.h"
#include "migrator_window/migrator_help.h"
#include "migrator_window/shared_pages.h"
#include "migrator_window/site_page_controls.h"
#include "source/staging_layouts.h"
#include "window_common/screen_fit.h"

namespace dede {

MigratorWindow::MigratorWindow(const MigratorVariant& variant, ExecutionLog& log)
    : log_file_(log, variant.program),
      content_list_(content_list_columns()),
      category_list_(category_list_columns()),
      link_list_(link_list_columns()),
      tag_list_(tag_list_columns()),
      form_(*this, log) {
    form_.add_staging_list(std::string(kContentList), content_list_);
    form_.add_staging_list(std::string(kCategoryList), category_list_);
    form_.add_staging_list(std::string(kLinkList), link_list_);
    form_.add_staging_list(std::string(kTagList), tag_list_);

    setWindowTitle(qt_text(variant.title));
    setGeometry(kWindowPlace.x, kWindowPlace.y, kWindowPlace.width, kWindowPlace.height);
    build_pages(variant);
    add_staging_view(this, kContentList, content_list_, kContentListPlace);
    share_growth();
    // Taller than the places above, so that the boxes that grow show more
    // than two lines; never larger than the screen, where the pages scroll.
    resize(size_on_screen(*this, {kWindowPlace.width, kOpeningHeight}));
    bind_buttons(variant);

    std::vector<std::string> manual_buttons;
    for (const auto& operations : variant.operations)
        for (const ButtonOperation& operation : operations) manual_buttons.emplace_back(operation.button);
    site_page_ = std::make_unique<SiteMigrationPage>(form_, variant.site_target, std::move(manual_buttons));
    site_page_->show_log_file(log_file_.path(), log_file_.error());

    findChild<QCheckBox*>(QStringLiteral("选择框2"))->setChecked(true);
    findChild<QCheckBox*>(QStringLiteral("选择框4"))->setChecked(true);
}

MigratorWindow::~MigratorWindow() {
    // A run still going ends first, while the controls it reports to exist.
    site_page_.reset();
    // The views read the staging lists until they are gone (a closing window
    // still asks for headers), and the lists are members: the views go first.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

// The stretch factors are the original heights. With heights of 400 and 200, for instance, 300
// more pixels would go 200 to the tabs and 100 to the list.
void MigratorWindow::share_growth() {
    // At the window's own size the layout gives each its place; a larger
    // window grows both in the shares of their heights.
    const Place tabs = kTabControlPlace, list = kContentListPlace;
    auto* layout = new QVBoxLayout(this);
    // The margins are the gaps the fixed places leave at the window's edges, and the spacing is
    // the gap between the two controls, so at the original size nothing moves.
    layout->setContentsMargins(tabs.x, tabs.y, kWindowPlace.width - tabs.x - tabs.width,
                               kWindowPlace.height - list.y - list.height);
    layout->setSpacing(list.y - tabs.y - tabs.height);
    for (auto [name, share] : {std::pair{kTabControl, tabs.height}, {kContentList, list.height}}) {
        auto* widget = findChild<QWidget*>(qt_text(name), Qt::FindDirectChildrenOnly);
        // Ignored takes the size hints out of the reckoning; otherwise a page full of controls
        // could claim more than its share.
        widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        layout->addWidget(widget, share);
    }
}

StagingList& MigratorWindow::list_named(std::string_view name) {
    if (StagingList* list = form_.find_staging_list(name)) return *list;
    throw std::logic_error("no staging list named " + std::string(name));
}

void MigratorWindow::build_pages(const MigratorVariant& variant) {
    QTabWidget* tabs = add_tabs(this, kTabControl, kTabControlPlace);
    const StagingListLookup lists = [this](std::string_view name) -> StagingList& {
        return list_named(name);
    };
    int number = 0;
    for (const SharedPage& shared : shared_pages()) {
        ++number;
        const std::string_view caption = number == 2 ? variant.import_page_caption : shared.caption;
        QWidget* page = add_scrolled_content(add_page(tabs, caption));
        build_controls(page, shared.controls, lists);
        for (const PageControls& extra : variant.controls)
            if (extra.page == number) build_controls(page, extra.controls, lists);
        hold_children(page, kPageMargin);
    }
    // The page 整站迁移 holds its children itself, once its column and grid are made.
    build_controls(add_scrolled_content(add_page(tabs, site_page::kCaption)), site_page::controls(), lists);
}

void MigratorWindow::closeEvent(QCloseEvent* event) {
    if (site_page_->running()) {
        QMessageBox question(
            QMessageBox::Question, QStringLiteral("信息："),
            QStringLiteral(
                "整站迁移还在进行。停止迁移并关闭窗口吗？已写入的数据会保留，再次开始迁移即可继续。"),
            QMessageBox::Yes | QMessageBox::No, this);
        question.setDefaultButton(QMessageBox::No);
        // A run that ends meanwhile takes the question away; the window stays.
        site_page_->dismiss_at_run_end(&question);
        // exec runs its own event loop, so the run can end while the question is open. Being
        // dismissed then counts as not Yes, and the close is ignored.
        if (question.exec() != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        // Waits until the run has stopped, so that accepting the close never leaves it working
        // behind a closed window.
        site_page_->stop_and_wait();
    }
    event->accept();
}

void MigratorWindow::bind_buttons(const MigratorVariant& variant) {
    for (const auto& operations : variant.operations) {
        for (const ButtonOperation& operation : operations) {
            auto* button = findChild<QPushButton*>(qt_text(operation.button));
            // Every operation names a button of this window; a miss is a wiring fault.
            if (!button) throw std::logic_error("no button named " + std::string(operation.button));
            // The operation is copied into the handler, which therefore needs nothing of the
            // variant after binding; the form is reached through this.
            connect(button, &QPushButton::clicked, this, [this, run = operation.run] { run(form_); });
        }
    }
    connect(findChild<QPushButton*>(QStringLiteral("按钮22")), &QPushButton::clicked, this,
            [this] { form_.show_log(); });
}

int run_migrator(int argc, char** argv, const MigratorVariant& variant) {
    const MigratorHelp help = migrator_help(variant.program, variant.site_target, message_language());
    if (const auto status = answer_help_or_version(argc, argv, variant.program, help.help, std::cout))
        return *status;
    // The usage text and the variant are only borrowed: help is a local that outlives this call,
    // and the lambda holds a reference to the caller's variant.
    return run_window_program(argc, argv, help.usage.c_str(),
                              [&variant] { return std::make_unique<MigratorWindow>(variant); });
}

}  // namespace dede
