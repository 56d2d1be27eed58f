#pragma once
// Runs a script of window commands (set, load, check, answer, copy, click,
// start, print, save, page, shot, show) against a window through its WidgetForm.

#include <istream>
#include <ostream>

#include "window_common/widget_form.h"

namespace dede {

struct ScriptOutcome {
    int exit_status = 0;
    // The script ended with `show`: hand the window to the user.
    bool show = false;
};

[[nodiscard]] ScriptOutcome run_script(std::istream& script, WidgetForm& form, std::ostream& out,
                                       std::ostream& err);

}  // namespace dede
