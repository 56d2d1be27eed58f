#pragma once
// The window of both migrators: the tab control of ten pages above the
// content staging list (nine for the buttons, the tenth for the whole-site
// run), the four staging lists, and the buttons bound to the operations of
// the variant.

#include "common/execution_log.h"
#include "common/staging_list.h"
#include "migrator_window/migrator_variant.h"
#include "migrator_window/site_page.h"
#include "window_common/widget_form.h"
#include "window_common/window_log_file.h"
#include "window_common/window_program.h"

namespace dede {

class MigratorWindow : public FormWindow {
public:
    explicit MigratorWindow(const MigratorVariant& variant, ExecutionLog& log = program_log());
    ~MigratorWindow() override;

    WidgetForm& form() override { return form_; }
    SiteMigrationPage& site_page() { return *site_page_; }

protected:
    // Closing during a whole-site run asks whether to stop it first.
    void closeEvent(QCloseEvent* event) override;

private:
    void build_pages(const MigratorVariant& variant);
    // The tab control and the content list grow with the window.
    void share_growth();
    void bind_buttons(const MigratorVariant& variant);
    StagingList& list_named(std::string_view name);

    // First in, last out: it holds every line of the log the window keeps only the newest of.
    WindowLogFile log_file_;
    StagingList content_list_;
    StagingList category_list_;
    StagingList link_list_;
    StagingList tag_list_;
    WidgetForm form_;
    std::unique_ptr<SiteMigrationPage> site_page_;
};

// The program: the window on screen, or the scripted mode (`--script FILE`).
int run_migrator(int argc, char** argv, const MigratorVariant& variant);

}  // namespace dede
