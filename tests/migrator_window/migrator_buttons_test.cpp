// Both migrator windows on the offscreen platform: the staging views, and
// the window's own buttons.

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "common/execution_log.h"
#include "migrator_window/migrator_window.h"
#include "migrator_window/window_test_tools.h"
#include "source/staging_layouts.h"

namespace dede {

// Builds the two migrator windows and checks how staging lists, views, buttons and log work
// together. The slots make a fresh ExecutionLog with a window on it; most send clicks through run,
// which returns the printed text, and then compare that text, the form and the lists. The log is
// declared before the window, so it outlives the window built on it. No database server is needed:
// connections go to a port that refuses them, and the import writes to a temporary SQLite file.
class MigratorButtonsTest : public QObject {
    Q_OBJECT

private slots:
    void stagingViewsShowTheirListsWithHeadersAndWidths() {
        ExecutionLog log;
        MigratorWindow window(sqlite_migrator(), log);
        auto* tabs = control<QTabWidget>(window, "选择夹1");
        const struct {
            std::string_view name;
            std::vector<StagingColumn> columns;
            QRect place;
            int page;  // 0: on the window, below the tab control
        } views[] = {
            {kContentList, content_list_columns(), QRect(7, 280, 1381, 194), 0},
            {kCategoryList, category_list_columns(), QRect(314, 4, 1057, 156), 3},
            {kLinkList, link_list_columns(), QRect(422, 2, 948, 230), 6},
            {kTagList, tag_list_columns(), QRect(422, 2, 948, 230), 5},
        };
        for (const auto& expected : views) {
            auto* view = window.findChild<QTableView*>(q(expected.name));
            QVERIFY(view);
            QCOMPARE(view->geometry(), expected.place);
            // Pages are numbered from 1 in the table and from 0 in the tab control: page 3 is
            // widget(2). A page's view sits on the inner widget of its scroll area, not on the
            // page itself.
            QWidget* parent = expected.page
                                  ? tabs->widget(expected.page - 1)->findChild<QScrollArea*>()->widget()
                                  : &window;
            QCOMPARE(view->parentWidget(), parent);
            QCOMPARE(view->model()->columnCount(), static_cast<int>(expected.columns.size()));
            for (std::size_t i = 0; i < expected.columns.size(); ++i) {
                const int section = static_cast<int>(i);
                QCOMPARE(view->model()->headerData(section, Qt::Horizontal).toString(),
                         q(expected.columns[i].header));
                QCOMPARE(view->columnWidth(section), expected.columns[i].width);
            }
            // The view follows its list.
            StagingList& list = window.form().staging_list(expected.name);
            // The list starts empty, so one added row must give a model of one row, with the text
            // at row 0, column 1 and its apostrophe unchanged.
            list.set_cell(list.add_row(), 1, "It's");
            QCOMPARE(view->model()->rowCount(), 1);
            QCOMPARE(view->model()->index(0, 1).data().toString(), QString("It's"));
        }
    }

    void viewsGoBeforeTheListsTheyShow() {
        // A window destroyed while shown hides its views, which then still
        // read their lists: the views must be gone while the window is still
        // whole, before its member lists are.
        ExecutionLog log;
        auto window = std::make_unique<MigratorWindow>(sqlite_migrator(), log);
        // Kept because reset() clears the unique_ptr before it deletes the window, so window.get()
        // would be null in the handlers below.
        QWidget* raw = window.get();
        int views_gone_early = 0;
        for (std::string_view name : {kContentList, kCategoryList, kLinkList, kTagList}) {
            StagingList& list = window->form().staging_list(name);
            for (int i = 0; i < 100; ++i) list.set_cell(list.add_row(), 1, "x");
            // While the body of ~MigratorWindow runs and its members go, the object still counts
            // as a MigratorWindow and the cast succeeds; once the QWidget base is being destroyed,
            // where Qt deletes the remaining children, the cast gives null. The counter therefore
            // rises just for views deleted in time.
            connect(window->findChild<QTableView*>(q(name)), &QObject::destroyed,
                    [&] { views_gone_early += dynamic_cast<MigratorWindow*>(raw) != nullptr; });
        }
        // Needed for the case at hand: a window that was not shown would have no visible views to
        // hide while it is destroyed.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window.reset();
        QCOMPARE(views_gone_early, 4);
    }

    void everyOperationHasItsButton() {
        // The window throws on a binding that names a missing button; both build.
        for (const MigratorVariant* variant : {&sqlite_migrator(), &mysql_migrator()}) {
            ExecutionLog log;
            MigratorWindow window(*variant, log);
            for (const auto& operations : variant->operations)
                for (const ButtonOperation& operation : operations)
                    QVERIFY(window.findChild<QPushButton*>(q(operation.button)));
        }
    }

