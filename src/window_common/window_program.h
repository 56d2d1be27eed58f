#pragma once
// Start-up shared by the three programs: the window on screen, or the
// scripted mode (`--script FILE`, "-" for standard input) with the window
// off screen.

#include <QWidget>
#include <functional>
#include <memory>

#include "window_common/widget_form.h"

namespace dede {

// A program's main window: a widget that operations reach through its form.
class FormWindow : public QWidget {
public:
    using QWidget::QWidget;
    virtual WidgetForm& form() = 0;
};

using WindowFactory = std::function<std::unique_ptr<FormWindow>()>;

// Qt's own texts (the standard buttons Yes, No, Cancel, the file and message
// dialogs) in Chinese, as the windows speak whatever the locale; left in
// English when Qt's translations are not installed. False then.
bool install_qt_translations();

// No arguments: the window; `--script FILE`: the scripted mode. Anything else
// prints `usage` on standard error and returns 2.
int run_window_program(int argc, char** argv, const char* usage, const WindowFactory& make_window);

}  // namespace dede
