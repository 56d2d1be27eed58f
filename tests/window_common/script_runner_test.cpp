/*
 * Runs scripts against a small Qt window and checks what they print, what they change and the
 * status they end with. Most tests build a fresh SampleWindow, feed script text through run_script
 * and compare the captured output with the state of the window's WidgetForm. The form is the
 * shared point: script commands and the window's own button handlers both act through it, so
 * messages from a click land among the printed lines. Other tests call the form or the text
 * helpers directly, covering work set aside, questions, opening a page, escapes and Qt's
 * translations.
 */
#include "window_common/script_runner.h"

#include <time.h>

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/execution_log.h"
#include "common/staging_list.h"
#include "window_common/controls.h"
#include "window_common/script_text.h"
#include "window_common/window_program.h"

namespace dede {

// A small window with one control of every kind the scripts drive.
class SampleWindow : public QWidget {
public:
    SampleWindow() : list_({{"a", 50}, {"b", 50}}), form_(*this, log_) {
        auto* tabs = add_tabs(this, "选择夹1", {0, 0, 400, 300});
        QWidget* first = add_page(tabs, "第一页");
        add_page(tabs, "第二页");
        add_line_edit(first, "编辑框1", "默认", {0, 0, 100, 20});
        add_text_box(first, "编辑框2", "", {0, 30, 100, 60});
        add_check_box(first, "选择框1", "追加", {0, 100, 100, 20});
        add_list_box(first, "列表框1", {0, 130, 100, 60});
        add_staging_view(first, "超级列表框1", list_, {0, 200, 300, 80});
        form_.add_staging_list("超级列表框1", list_);
        auto* button = add_button(first, "按钮1", "查询", {120, 0, 80, 20});
        // The handler copies the edit box into a new row and the clipboard, then asks for a
        // folder, which a script supplies with an earlier `answer` line.
        QObject::connect(button, &QPushButton::clicked, [this] {
            const std::string text = form_.text("编辑框1");
            const auto row = list_.add_row();
            list_.set_cell(row, 0, text);
            // The tab inside the cell shows that printing a list escapes cell text, since a real
            // tab separates the columns there.
            list_.set_cell(row, 1, "x\ty");
            form_.set_clipboard(text);
            const auto folder = form_.choose_folder("请选择文件夹");
            form_.message(folder ? "选了" + *folder : "取消了");
            // Disabling the button last is what makes a second click in the same script add no
            // second row.
            form_.set_button("按钮1", "查询中……", false);
        });
        // Work on a worker thread that reports its end to the window later,
        // as the whole-site run does.
        add_label(first, "标签1", "", {220, 0, 80, 20});
        auto* worker_button = add_button(first, "按钮2", "开始", {120, 30, 80, 20});
        QObject::connect(worker_button, &QPushButton::clicked, [this] {
            // Marked before the thread starts, so the work already counts as going on when this
            // handler returns to the script.
            form_.begin_background_work();
            form_.set_text("标签1", "进行中");
            // A finished thread stays joinable until joined, and assigning over a joinable
            // std::thread terminates the program, so a second press must join the first thread
            // here.
            if (worker_.joinable()) worker_.join();
            worker_ = std::thread([this] {
                std::this_thread::sleep_for(work_time);
                // Widgets may be touched only on the window's thread, so the worker queues its
                // ending there instead of setting the label itself.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // The label changes before the work is marked as ended, so a script
                        // released by that mark prints the final text.
                        form_.set_text("标签1", "完成");
                        form_.end_background_work();
                    },
                    Qt::QueuedConnection);
            });
        });
    }
    ~SampleWindow() override {
        // The worker uses this object, and destroying a joinable std::thread terminates the
        // program, so the thread must end before the members go.
        if (worker_.joinable()) worker_.join();
    }

    WidgetForm& form() { return form_; }

    // How long the work of "按钮2" goes on.
    std::chrono::milliseconds work_time{200};

private:
    // Members are built in this order, so the log and the list exist before the form that is given
    // them, and they outlive it.
    ExecutionLog log_;
    StagingList list_;
    WidgetForm form_;
    std::thread worker_;
};

class ScriptRunnerTest : public QObject {
    Q_OBJECT

    struct Run {
        ScriptOutcome outcome;
        std::string out;
        std::string err;
    };

