/*
 * Serves requests made by control name on a live widget tree: find_control looks the name up, and
 * a control that is absent or of the wrong kind gives an empty or false result or is passed over,
 * while an unknown staging list throws. With script_out_ set, messages, questions and choosers
 * open no dialog; they write lines or take entries from answers_ in order. Long work keeps the
 * window alive through process_events, run_aside and wait_for_background_work. show_log and
 * fill_log_slice share the fill_ and shown_ fields to bring the log box up to date piece by piece.
 */
#include "window_common/widget_form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <stdexcept>
#include <thread>

#include "common/execution_log.h"
#include "common/staging_list.h"
#include "window_common/qt_text.h"
#include "window_common/script_text.h"

namespace dede {
namespace {

// The mark lives on the widget as a dynamic property, so widget_text can honour it without a form
// at hand.
constexpr char kCrLfProperty[] = "dedeCrLfLineBreaks";

QString plain_text(const QWidget& box, QString text) {
    // A widget never marked has no such property and reads as false. Each "\n" grows by one
    // character, so "a\nb" comes back as four characters.
    if (box.property(kCrLfProperty).toBool()) text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

}  // namespace

WidgetForm::WidgetForm(QWidget& root, ExecutionLog& log) : root_(root), log_(log) {}

// Only the address is kept, so the list must outlive its use through this form. A second list
// under the same name replaces the first.
void WidgetForm::add_staging_list(std::string name, StagingList& list) { lists_[std::move(name)] = &list; }

QWidget* WidgetForm::find_control(std::string_view name) const {
    const QString qname = qt_text(name);
    // findChild looks only below root_, so the root's own name needs its own check. A name found
    // nowhere gives null, which callers must expect.
    if (root_.objectName() == qname) return &root_;
    return root_.findChild<QWidget*>(qname);
}

void use_crlf_line_breaks(QWidget& text_box) { text_box.setProperty(kCrLfProperty, true); }

std::string widget_text(const QWidget& widget) {
    if (auto* edit = qobject_cast<const QLineEdit*>(&widget)) return std_text(edit->text());
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(&widget))
        return std_text(plain_text(widget, edit->toPlainText()));
    if (auto* edit = qobject_cast<const QTextEdit*>(&widget))
        return std_text(plain_text(widget, edit->toPlainText()));
    if (auto* button = qobject_cast<const QAbstractButton*>(&widget)) return std_text(button->text());
    if (auto* label = qobject_cast<const QLabel*>(&widget)) return std_text(label->text());
    if (auto* bar = qobject_cast<const QProgressBar*>(&widget)) return std_text(bar->text());
    // A widget of another kind reads the same as an empty box.
    return {};
}

bool set_widget_text(QWidget& widget, std::string_view text) {
    if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
        edit->setText(qt_text(text));
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(&widget)) {
        edit->setPlainText(qt_text(text));
    } else if (auto* edit = qobject_cast<QTextEdit*>(&widget)) {
        edit->setPlainText(qt_text(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        button->setText(qt_text(text));
    } else if (auto* label = qobject_cast<QLabel*>(&widget)) {
        label->setText(qt_text(text));
    } else {
        // A progress bar ends here too: widget_text can read its text, but nothing above sets it.
        return false;
    }
    return true;
}

std::string WidgetForm::text(std::string_view control) const {
    const QWidget* widget = find_control(control);
    return widget ? widget_text(*widget) : std::string{};
}

void WidgetForm::set_text(std::string_view control, std::string_view text) {
    if (QWidget* widget = find_control(control)) set_widget_text(*widget, text);
}

bool WidgetForm::is_checked(std::string_view control) const {
    // qobject_cast passes null through, so a missing control and one that is no button both read
    // as unchecked.
    auto* button = qobject_cast<QAbstractButton*>(find_control(control));
    return button && button->isChecked();
}

void WidgetForm::set_checked(std::string_view control, bool checked) {
    if (auto* button = qobject_cast<QAbstractButton*>(find_control(control))) button->setChecked(checked);
}

void WidgetForm::set_button(std::string_view control, std::string_view caption, bool enabled) {
    if (auto* button = qobject_cast<QAbstractButton*>(find_control(control))) {
        button->setText(qt_text(caption));
        button->setEnabled(enabled);
    }
}

std::vector<std::string> WidgetForm::list_items(std::string_view control) const {
    std::vector<std::string> items;
    if (auto* list = qobject_cast<QListWidget*>(find_control(control))) {
        for (int i = 0; i < list->count(); ++i) items.push_back(std_text(list->item(i)->text()));
    }
    return items;
}

void WidgetForm::set_list_items(std::string_view control, const std::vector<std::string>& items) {
    if (auto* list = qobject_cast<QListWidget*>(find_control(control))) {
        list->clear();
        for (const auto& item : items) list->addItem(qt_text(item));
    }
}

void WidgetForm::message(std::string_view text) {
    if (script_out_) {
        *script_out_ << "message: " << escape_script_text(text) << '\n' << std::flush;
        return;
    }
    QMessageBox::information(&root_, QStringLiteral("信息："), qt_text(text), QMessageBox::Ok);
}

bool WidgetForm::ask(std::string_view question) {
    // The queue is tested first because next_answer cannot tell an empty queue from a queued No.
    // An empty string queued as the answer still counts as Yes.
    if (script_out_) {
        *script_out_ << "question: " << escape_script_text(question) << '\n' << std::flush;
        // A script written before the question has no answer for it: it goes on as Yes.
        return answers_.empty() || next_answer().has_value();
    }
    return QMessageBox::question(&root_, QStringLiteral("信息："), qt_text(question),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void WidgetForm::process_events() {
    // Operations yield after every row; a repaint per row of a shown window
    // costs far more than the row itself, so pending events are handled at
    // most every few milliseconds: the window still repaints and takes
    // clicks many times a second.
    constexpr qint64 kEventIntervalMs = 15;
    // The timer is invalid until first started, so the first call handles events at once. After
    // that, a call 10 ms after the last handling returns here and one at 15 ms goes on.
    if (since_events_.isValid() && since_events_.elapsed() < kEventIntervalMs) return;
    QCoreApplication::processEvents();
    // Restarted after the handling, so the interval runs from its end however long the handlers
    // took.
    since_events_.start();
}

void WidgetForm::end_background_work() {
    // Only the end that brings the count to zero wakes the waiter. The count is a plain int
    // without a lock, so begin and end belong on the window's thread.
    if (--background_work_ == 0 && idle_wait_) idle_wait_->quit();
}

void WidgetForm::wait_for_background_work() {
    // With no work left nobody would call quit, and the loop below would never end.
    if (!background_work()) return;
    QEventLoop loop;
    idle_wait_ = &loop;
    loop.exec();
    // The loop is a local variable, so a later end_background_work must not find its address here.
    idle_wait_ = nullptr;
}

// Holds the caller until the work is done while the nested loop still paints and takes clicks, so
// other handlers can run in the meantime. The work runs off the window's thread and must not touch
// widgets.
void WidgetForm::run_aside(const std::function<void()>& work) {
    QEventLoop loop;
    std::thread worker([&] {
        work();
        // A queued quit waits as an event for the thread that owns the loop, so work that finishes
        // before exec starts still ends it.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The thread must be over before the loop and the references it captured go out of scope.
    worker.join();
}

void WidgetForm::show_log() {
    auto* box = qobject_cast<QPlainTextEdit*>(find_control("执行记录"));
    if (!box) return Form::show_log();
    QTextDocument& document = *box->document();
    // Lines since the last refresh go in front of what the box shows, unless
    // the log dropped some of those or something else changed the box: then
    // the box takes the kept log whole. A refresh during a fill starts over.
    const bool untouched =
        !filling_ && shown_revision_ == document.revision() && shown_characters_ == document.characterCount();
    const ExecutionLog::CatchUp update =
        log_.catch_up(untouched ? shown_through_ : 0, untouched ? shown_count_ : 0);
    shown_through_ = update.through;
    shown_count_ = update.count;
    // Nothing new for a box that is as it was left, so the fill state stays as it is.
    if (untouched && !update.whole && update.text.empty()) return;
    if (update.whole || !untouched) box->clear();
    fill_text_ = qt_text(update.text);
    fill_done_ = 0;
    // Position 0 puts the new text above what the box already shows.
    fill_at_ = 0;
    if (!filling_) {
        filling_ = true;
        begin_background_work();
    }
    fill_log_slice();
}

void WidgetForm::fill_log_slice() {
    // Each slice is whole lines, small enough that the window never waits
    // long on it; the newest lines go in first.
    constexpr qsizetype kSliceCharacters = 16384;
    // The box is looked up again for each slice; if it is gone, the rest of the text is dropped
    // and the fill ends.
    auto* box = qobject_cast<QPlainTextEdit*>(find_control("执行记录"));
    if (box && fill_done_ < fill_text_.size()) {
        qsizetype end = fill_done_ + kSliceCharacters;
        if (end < fill_text_.size()) {
            // Stretches the slice to the end of its line. With 20,000 characters and a line break
            // at 16,390, the first slice ends at 16,391 and the second takes the remaining 3,609.
            const qsizetype line_end = fill_text_.indexOf(QLatin1Char('\n'), end);
            end = line_end < 0 ? fill_text_.size() : line_end + 1;
        } else {
            end = fill_text_.size();
        }
        QTextCursor cursor(box->document());
        cursor.setPosition(fill_at_);
        cursor.insertText(fill_text_.mid(fill_done_, end - fill_done_));
        // insertText leaves the cursor behind the new text, so the next slice goes below this one
        // and the order is kept.
        fill_at_ = cursor.position();
        fill_done_ = end;
        // Noted after the form's own insertion, so show_log can take any later difference as a
        // change made by something else.
        shown_revision_ = box->document()->revision();
        shown_characters_ = box->document()->characterCount();
    }
    if (box && fill_done_ < fill_text_.size()) {
        // A zero timer fires on a later turn of the event loop, which lets repaints and clicks in
        // between slices. With root_ as its context, the call is dropped once that widget is
        // destroyed.
        QTimer::singleShot(0, &root_, [this] { fill_log_slice(); });
        return;
    }
    fill_text_.clear();
    filling_ = false;
    end_background_work();
}

StagingList* WidgetForm::find_staging_list(std::string_view name) const {
    auto it = lists_.find(name);
    return it == lists_.end() ? nullptr : it->second;
}

StagingList& WidgetForm::staging_list(std::string_view control) {
    if (StagingList* list = find_staging_list(control)) return *list;
    // Operations only name the window's own lists; reaching this is a wiring fault.
    throw std::logic_error("no staging list named " + std::string(control));
}

std::optional<std::string> WidgetForm::next_answer() {
    // Nullopt stands for an empty queue as well as for a queued bare answer; the choosers pass
    // both on as a cancelled dialog.
    if (answers_.empty()) return std::nullopt;
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

std::optional<std::string> WidgetForm::choose_file(std::string_view title) { return choose_file(title, {}); }

std::optional<std::string> WidgetForm::choose_file(std::string_view title, std::string_view filter) {
    if (script_out_) return next_answer();
    const QString path = QFileDialog::getOpenFileName(&root_, qt_text(title), QString(), qt_text(filter));
    if (path.isEmpty()) return std::nullopt;
    return std_text(path);
}

std::optional<std::string> WidgetForm::choose_folder(std::string_view title) {
    if (script_out_) return next_answer();
    const QString path =
        QFileDialog::getExistingDirectory(&root_, qt_text(title), QString(), QFileDialog::ShowDirsOnly);
    if (path.isEmpty()) return std::nullopt;
    return std_text(path);
}

std::optional<std::string> WidgetForm::choose_save_file(std::string_view title, std::string_view filter) {
    if (script_out_) return next_answer();
    const QString path = QFileDialog::getSaveFileName(&root_, qt_text(title), QString(), qt_text(filter));
    if (path.isEmpty()) return std::nullopt;
    return std_text(path);
}

void WidgetForm::set_clipboard(std::string_view text) {
    QGuiApplication::clipboard()->setText(qt_text(text));
}

void WidgetForm::open_folder(std::string_view path) {
    if (script_out_) {
        *script_out_ << "open: " << escape_script_text(path) << '\n' << std::flush;
        return;
    }
    // Without a program to hand it to (no browser, no file manager) the click
    // would do nothing visible.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(qt_text(path))))
        message("无法打开 " + std::string(path) +
                "：没有找到能打开它的浏览器或文件管理器，请手动打开这个文件。");
}

}  // namespace dede
