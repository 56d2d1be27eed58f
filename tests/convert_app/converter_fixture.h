#pragma once
// A converter window for tests: results go to a temporary program directory,
// and the form runs as in scripted mode (dialogs take queued answers, message
// boxes and opened folders become lines of `output`).

#include <QAbstractButton>
#include <QTemporaryDir>
#include <sstream>
#include <stdexcept>
#include <string>

#include "convert_app/convert_window.h"

namespace dede::testing {

struct ConverterFixture {
    ConverterFixture() : window(program_dir.path().toStdString()) {
        window.form().set_script_output(&output);
    }

    WidgetForm& form() { return window.form(); }
    // A missing button is a fault of the window under test, not of the test.
    void click(std::string_view name) {
        auto* button = qobject_cast<QAbstractButton*>(form().find_control(name));
        if (!button) throw std::logic_error("no button " + std::string(name));
        button->click();
    }
    std::string take_output() {
        std::string text = output.str();
        output.str({});
        return text;
    }

    QTemporaryDir program_dir;
    std::ostringstream output;
    ConvertWindow window;
};

}  // namespace dede::testing
