#pragma once
// The window of dede_tpl_convert: code conversion, snippets, batch conversion
// of a folder and the usage notes, on three pages.

#include <string>

#include "common/execution_log.h"
#include "window_common/widget_form.h"
#include "window_common/window_program.h"

namespace dede {

class ConvertWindow : public FormWindow {
public:
    // Batch results go below `program_dir` (see results_directory); the
    // program passes its own directory, tests a temporary one.
    explicit ConvertWindow(std::string program_dir);

    WidgetForm& form() override { return form_; }

private:
    // The converter writes no log lines; the form still needs a log to reach.
    ExecutionLog log_;
    WidgetForm form_;
    std::string program_dir_;
};

}  // namespace dede