    // The form's messages and the runner's prints go to the same stream, which keeps them in the
    // order they happened.
    Run run(SampleWindow& window, const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out;
        std::ostringstream err;
        window.form().set_script_output(&out);
        const ScriptOutcome outcome = run_script(in, window.form(), out, err);
        return {outcome, out.str(), err.str()};
    }

private slots:
    void drivesControlsAndPrintsThem() {
        SampleWindow window;
        // After C++ unescaping, the script's value reads a\tb\\c; the runner unescapes it again to
        // a, a real tab, b, one backslash and c.
        const Run result = run(window,
                               "# comment\n\n"
                               "set 编辑框1 a\\tb\\\\c\n"
                               "copy 编辑框1 编辑框2\n"
                               "check 选择框1 on\n"
                               "answer /tmp/x y\n"
                               "click 按钮1\n"
                               "answer\n"
                               "click 按钮1\n"
                               "print 编辑框2\n"
                               "print 按钮1\n"
                               "print 选择框1\n"
                               "print 超级列表框1\n"
                               "print clipboard\n"
                               "page 选择夹1 2\n"
                               "print 选择夹1\n");
        QCOMPARE(result.outcome.exit_status, 0);
        QVERIFY(!result.outcome.show);
        // The edit box and the clipboard print their text raw, while list cells are escaped: the
        // row shows a\tb\\c, a real tab, then x\ty. Pages count from 1, so page 2 is 第二页.
        QCOMPARE(QString::fromStdString(result.out), QString::fromStdString("message: 选了/tmp/x y\n"
                                                                            "a\tb\\c\n"
                                                                            "查询中…… [disabled]\n"
                                                                            "追加 [enabled] [on]\n"
                                                                            "a\\tb\\\\c\tx\\ty\n"
                                                                            "a\tb\\c\n"
                                                                            "2 第二页\n"));
        // The second click hit a disabled button: it did not run again.
        QCOMPARE(window.form().staging_list("超级列表框1").row_count(), std::size_t{1});
    }

    void clickWaitsForWorkLeftGoingAndStartDoesNot() {
        SampleWindow window;
        // `click` returns after the queued ending has run, so the label reads 完成; `start` returns
        // while the worker still sleeps, so it reads 进行中.
        Run result = run(window, "click 按钮2\nprint 标签1\nstart 按钮2\nprint 标签1\n");
        QCOMPARE(result.outcome.exit_status, 0);
        QCOMPARE(QString::fromStdString(result.out), QString("完成\n进行中\n"));
        // The script waited at its end for the work `start` left going.
        QCOMPARE(QString::fromStdString(window.form().text("标签1")), QString("完成"));
        QVERIFY(!window.form().background_work());
    }

