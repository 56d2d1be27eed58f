/*
 * Executes a text script line by line against a window and turns a failed command into a message
 * on err with exit status 2. run_script reads and filters the lines, ScriptSession splits off the
 * command word and calls the matching handler with the rest, and the handlers look up controls by
 * name through the WidgetForm. The first error ends the script, while the effects of earlier
 * commands stay in the window.
 */
#include "window_common/script_runner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/staging_list.h"
#include "window_common/qt_text.h"
#include "window_common/script_text.h"
#include "window_common/staging_table_model.h"

namespace dede {
namespace {

// Thrown by the handlers and their helpers, and caught in run_script, which puts the script line
// number in front of the text. Exceptions of other types are not caught there.
struct ScriptError {
    std::string text;
};

// Splits off the first word; the rest starts after exactly one blank.
std::pair<std::string, std::string> split_word(const std::string& line) {
    const auto blank = line.find(' ');
    // With no blank the rest is empty, so "set box" empties the box. With two blanks, as in "set
    // box  hi", the second one belongs to the text.
    if (blank == std::string::npos) return {line, {}};
    return {line.substr(0, blank), line.substr(blank + 1)};
}

bool is_edit_box(const QWidget* widget) {
    // The three classes have no common editor base in Qt, so each needs its own cast.
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QTextEdit*>(widget);
}

std::string read_file(const std::string& path) {
    // A folder opens and reads as empty, and a pipe may never end: only a
    // file's content is loaded, rather than a box emptied without a word.
    std::error_code error;
    // The overload with an error code returns false for a missing path instead of throwing, so
    // that case also ends as a ScriptError.
    if (!std::filesystem::is_regular_file(path, error))
        throw ScriptError{"cannot read " + path + ": not a file"};
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ScriptError{"cannot read " + path};
    return std::string{std::istreambuf_iterator<char>(in), {}};
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // The data leaves the buffer only on close; a full disk tells then.
    out.close();
    // A failed open or write leaves the stream failed as well, so this one test covers open, write
    // and close.
    if (out.fail()) throw ScriptError{"cannot write " + path};
}

std::string staging_text(const StagingList& list) {
    std::string text;
    for (const auto& row : list.rows()) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i) text += '\t';
            // Escaping keeps tabs and line breaks inside a cell apart from those that separate
            // cells and rows.
            text += escape_script_text(row[i]);
        }
        text += '\n';
    }
    return text;
}

class ScriptSession {
public:
    // Both references are borrowed for the length of one run_script call.
    ScriptSession(WidgetForm& form, std::ostream& out) : form_(form), out_(out) {}

    // Runs one command; returns true for `show`.
    bool run(const std::string& line) {
        const auto [command, rest] = split_word(line);
        using Handler = void (ScriptSession::*)(const std::string&);
        static const std::pair<const char*, Handler> kCommands[] = {
            {"set", &ScriptSession::set},     {"load", &ScriptSession::load},
            {"check", &ScriptSession::check}, {"answer", &ScriptSession::answer},
            {"copy", &ScriptSession::copy},   {"click", &ScriptSession::click},
            {"start", &ScriptSession::start}, {"print", &ScriptSession::print},
            {"save", &ScriptSession::save},   {"page", &ScriptSession::page},
            {"shot", &ScriptSession::shot},
        };
        // Not in the table, because it does nothing to the window: its whole effect is the return
        // value.
        if (command == "show") return true;
        for (const auto& [name, handler] : kCommands) {
            if (command == name) {
                (this->*handler)(rest);
                return false;
            }
        }
        throw ScriptError{"unknown command \"" + command + "\""};
    }

    // Sleeps in the window's event loop until the work ends, not polling.
    void wait_for_background_work() { form_.wait_for_background_work(); }

private:
    QWidget& control(const std::string& name) {
        // Tested before the lookup so that a command without its argument gets its own message,
        // not an unknown control with an empty name.
        if (name.empty()) throw ScriptError{"control name missing"};
        QWidget* widget = form_.find_control(name);
        if (!widget) throw ScriptError{"unknown control \"" + name + "\""};
        return *widget;
    }

    QWidget& edit_box(const std::string& name) {
        QWidget& widget = control(name);
        if (!is_edit_box(&widget)) throw ScriptError{"\"" + name + "\" is not an edit box"};
        return widget;
    }

    void set(const std::string& rest) {
        const auto [name, text] = split_word(rest);
        set_widget_text(edit_box(name), unescape_script_text(text));
    }

    void load(const std::string& rest) {
        const auto [name, path] = split_word(rest);
        QWidget& widget = edit_box(name);
        // The path is unescaped too, so a backslash before n, r, t or another backslash must be
        // doubled: C:\new would become "C:", a line break and "ew". The file's content is taken as
        // it is.
        set_widget_text(widget, read_file(unescape_script_text(path)));
    }

    void check(const std::string& rest) {
        const auto [name, state] = split_word(rest);
        auto* box = qobject_cast<QAbstractButton*>(&control(name));
        // Radio buttons and checkable push buttons pass this test as well.
        if (!box || !box->isCheckable()) throw ScriptError{"\"" + name + "\" is not a check box"};
        if (state != "on" && state != "off") throw ScriptError{"check takes on or off"};
        // Qt emits toggled for a change of state but not clicked, so work connected to clicked
        // does not run here.
        box->setChecked(state == "on");
    }

