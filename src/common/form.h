#pragma once
// The seam between operations and a window. An operation is a free function
// of a Form&: it reads controls by name when it starts, reports through
// message boxes and the execution log, and never touches a widget directly.
// The Qt windows implement Form over their widgets; tests implement it in
// memory.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dede {

class ExecutionLog;
class StagingList;

class Form {
public:
    virtual ~Form() = default;

    // Text of an edit box (or a button's caption).
    virtual std::string text(std::string_view control) const = 0;
    virtual void set_text(std::string_view control, std::string_view text) = 0;
    virtual bool is_checked(std::string_view control) const = 0;

    virtual void set_button(std::string_view control, std::string_view caption, bool enabled) = 0;

    // A list box's items, first to last.
    virtual std::vector<std::string> list_items(std::string_view control) const = 0;
    virtual void set_list_items(std::string_view control, const std::vector<std::string>& items) = 0;

    // A message box captioned "信息：" with an OK button only.
    virtual void message(std::string_view text) = 0;

    // Lets the window repaint and handle clicks during a long operation.
    virtual void process_events() = 0;

    virtual StagingList& staging_list(std::string_view control) = 0;
    virtual ExecutionLog& log() = 0;

    // Dialogs: nothing when the user cancels.
    [[nodiscard]] virtual std::optional<std::string> choose_file(std::string_view title) = 0;
    [[nodiscard]] virtual std::optional<std::string> choose_folder(std::string_view title) = 0;

    virtual void set_clipboard(std::string_view text) = 0;
    virtual void open_folder(std::string_view path) = 0;

    // Runs `work` away from the window's thread while the window goes on
    // handling events, and returns when it is done. `work` must touch neither
    // the form nor anything the window's events may change.
    virtual void run_aside(const std::function<void()>& work) { work(); }
    // How many rows an operation may hand to run_aside at once. Work run in
    // place takes them one at a time, so the events still come between rows.
    virtual std::size_t rows_aside() const { return 1; }

    // Convenience: log_prepend of the program's log.
    void log_prepend(std::string_view line);
    // Copies the kept log into the log box "执行记录".
    virtual void show_log();
};

}  // namespace dede