    void targetButtonsRunTheirVariantsOperations() {
        // The first case gets its message because no file has been chosen: 编辑框7 is empty at
        // creation. In the second, the expected text holds a backslash and an n, not a line break:
        // messages are printed escaped, so one message stays one line of output.
        const struct {
            const MigratorVariant* variant;
            const char* script;
            const char* printed;
        } cases[] = {
            {&sqlite_migrator(), "click 按钮9\n", "message: 请选择NUVOKCMS数据库\n"},
            // Port 1 on the loopback address refuses every connection.
            {&mysql_migrator(), "set 编辑框24 1\nclick 按钮18\n",
             "message: "
             "mysql链接失败。请检查mysql连接信息填写是否正确。\\n原因：无法连接到服务器（地址或端口错误，"
             "或服务器没有运行）（MySQL错误 2002：Can't connect to server on '127.0.0.1' (115)）\n"},
        };
        for (const auto& c : cases) {
            ExecutionLog log;
            MigratorWindow window(*c.variant, log);
            QCOMPARE(q(run(window, c.script)), QString::fromUtf8(c.printed));
        }
    }

    void refreshCopiesTheLogIntoTheLogBox() {
        ExecutionLog log([] { return DateTime{2022, 10, 25, 9, 5, 3}; });
        MigratorWindow window(sqlite_migrator(), log);
        QCOMPARE(run(window, "click 按钮22\nprint 执行记录\n"), std::string("\n"));
        log.prepend("连接失败执行时间：");
        // The box keeps the old state until the next refresh.
        QCOMPARE(window.form().text("执行记录"), std::string());
        run(window, "click 按钮22");
        QCOMPARE(q(window.form().text("执行记录")), q(log.text()));
        QVERIFY(q(log.text()).startsWith("连接失败执行时间："));
    }

    // The window keeps the newest lines of its log; the file the page
    // "整站迁移" names gets them all; "刷新记录" shows what is kept, line for
    // line as the log reads, whether it adds lines in front or starts over.
    void logKeepsTheNewestLinesAndItsFileAll() {
        QTemporaryDir state;
        const QByteArray old_state = qgetenv("XDG_STATE_HOME");
        // Set before the window is built, since its log file is placed under this directory; the
        // old value is put back at the end.
        qputenv("XDG_STATE_HOME", state.path().toUtf8());
        // A fixed clock makes the end of an entry predictable: the log adds 2022年10月25日9时5分3秒 and
        // a line break to the text it is given.
        ExecutionLog log([] { return DateTime{2022, 10, 25, 9, 5, 3}; });
        // One entry holds two line breaks, the one after 行 and the one the log puts after the
        // time, which is why the counts below are doubled.
        const auto line = [](std::size_t n) { return "第" + std::to_string(n) + "行\r\n执行时间："; };
        // Five more entries than the window keeps, so the oldest have to drop out.
        const std::size_t total = kWindowLogLines + 5;
        std::string file;
        {
            // The inner block ends the window's life before its file is read back.
            MigratorWindow window(sqlite_migrator(), log);
            const std::string where = window.form().text("执行记录文件");
            const std::string said = "完整执行记录：";
            QVERIFY2(where.starts_with(said + state.path().toStdString() + "/dede2nuvok/dede_to_sqlite-"),
                     where.c_str());
            file = where.substr(said.size());
            std::size_t n = 0;
            // Four refreshes: a first fill, two entries added in front, nothing new, and then a
            // batch larger than the window keeps, which pushes out what was shown. Together 1 + 2
            // + 0 + (total - 3) gives total entries.
            for (std::size_t lines : {std::size_t{1}, std::size_t{2}, std::size_t{0}, total - 3}) {
                for (std::size_t i = 0; i < lines; ++i) log.prepend(line(++n));
                run(window, "click 按钮22");
                QCOMPARE(q(window.form().text("执行记录")), q(log.text()));
            }
            const std::string& kept = log.text();
            // The log puts its newest entry first; the file checked below runs the other way,
            // oldest first.
            QVERIFY(kept.starts_with(line(total)));
            QCOMPARE(static_cast<std::size_t>(std::count(kept.begin(), kept.end(), '\n')),
                     2 * kWindowLogLines);
            // Something else in the box: the next refresh starts over.
            window.form().set_text("执行记录", "x");
            // n is total here, so this is entry total + 1, and the file has to hold 2 * (total +
            // 1) line breaks.
            log.prepend(line(++n));
            run(window, "click 按钮22");
            QCOMPARE(q(window.form().text("执行记录")), q(log.text()));
        }
        std::ifstream in(file, std::ios::binary);
        const std::string all{std::istreambuf_iterator<char>(in), {}};
        QVERIFY(all.starts_with(line(1)));
        QVERIFY(all.ends_with(line(total + 1) + "2022年10月25日9时5分3秒\r\n"));
        QCOMPARE(static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')), 2 * (total + 1));
        qputenv("XDG_STATE_HOME", old_state);
    }

    void failedConnectionShowsInTheLogAfterRefresh() {
        ExecutionLog log;
        MigratorWindow window(mysql_migrator(), log);
        // Port 1 on the loopback address refuses every connection.
        const std::string out = run(window,
                                    "set 编辑框13 1\n"
                                    "click 按钮11\n"
                                    "click 按钮22\n");
        QVERIFY2(out.rfind("message: ", 0) == 0, out.c_str());
        const QString shown = q(window.form().text("执行记录"));
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown, q(log.text()));
        QVERIFY(shown.contains("执行时间："));
        // The refused connection must leave the category list as empty as it was at creation.
        QCOMPARE(window.form().staging_list(kCategoryList).row_count(), std::size_t{0});
    }

