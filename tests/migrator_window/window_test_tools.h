#pragma once
// What the migrator windows' tests do with a window: find a control by its
// name, turn the window's UTF-8 into a QString, and run a script against it
// as the scripted mode does.

#include <QString>
#include <QWidget>
#include <sstream>
#include <string>
#include <string_view>

#include "migrator_window/migrator_window.h"
#include "window_common/script_runner.h"

namespace dede {

inline QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

template <typename Widget = QWidget>
inline Widget* control(QWidget& window, const char* name) {
    return window.findChild<Widget*>(QString::fromUtf8(name));
}

// Runs a script against the window as the scripted mode does; returns what it printed.
inline std::string run(MigratorWindow& window, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    window.form().set_script_output(&out);
    const ScriptOutcome outcome = run_script(in, window.form(), out, err);
    window.form().set_script_output(nullptr);
    if (outcome.exit_status != 0) return "error: " + err.str();
    return out.str();
}

}  // namespace dede