    // The wait sleeps in the event loop: over a long piece of work, the
    // window's thread uses next to no processor time.
    void clickWaitsWithoutSpinning() {
        SampleWindow window;
        window.work_time = std::chrono::milliseconds(1500);
        // This clock counts only the calling thread's processor time, so neither sleeping nor the
        // worker adds to it. Seconds and nanoseconds are joined: 1 s and 500000000 ns give 1.5.
        const auto thread_cpu = [] {
            timespec now{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
        };
        const double before = thread_cpu();
        const Run result = run(window, "click 按钮2\nprint 标签1\n");
        const double used = thread_cpu() - before;
        QCOMPARE(QString::fromStdString(result.out), QString("完成\n"));
        // The wait lasts about 1.5 s, so a busy loop would use close to that much; the limit is a
        // tenth of it.
        QVERIFY2(used < 0.15, std::to_string(used).c_str());
    }

    // Work set aside runs on another thread while the window's events go on.
    void workSetAsideRunsOffTheWindowsThread() {
        SampleWindow window;
        // Atomic because the window's thread writes it while the worker reads it.
        std::atomic<bool> event_handled = false;
        // A zero timer fires only once an event loop runs, so it can go off only if run_aside
        // handles events while it waits.
        QTimer::singleShot(0, [&] { event_handled = true; });
        std::thread::id worker;
        // The work borrows local variables by reference, so run_aside must not return before it
        // ends. The loop gives up after 1000 sleeps of 10 ms, about 10 s, so a blocked window
        // fails the test instead of hanging it.
        window.form().run_aside([&] {
            // The work ends only once the window handled its event.
            for (int i = 0; i < 1000 && !event_handled; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            worker = std::this_thread::get_id();
        });
        // A default id belongs to no thread, so this shows that the work ran at all.
        QVERIFY(worker != std::thread::id());
        QVERIFY(worker != std::this_thread::get_id());
        QVERIFY(event_handled);
    }

    void loadsSavesAndShoots() {
        QTemporaryDir dir;
        const std::string base = dir.path().toStdString();
        { std::ofstream(base + "/in.txt", std::ios::binary) << "第一行\r\n第二行"; }
        SampleWindow window;
        const Run result = run(window, "load 编辑框2 " + base + "/in.txt\nsave 编辑框2 " + base +
                                           "/out.txt\nshot " + base + "/shot.png\nshow\n");
        QCOMPARE(result.outcome.exit_status, 0);
        QVERIFY(result.outcome.show);
        // Binary mode compares the saved bytes unchanged with the control's text.
        std::ifstream saved(base + "/out.txt", std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(saved)), {});
        QCOMPARE(QString::fromStdString(content), QString::fromStdString(window.form().text("编辑框2")));
        // Two empty texts would also compare equal, so this checks that the loaded text really
        // came through.
        QVERIFY(content.find("第二行") != std::string::npos);
        QImage shot(QString::fromStdString(base + "/shot.png"));
        // An image that fails to load has width 0, so this also catches a missing or unreadable
        // shot.
        QCOMPARE(shot.width(), window.width());
    }

    void malformedScriptsStopWithStatusTwo() {
        const struct {
            const char* script;
            const char* error;
        } cases[] = {
            {"frobnicate 编辑框1\n", "script line 1: unknown command \"frobnicate\""},
            {"\nset 编辑框99 x\n", "script line 2: unknown control \"编辑框99\""},
            {"set 按钮1 x\n", "\"按钮1\" is not an edit box"},
            {"click 编辑框1\n", "\"编辑框1\" is not a button"},
            {"start 编辑框1\n", "\"编辑框1\" is not a button"},
            {"check 选择框1 maybe\n", "check takes on or off"},
            {"page 选择夹1 3\n", "no page 3"},
            {"show\nprint 编辑框1\n", "show must be the last command"},
            {"load 编辑框1 /nonexistent/file\n", "cannot read /nonexistent/file"},
            // A folder would read as empty and a full disk would lose the data.
            {"load 编辑框1 /tmp\n", "cannot read /tmp: not a file"},
            {"save 编辑框1 /dev/full\n", "cannot write /dev/full"},
        };
        for (const auto& c : cases) {
            // A new window for each case keeps one script's changes out of the next.
            SampleWindow window;
            const Run result = run(window, c.script);
            QCOMPARE(result.outcome.exit_status, 2);
            QVERIFY2(result.err.find(c.error) != std::string::npos, result.err.c_str());
        }
    }

    void printToAFailingOutputStopsWithStatusTwo() {
        SampleWindow window;
        std::ofstream full("/dev/full");
        std::istringstream in("print 编辑框1\nset 编辑框1 after\n");
        std::ostringstream err;
        const ScriptOutcome outcome = run_script(in, window.form(), full, err);
        QCOMPARE(outcome.exit_status, 2);
        QCOMPARE(QString::fromStdString(err.str()),
                 QString::fromStdString("script line 1: cannot write to standard output\n"));
        QCOMPARE(QString::fromStdString(window.form().text("编辑框1")), QString("默认"));  // the run stopped
    }

    void escapesRoundTrip() {
        // Holds the backslash as well as the three control characters, since an unescaped
        // backslash would make the escapes ambiguous on the way back.
        const std::string text = "a\\b\nc\rd\te";
        QCOMPARE(QString::fromStdString(unescape_script_text(escape_script_text(text))),
                 QString::fromStdString(text));
        // An unknown escape keeps its backslash instead of losing it.
        QCOMPARE(QString::fromStdString(unescape_script_text("\\q")), QString("\\q"));
    }

    // A script has no one to ask: the question is printed and taken as Yes.
    void askPrintsTheQuestionInAScriptAndGoesOn() {
        SampleWindow window;
        std::ostringstream out;
        window.form().set_script_output(&out);
        QVERIFY(window.form().ask("清空吗？\n两行"));
        // The line break in the question comes out as \n, so the question stays on one output
        // line.
        QCOMPARE(QString::fromStdString(out.str()), QString::fromUtf8("question: 清空吗？\\n两行\n"));
    }

    // With no program to open a page (xdg-open not on the path), the user is told so.
    void openingWithoutAProgramSaysSo() {
        SampleWindow window;
        // The path belongs to the whole process, so it is saved here and put back for the tests
        // that follow.
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "/nonexistent");
        QString told;
        // The message box blocks open_folder in its own event loop, so the timer is set beforehand
        // to read and close it from inside. If no box is up when it fires, the text stays empty
        // and the check fails.
        QTimer::singleShot(0, [&told] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            told = box->text();
            box->accept();
        });
        window.form().open_folder("/tmp/dede2nuvok-report.html");
        qputenv("PATH", path);
        QVERIFY2(told.contains(
                     QString::fromUtf8("无法打开 /tmp/dede2nuvok-report.html：没有找到能打开它的浏览器")),
                 qPrintable(told));
    }

    // Qt's own buttons speak the windows' language once its translations are in.
    void qtTranslationsGiveTheStandardButtonsInChinese() {
        // Taken before installing, since translators act on the whole application; without one,
        // translate returns the source text.
        const QString before = QCoreApplication::translate("QPlatformTheme", "&Yes");
        QVERIFY(install_qt_translations());
        const QString after = QCoreApplication::translate("QPlatformTheme", "&Yes");
        QVERIFY2(after != before && after.contains(QString::fromUtf8("是")), qPrintable(after));
    }
};

}  // namespace dede

// The class with Q_OBJECT lives in this source file, so its generated moc code has to be included
// here after the class.
QTEST_MAIN(dede::ScriptRunnerTest)
#include "script_runner_test.moc"