    void clearEmptiesOnlyTheContentList() {
        ExecutionLog log;
        MigratorWindow window(sqlite_migrator(), log);
        for (std::string_view name : {kContentList, kCategoryList, kLinkList, kTagList}) {
            StagingList& list = window.form().staging_list(name);
            // Two rows go into each list, so that a clear reaching too far shows up.
            list.set_cell(list.add_row(), 0, "1");
            list.set_cell(list.add_row(), 0, "2");
        }
        // Printing an emptied list adds no line, so the message is the whole output.
        QCOMPARE(run(window, "click 按钮21\nprint 超级列表框1\n"), std::string("message: 清除成功\n"));
        QCOMPARE(window.findChild<QTableView*>(q(kContentList))->model()->rowCount(), 0);
        for (std::string_view name : {kCategoryList, kLinkList, kTagList})
            QCOMPARE(window.form().staging_list(name).row_count(), std::size_t{2});
    }

    // The import's statements and commits wait on the disk away from the
    // window's thread; each row's line comes once its commit held.
    void importWritesAwayFromTheWindowsThread() {
        QTemporaryDir dir;
        const std::string target = dir.filePath("nuvok.db").toStdString();
        std::ofstream{target};  // an empty file, which the reset gives its table
        ExecutionLog log;
        MigratorWindow window(sqlite_migrator(), log);
        StagingList& list = window.form().staging_list(kContentList);
        constexpr int kRows = 1500;
        for (int id = 1; id <= kRows; ++id) {
            const std::size_t row = list.add_row();
            list.set_cell(row, content_col::kItemId, std::to_string(id));
            list.set_cell(row, content_col::kCategoryId, "1");
            list.set_cell(row, content_col::kTitle, "t" + std::to_string(id));
        }
        const std::thread::id window_thread = std::this_thread::get_id();
        std::atomic<int> written_here = 0, written_aside = 0;
        // Called on the thread that writes the log line, hence the atomic counters. The prefix
        // picks out the lines of imported rows, and the conditional picks the counter to raise.
        log.set_listener([&](std::string_view line) {
            if (line.starts_with("新增1条数据成功"))
                ++(std::this_thread::get_id() == window_thread ? written_here : written_aside);
        });
        // 按钮10 goes first, as the import needs the table that the reset creates in the empty file.
        // Source category 1 goes to target category 2. The closing message is part of the result,
        // so the import is finished when run returns.
        const std::string out =
            run(window,
                "set 编辑框7 " + target + "\nset 编辑框14 1\nset 编辑框15 2\nclick 按钮10\nclick 按钮8\n");
        QCOMPARE(q(out), QString("message: 重置文章数据成功\nmessage: 执行完成了，请核对执行记录^_^\n"));
        // The listener holds references to locals that are destroyed before window and log, so it
        // is removed while they still exist.
        log.set_listener({});
        QCOMPARE(written_aside.load(), kRows);
        QCOMPARE(written_here.load(), 0);
        // After the import the button must have its caption from creation again and accept clicks.
        QCOMPARE(window.findChild<QPushButton*>("按钮8")->text(), QString("导入数据到SQLITE"));
        QVERIFY(window.findChild<QPushButton*>("按钮8")->isEnabled());
    }

    void scriptsReachEveryPageControl() {
        ExecutionLog log;
        MigratorWindow window(mysql_migrator(), log);
        // Script pages count from 1, so page 2 prints with the caption DE导MYSQL. A masked password
        // box still prints its plain text, and a check box prints its caption followed by its
        // state.
        const std::string out = run(window,
                                    "set 编辑框21 s3cret\n"
                                    "copy 编辑框18 编辑框14\n"
                                    "check 选择框4 off\n"
                                    "page 选择夹1 2\n"
                                    "print 选择夹1\n"
                                    "print 编辑框21\n"
                                    "print 选择框4\n"
                                    "print 按钮17\n");
        QCOMPARE(q(out),
                 QString("2 DE导MYSQL\ns3cret\n追加 [enabled] [off]\n导入NUVOKCMS MYSQL [enabled]\n"));
    }
};

}  // namespace dede

QTEST_MAIN(dede::MigratorButtonsTest)
#include "migrator_buttons_test.moc"