    void answer(const std::string& rest) {
        // A bare "answer" queues no value at all, which is distinct from queueing a text. It has
        // to come before the click whose dialog is to use it.
        if (rest.empty()) {
            form_.queue_dialog_answer(std::nullopt);
        } else {
            form_.queue_dialog_answer(unescape_script_text(rest));
        }
    }

    void copy(const std::string& rest) {
        const auto [from, to] = split_word(rest);
        const std::string text = widget_text(edit_box(from));
        set_widget_text(edit_box(to), text);
    }

    QAbstractButton& button(const std::string& name) {
        auto* button = qobject_cast<QAbstractButton*>(&control(name));
        if (!button) throw ScriptError{"\"" + name + "\" is not a button"};
        return *button;
    }

    // A click runs its operation to its end, and waits for work it leaves
    // going (a run on a worker thread, or the end of a run it stops).
    void click(const std::string& rest) {
        // Qt ignores click() on a disabled button, so the script goes on without an error; print
        // shows whether a button is enabled.
        button(rest).click();
        wait_for_background_work();
    }

    // A click that does not wait for the work it starts.
    void start(const std::string& rest) { button(rest).click(); }

    // Picks the output form by widget type. A table view with another kind of model falls through
    // to the plain widget text at the end.
    std::string printed(const std::string& name) {
        // The name is reserved here: it is tested before any control is looked up.
        if (name == "clipboard") return std_text(QGuiApplication::clipboard()->text()) + "\n";
        QWidget& widget = control(name);
        if (auto* view = qobject_cast<QTableView*>(&widget)) {
            if (auto* model = dynamic_cast<StagingTableModel*>(view->model()))
                return staging_text(model->list());
        }
        if (auto* list = qobject_cast<QListWidget*>(&widget)) {
            std::string text;
            for (int i = 0; i < list->count(); ++i) text += std_text(list->item(i)->text()) + "\n";
            return text;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
            std::string text = widget_text(widget);
            // An enabled, ticked box with the text Log prints "Log [enabled] [on]"; a button that
            // cannot be checked has no second mark.
            text += button->isEnabled() ? " [enabled]" : " [disabled]";
            if (button->isCheckable()) text += button->isChecked() ? " [on]" : " [off]";
            return text + "\n";
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(&widget)) {
            // Pages count from 1, as in the page command, while Qt counts from 0. A tab control
            // without pages has index -1 and prints 0 with an empty caption.
            return std::to_string(tabs->currentIndex() + 1) + " " +
                   std_text(tabs->tabText(tabs->currentIndex())) + "\n";
        }
        return widget_text(widget) + "\n";
    }

    void print(const std::string& rest) {
        // Flushing shows the output before the next command runs and brings a write failure to
        // light at this command, not later.
        out_ << printed(rest) << std::flush;
        if (!out_) throw ScriptError{"cannot write to standard output"};
    }

    void save(const std::string& rest) {
        const auto [name, path] = split_word(rest);
        QWidget& widget = control(name);
        std::string content;
        // An edit box is saved as its bare text, without the line break that print adds, so the
        // file holds nothing but the content.
        if (is_edit_box(&widget)) {
            content = widget_text(widget);
        } else {
            content = printed(name);
        }
        write_file(unescape_script_text(path), content);
    }

    void page(const std::string& rest) {
        const auto [name, number] = split_word(rest);
        auto* tabs = qobject_cast<QTabWidget*>(&control(name));
        if (!tabs) throw ScriptError{"\"" + name + "\" is not a tab control"};
        int index = 0;
        try {
            // std::stoi throws both for text that starts with no number and for one too large for
            // an int; either way the message is the same.
            index = std::stoi(number);
        } catch (...) {
            throw ScriptError{"page number missing"};
        }
        if (index < 1 || index > tabs->count())
            throw ScriptError{"no page " + number + " in \"" + name + "\""};
        tabs->setCurrentIndex(index - 1);
    }

    void shot(const std::string& rest) {
        if (rest.empty()) throw ScriptError{"shot needs a file name"};
        QWidget& window = form_.root();
        // Lets pending layout and paint events finish, so the picture shows what the earlier
        // commands changed.
        QCoreApplication::processEvents();
        if (!window.grab().save(qt_text(unescape_script_text(rest)), "PNG"))
            throw ScriptError{"cannot write " + rest};
    }

    WidgetForm& form_;
    std::ostream& out_;
};

}  // namespace

ScriptOutcome run_script(std::istream& script, WidgetForm& form, std::ostream& out, std::ostream& err) {
    ScriptSession session(form, out);
    std::string line;
    int number = 0;
    bool show = false;
    while (std::getline(script, line)) {
        // Counts blank and comment lines too, so the number in a message matches the line in the
        // script file.
        ++number;
        // getline leaves the carriage return of a CRLF script on the line, where it would become
        // part of a name or text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        // Tested after the skip above, so blank lines and comments may still follow show.
        if (show) {
            err << "script line " << number << ": show must be the last command\n";
            return {2, false};
        }
        try {
            show = session.run(line);
        } catch (const ScriptError& error) {
            err << "script line " << number << ": " << error.text << "\n";
            return {2, false};
        }
    }
    // Work a `start` left going ends before the program does.
    if (!show) session.wait_for_background_work();
    // After show, work still running is not waited for; the caller gets the window with that work
    // going on.
    return {0, show};
}

}  // namespace dede
