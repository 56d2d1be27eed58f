#pragma once
// Form over a Qt widget tree: controls are found by objectName. In scripted
// mode message boxes, dialogs and the file manager are replaced by lines on
// standard output and answers queued by the script.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QWidget>
#include <deque>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "common/form.h"

namespace dede {

class WidgetForm : public Form {
public:
    WidgetForm(QWidget& root, ExecutionLog& log);

    // The window owns its lists; the form only names them.
    void add_staging_list(std::string name, StagingList& list);

    // `out` receives "message: ..." and "open: ..." lines; nullptr means
    // interactive (real message boxes and dialogs).
    void set_script_output(std::ostream* out) { script_out_ = out; }
    bool scripted() const { return script_out_ != nullptr; }
    void queue_dialog_answer(std::optional<std::string> answer) { answers_.push_back(std::move(answer)); }

    // A file name to write to: the save dialog, or the script's next answer.
    [[nodiscard]] std::optional<std::string> choose_save_file(std::string_view title,
                                                              std::string_view filter);
    // A file to read, the dialog showing the files `filter` names ("TOML (*.toml)").
    [[nodiscard]] std::optional<std::string> choose_file(std::string_view title, std::string_view filter);
    // A question answered Yes or No (the default). A script prints
    // "question: TEXT"; its queued `answer` says Yes when it has a text and No
    // when bare, and without one queued the script goes on as Yes.
    bool ask(std::string_view question);

    // Work that goes on after a click returned (a run on a worker thread).
    // The scripted mode's `click` waits until none is left.
    void begin_background_work() { ++background_work_; }
    void end_background_work();
    bool background_work() const { return background_work_ > 0; }
    // Handles the window's events, sleeping between them, until no background
    // work is left.
    void wait_for_background_work();

    QWidget* find_control(std::string_view name) const;
    QWidget& root() const { return root_; }

    std::string text(std::string_view control) const override;
    void set_text(std::string_view control, std::string_view text) override;
    bool is_checked(std::string_view control) const override;
    void set_checked(std::string_view control, bool checked);
    void set_button(std::string_view control, std::string_view caption, bool enabled) override;
    std::vector<std::string> list_items(std::string_view control) const override;
    void set_list_items(std::string_view control, const std::vector<std::string>& items) override;
    void message(std::string_view text) override;
    void process_events() override;
    void run_aside(const std::function<void()>& work) override;
    std::size_t rows_aside() const override { return 512; }
    void show_log() override;
    StagingList& staging_list(std::string_view control) override;
    ExecutionLog& log() override { return log_; }
    [[nodiscard]] std::optional<std::string> choose_file(std::string_view title) override;
    [[nodiscard]] std::optional<std::string> choose_folder(std::string_view title) override;
    void set_clipboard(std::string_view text) override;
    void open_folder(std::string_view path) override;

    StagingList* find_staging_list(std::string_view name) const;

private:
    std::optional<std::string> next_answer();

    QWidget& root_;
    ExecutionLog& log_;
    std::map<std::string, StagingList*, std::less<>> lists_;
    std::ostream* script_out_ = nullptr;
    std::deque<std::optional<std::string>> answers_;
    int background_work_ = 0;
    // The loop of wait_for_background_work(), while it waits.
    QEventLoop* idle_wait_ = nullptr;
    // Puts the next slice of `fill_text_` into the log box, and asks for the
    // one after it on a later turn of the window's events.
    void fill_log_slice();

    // What the log box shows (once its fill ends): `shown_count_` lines of
    // the log up to number `shown_through_`, as the box's document stood then.
    std::uint64_t shown_through_ = 0;
    std::size_t shown_count_ = 0;
    int shown_revision_ = -1;
    int shown_characters_ = -1;
    // The text going into the log box in slices, how much of it is in, and
    // where the next slice goes.
    QString fill_text_;
    qsizetype fill_done_ = 0;
    int fill_at_ = 0;
    bool filling_ = false;
    // When pending events were last handled (long operations yield per row).
    QElapsedTimer since_events_;
};

// The box's text then reads with CR LF line breaks, as a Windows edit box holds
// them (QPlainTextEdit keeps only "\n"); texts set into it may use either.
void use_crlf_line_breaks(QWidget& text_box);

// Text of an edit-like or caption-bearing widget, as UTF-8.
std::string widget_text(const QWidget& widget);
// Sets an edit box's (or a caption's) text; false when the widget holds no text.
bool set_widget_text(QWidget& widget, std::string_view text);

}  // namespace dede
