// Both migrator windows on the offscreen platform: pages, controls and their
// defaults, the staging views, and the window's own buttons.

#include "migrator_window/migrator_window.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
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
#include "source/staging_layouts.h"
#include "window_common/script_runner.h"

namespace dede {
namespace {

// Builds both window variants and checks their controls, defaults and behaviour. Tables of
// Expected pair a control's object name with its text; expect_controls and expect_absent walk
// them, reading values through the window's form and finding widgets through Qt. Tests of
// behaviour mostly go through run(), which feeds a script to the window and returns the printed
// text. Each test makes its own log and window, with the log declared first so that it outlives
// the window using it.
struct Expected {
    const char* name;
    const char* text;  // caption, label or default text
};

// Controls of both variants: edit boxes with their default text, buttons and
// check boxes with their captions, labels with their text.
constexpr Expected kSharedControls[] = {
    {"编辑框8", "127.0.0.1"},
    {"编辑框8标签", "DEDE数据服链接"},
    {"编辑框9", "root"},
    {"编辑框9标签", "DEDE数据库账号"},
    {"编辑框10", "mzkq"},
    {"编辑框10标签", "DEDE数据库密码"},
    {"编辑框13", "3306"},
    {"编辑框13标签", "DEDE数据库端口"},
    {"编辑框11", "dede_"},
    {"编辑框11标签", "DEDE数据表前缀"},
    {"编辑框12", "ceshidede"},
    {"编辑框12标签", "DEDE数据库名称"},
    {"标签34",
     "宝塔，阿里虚拟主机不支持直接连数据库。请将网站下载到自己电脑上使用。本软件不支持MYSQL5."
     "5以上版本。推荐用"
     "MYSQL5.2。"},
    {"编辑框14", ""},
    {"编辑框14标签", "DEDE分类ID："},
    {"编辑框15", ""},
    {"编辑框15箭头", "→"},
    {"编辑框15标签", "NUVOKCMS分类ID："},
    {"编辑框16", "cn"},
    {"编辑框16标签", "区域代码："},
    {"按钮6", "查询文章"},
    {"按钮7", "查询图集"},
    {"按钮25", "查询软件"},
    {"按钮26", "查询商品"},
    {"按钮27", "查询单页"},
    {"按钮21", "清除下面列表↓"},
    {"按钮15", "排序"},
    {"选择框2", "原发布时间"},
    {"选择框4", "追加"},
    {"选择框3", "使用原文章ID"},
    {"按钮11", "查询织梦分类信息"},
    {"编辑框31", ""},
    {"编辑框31标签", "subname对应字段："},
    {"编辑框32", ""},
    {"编辑框32标签", "pic对应字段："},
    {"按钮16", "查询所有分类ID"},
    {"按钮13", "获取文章ID"},
    {"按钮14", "获取图集ID"},
    {"按钮23", "获取软件ID"},
    {"按钮24", "获取商品ID"},
    {"编辑框18", ""},
    {"编辑框27", ""},
    {"编辑框27标签", "自定义模型ID："},
    {"编辑框23", ""},
    {"编辑框23标签", "自定义模型分类ID："},
    {"编辑框25", ""},
    {"编辑框25标签", "自定义模型表名："},
    {"编辑框26", ""},
    {"编辑框26标签", "自定义模型内容字段名1："},
    {"编辑框3", "body"},
    {"编辑框3标签", "对应nuvokcms字段名1："},
    {"编辑框6", "3"},
    {"编辑框6标签", "对应下方列表位置1："},
    {"编辑框4", ""},
    {"编辑框4标签", "自定义模型内容字段名2："},
    {"编辑框5", ""},
    {"编辑框5标签", "对应nuvokcms字段名2："},
    {"编辑框17", ""},
    {"编辑框17标签", "对应下方列表位置2："},
    {"编辑框28", ""},
    {"编辑框28标签", "自定义模型内容字段名3："},
    {"编辑框29", ""},
    {"编辑框29标签", "对应nuvokcms字段名3："},
    {"编辑框30", ""},
    {"编辑框30标签", "对应下方列表位置3："},
    {"按钮30", "查自定义模型"},
    {"标签31", "注意：请合理利用nuvokcms中的空闲的字段。支持一次查询同模型下全部分类。"},
    {"按钮34", "查询文章tags"},
    {"按钮31", "查询友情链接"},
    {"编辑框1", "年/月日/id"},
    {"编辑框1标签", "详情页url格式："},
    {"编辑框2", ""},
    {"编辑框2标签", "要处理的分类ID："},
    {"按钮22", "刷新记录"},
    {"执行记录", ""},
};

// Controls only the SQLite variant has. The MySQL window is checked to lack every one of them, so
// a control found in both variants belongs in kSharedControls.
constexpr Expected kSqliteControls[] = {
    {"编辑框7", ""},
    {"按钮5", "选择SQLite"},
    {"按钮8", "导入数据到SQLITE"},
    {"按钮28", "单页栏目导入数据到SQLITE"},
    {"按钮9", "重置清空NUVOKCMS SQLITE分类表"},
    {"按钮10", "重置清空NUVOKCMS SQLITE内容表"},
    {"按钮12", "批量创建NUVOKCMS分类SQLITE版"},
    {"按钮35", "更新tags到NUVOKCMS SQLITE"},
    {"按钮32", "导入友情链接到NUVOKCMS SQLITE"},
    {"按钮3", "查询nuvokcms sqlite需要改URL的文章"},
    {"按钮1", "url更新到nuvokcms sqlite"},
};

// The MySQL counterpart, which must be absent from the SQLite window. It includes the target
// server's own connection boxes, where the SQLite variant has a file path in 编辑框7.
constexpr Expected kMysqlControls[] = {
    {"编辑框19", "127.0.0.1"},
    {"编辑框19标签", "nuvokcms数据服链接"},
    {"编辑框20", "root"},
    {"编辑框20标签", "nuvokcms数据库账号"},
    {"编辑框21", "mzkq"},
    {"编辑框21标签", "nuvokcms数据库密码"},
    {"编辑框24", "3306"},
    {"编辑框24标签", "nuvokcms数据库端口"},
    {"编辑框22", "nuvokceshi"},
    {"编辑框22标签", "nuvokcms数据库名称"},
    {"按钮17", "导入NUVOKCMS MYSQL"},
    {"按钮29", "单页信息导入NUVOKCMS MYSQL"},
    {"按钮18", "重置清空NUVOKCMS MYSQL分类表"},
    {"按钮19", "重置清空NUVOKCMS MYSQL文章数据"},
    {"按钮20", "批量创建NUVOKCMS MYSQL分类"},
    {"按钮36", "更新tags到NUVOKCMS MYSQL"},
    {"按钮33", "导入友情链接到NUVOKCMS MYSQL"},
    {"按钮4", "查询nuvokcms mysql需要改URL的文章"},
    {"按钮2", "url更新到nuvokcms mysql"},
};

// A string_view need not end in a zero byte, so the length is passed along.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Finds a control by object name at any depth. With a narrower Widget type, a control of that name
// but another class gives null, so the lookup checks the type as well.
template <typename Widget = QWidget>
Widget* control(QWidget& window, const char* name) {
    return window.findChild<Widget*>(QString::fromUtf8(name));
}

// A failed check returns from this helper only. The test is then marked as failed but continues
// with its next statement, so a later table is still checked.
void expect_controls(MigratorWindow& window, std::span<const Expected> controls) {
    for (const Expected& expected : controls) {
        QWidget* widget = control(window, expected.name);
        QVERIFY2(widget, expected.name);
        // The form's text() covers all kinds of control: a button's caption, a label's text or a
        // box's content.
        QCOMPARE(q(window.form().text(expected.name)), QString::fromUtf8(expected.text));
    }
}

// findChild also finds hidden widgets, so a control passes only if it was never created.
void expect_absent(MigratorWindow& window, std::span<const Expected> controls) {
    for (const Expected& expected : controls) QVERIFY2(!control(window, expected.name), expected.name);
}

// Runs a script against the window as the scripted mode does; returns what it printed.
std::string run(MigratorWindow& window, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    window.form().set_script_output(&out);
    const ScriptOutcome outcome = run_script(in, window.form(), out, err);
    // The stream dies with this function while the window lives on, so the window must not keep
    // pointing to it.
    window.form().set_script_output(nullptr);
    // On failure the printed text is dropped for the runner's complaint; the prefix makes a
    // caller's comparison fail with the cause in view.
    if (outcome.exit_status != 0) return "error: " + err.str();
    return out.str();
}

}  // namespace

class MigratorWindowTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this first and then runs the test of the same name once for each row. Column
    // names and types must match the QFETCH lines there.
    void windowsHaveTitleSizeAndTenPages_data() {
        QTest::addColumn<bool>("sqlite");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("importPage");
        QTest::newRow("sqlite") << true << "数据库导入NKsqlite 20221025 3.2.1版"
                                << "DE导SQLITE";
        QTest::newRow("mysql") << false << "数据库导入NKMYSQL 20221025 3.2.1版"
                               << "DE导MYSQL";
    }
    void windowsHaveTitleSizeAndTenPages() {
        QFETCH(bool, sqlite);
        QFETCH(QString, title);
        QFETCH(QString, importPage);
        ExecutionLog log;
        MigratorWindow window(sqlite ? sqlite_migrator() : mysql_migrator(), log);
        QCOMPARE(window.windowTitle(), title);
        QCOMPARE(window.size(), QSize(1400, 513));

        auto* tabs = control<QTabWidget>(window, "选择夹1");
        QVERIFY(tabs);
        QCOMPARE(tabs->geometry(), QRect(7, 7, 1381, 265));
        // The second caption is left empty because it depends on the variant; the loop below takes
        // importPage for index 1, for example DE导SQLITE.
        const QStringList captions{"DE数据库", "",         "重置分类和文章", "自定义模型",
                                   "文章tags", "友情链接", "URL格式处理",    "执行记录",
                                   "软件教程", "整站迁移"};
        QCOMPARE(tabs->count(), captions.size());
        for (int i = 0; i < tabs->count(); ++i) QCOMPARE(tabs->tabText(i), i == 1 ? importPage : captions[i]);

        // The content list sits below the tab control, outside every page.
        auto* content = control<QTableView>(window, "超级列表框1");
        QVERIFY(content);
        // As a child of the window itself, the list stays visible whichever page is selected.
        QCOMPARE(content->parentWidget(), &window);
        QCOMPARE(content->geometry(), QRect(7, 280, 1381, 194));

        // The usage page keeps its fixed notes.
        const QString usage = q(window.form().text("执行记录1"));
        QVERIFY(usage.contains("本软件推荐用PHPSTUDY2018 + MYSQL5.1 进行操作"));
        QVERIFY(usage.contains("本软件不支持MYSQL5.7  请把网站下载到本地安装后使用本软件。"));
        QVERIFY(usage.contains("nuvokcms开发助手"));
    }

    void siteMigrationPageHasItsControlsAndDefaults() {
        // Captions are the objectNames; every part is ticked, the fresh start
        // and the saved passwords are not, and only a run enables the stop.
        const struct {
            const char* name;
            bool checked;
        } boxes[] = {
            {"分类", true},
            {"文章", true},
            {"图集", true},
            {"软件", true},
            {"商品", true},
            {"自定义模型", true},
            {"单页", true},
            {"tags", true},
            {"友情链接", true},
            {"详情页URL", true},
            {"重新开始（清空分类和文章）", false},
            {"更新织梦中已修改的数据", false},
            {"保存密码", false},
            {"下载缺失文件", false},
        };
        const struct {
            const char* name;
            bool enabled;
        } buttons[] = {{"开始迁移", true},
                       {"停止", false},
                       {"载入配置", true},
                       {"保存配置", true},
                       {"打开核对报告", false}};
        // The page is the same in both variants, so one set of expectations serves for both.
        for (const MigratorVariant* variant : {&sqlite_migrator(), &mysql_migrator()}) {
            ExecutionLog log;
            MigratorWindow window(*variant, log);
            // Index 9 is the tenth page, 整站迁移.
            QWidget* page = control<QTabWidget>(window, "选择夹1")->widget(9);
            for (const auto& box : boxes) {
                auto* check = control<QCheckBox>(window, box.name);
                // The parent must be the page itself, so a control of the right name on another
                // page or inside a nested container fails.
                QVERIFY2(check && check->parentWidget() == page, box.name);
                QCOMPARE(check->text(), QString::fromUtf8(box.name));
                QCOMPARE(check->isChecked(), box.checked);
            }
            for (const auto& button : buttons) {
                auto* push = control<QPushButton>(window, button.name);
                QVERIFY2(push && push->parentWidget() == page, button.name);
                QCOMPARE(push->text(), QString::fromUtf8(button.name));
                // 停止 and 打开核对报告 start disabled, as no run is in progress and no report exists yet.
                QCOMPARE(push->isEnabled(), button.enabled);
            }
            QCOMPARE(q(window.form().text("分类对应")), QString());
            QCOMPARE(q(window.form().text("分类对应标签")), QString("分类对应："));
            // The site's files: two folder boxes with their "选择…" buttons, empty.
            for (const char* name : {"选择织梦网站根目录", "选择NUVOKCMS网站根目录"}) {
                // Both buttons carry the same caption, so unlike the others they can be told apart
                // only by object name.
                auto* push = control<QPushButton>(window, name);
                QVERIFY2(push && push->parentWidget() == page, name);
                QCOMPARE(push->text(), QString("选择…"));
            }
            for (const char* name : {"织梦网站根目录", "NUVOKCMS网站根目录", "旧网址"}) {
                QVERIFY2(control<QWidget>(window, name)->parentWidget() == page, name);
                QCOMPARE(q(window.form().text(name)), QString());
            }
            // The form reports a progress bar as its percentage text, here before any run.
            QCOMPARE(q(window.form().text("进度条")), QString("0%"));
            for (const char* name : {"进度", "迁移记录", "核对结果"})
                QCOMPARE(q(window.form().text(name)), QString());
        }
    }

    // Shared and own controls must be present with their defaults, and the other variant's
    // controls must be missing.
    void sqliteWindowHasSharedAndOwnControls() {
        ExecutionLog log;
        MigratorWindow window(sqlite_migrator(), log);
        expect_controls(window, kSharedControls);
        expect_controls(window, kSqliteControls);
        expect_absent(window, kMysqlControls);
    }

    void mysqlWindowHasSharedAndOwnControls() {
        ExecutionLog log;
        MigratorWindow window(mysql_migrator(), log);
        expect_controls(window, kSharedControls);
        expect_controls(window, kMysqlControls);
        expect_absent(window, kSqliteControls);
    }

    void passwordsAreMaskedAndChecksSetAtCreation() {
        for (const MigratorVariant* variant : {&sqlite_migrator(), &mysql_migrator()}) {
            ExecutionLog log;
            MigratorWindow window(*variant, log);
            auto* dede_password = control<QLineEdit>(window, "编辑框10");
            QCOMPARE(dede_password->echoMode(), QLineEdit::Password);
            // Only the MySQL variant has a target password box, so a null result is accepted here;
            // the control tables check its presence.
            if (auto* target_password = control<QLineEdit>(window, "编辑框21"))
                QCOMPARE(target_password->echoMode(), QLineEdit::Password);
            // The address box stays readable, which shows that masking is limited to the password
            // boxes.
            QCOMPARE(control<QLineEdit>(window, "编辑框8")->echoMode(), QLineEdit::Normal);

            // Original publishing time and appending start ticked; keeping the original article
            // ids does not.
            QVERIFY(window.form().is_checked("选择框2"));
            QVERIFY(window.form().is_checked("选择框4"));
            QVERIFY(!window.form().is_checked("选择框3"));
            QCOMPARE(window.form().text("执行记录"), std::string());
        }
    }

    // Qt caps a one-line box at 32767 characters by default, which would cut
    // a long pasted list in the middle of a number.
    void listAndPatternBoxesTakeLongTexts() {
        std::string ids;
        // 6000 ids of six digits and a comma make 42000 characters, well past Qt's default limit
        // of 32767.
        for (int id = 100000; id < 106000; ++id) ids += std::to_string(id) + ",";
        QVERIFY(ids.size() > 40000);
        ExecutionLog log;
        MigratorWindow window(sqlite_migrator(), log);
        for (const char* name : {"编辑框14", "编辑框15", "编辑框23", "编辑框1", "编辑框2"}) {
            auto* box = control<QLineEdit>(window, name);
            QVERIFY2(box, name);
            // 编辑框1 starts with a default pattern, which would otherwise be counted in the length.
            box->clear();
            box->insert(QString::fromStdString(ids));  // what a paste does
            // The ids are plain ASCII, so bytes and characters agree and any cut shows as a
            // smaller size.
            QCOMPARE(window.form().text(name).size(), ids.size());
        }
    }

    void stagingViewsShowTheirListsWithHeadersAndWidths() {
        ExecutionLog log;
        MigratorWindow window(sqlite_migrator(), log);
        auto* tabs = control<QTabWidget>(window, "选择夹1");
        // Pages count from one here, while tabs->widget() counts from zero: page 5 for the tag
        // list is widget(4), captioned 文章tags.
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
            QWidget* parent = expected.page ? tabs->widget(expected.page - 1) : &window;
            QCOMPARE(view->parentWidget(), parent);
            // Compared before the loop, so a surplus column in the view fails even though the loop
            // visits only the expected ones.
            QCOMPARE(view->model()->columnCount(), static_cast<int>(expected.columns.size()));
            for (std::size_t i = 0; i < expected.columns.size(); ++i) {
                const int section = static_cast<int>(i);
                QCOMPARE(view->model()->headerData(section, Qt::Horizontal).toString(),
                         q(expected.columns[i].header));
                QCOMPARE(view->columnWidth(section), expected.columns[i].width);
            }
            // The view follows its list.
            StagingList& list = window.form().staging_list(expected.name);
            // add_row() returns the new row's index, so the cell is written to that row. The
            // change goes to the list alone, and the view's model must show it without further
            // calls.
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
        // Held by pointer so that the test itself decides when the window is destroyed.
        auto window = std::make_unique<MigratorWindow>(sqlite_migrator(), log);
        // A base pointer, so that the dynamic_cast below really asks for the object's current
        // type.
        QWidget* raw = window.get();
        int views_gone_early = 0;
        for (std::string_view name : {kContentList, kCategoryList, kLinkList, kTagList}) {
            StagingList& list = window->form().staging_list(name);
            // Rows give the views something to read while they are being hidden.
            for (int i = 0; i < 100; ++i) list.set_cell(list.add_row(), 1, "x");
            // While MigratorWindow's own destructor runs, the cast still succeeds. Once ~QWidget
            // has begun, which deletes remaining children, the object is no longer a
            // MigratorWindow and the cast gives null. So a view is counted only if it went before
            // the base class took over.
            connect(window->findChild<QTableView*>(q(name)), &QObject::destroyed,
                    [&] { views_gone_early += dynamic_cast<MigratorWindow*>(raw) != nullptr; });
        }
        window->show();
        // The window must really be on screen, because only a shown window hides its views when
        // destroyed.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window.reset();
        QCOMPARE(views_gone_early, 4);
    }

    void everyOperationHasItsButton() {
        // The window throws on a binding that names a missing button; both build.
        for (const MigratorVariant* variant : {&sqlite_migrator(), &mysql_migrator()}) {
            ExecutionLog log;
            MigratorWindow window(*variant, log);
            // Operations come in groups, hence two loops. Each entry names its button by object
            // name, and a label or box of that name would not do.
            for (const auto& operations : variant->operations)
                for (const ButtonOperation& operation : operations)
                    QVERIFY(window.findChild<QPushButton*>(q(operation.button)));
        }
    }

    void targetButtonsRunTheirVariantsOperations() {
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
            // The whole output is compared, so one click must give exactly one message. A line
            // break inside a message is printed as a backslash and an n, which keeps each message
            // on one line.
            QCOMPARE(q(run(window, c.script)), QString::fromUtf8(c.printed));
        }
    }

    void refreshCopiesTheLogIntoTheLogBox() {
        // A fixed clock makes the time that the log adds to its entries predictable.
        ExecutionLog log([] { return DateTime{2022, 10, 25, 9, 5, 3}; });
        MigratorWindow window(sqlite_migrator(), log);
        // An empty log box prints as a bare newline, and the refresh itself reports nothing.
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
        // Set before the window is built, so that its log file goes into the temporary folder and
        // not into the user's own state folder.
        qputenv("XDG_STATE_HOME", state.path().toUtf8());
        ExecutionLog log([] { return DateTime{2022, 10, 25, 9, 5, 3}; });
        // The log completes each entry with the time and a line end, so one entry holds two line
        // breaks. Entry 3 reads 第3行, then 执行时间：2022年10月25日9时5分3秒.
        const auto line = [](std::size_t n) { return "第" + std::to_string(n) + "行\r\n执行时间："; };
        // Five entries more than the window keeps, so the oldest ones must be dropped from the box
        // but not from the file.
        const std::size_t total = kWindowLogLines + 5;
        std::string file;
        {
            // The inner scope destroys the window before its file is read back.
            MigratorWindow window(sqlite_migrator(), log);
            const std::string where = window.form().text("执行记录文件");
            const std::string said = "完整执行记录：";
            QVERIFY2(where.starts_with(said + state.path().toStdString() + "/dede2nuvok/dede_to_sqlite-"),
                     where.c_str());
            // The label is a fixed phrase followed by the path, so cutting the phrase leaves the
            // file name.
            file = where.substr(said.size());
            std::size_t n = 0;
            // The batches add up to total: 1 + 2 + 0 + (total - 3). They cover a first entry, a
            // few in front of old ones, a refresh with nothing new, and a last batch of
            // kWindowLogLines + 2, which pushes out everything shown before.
            for (std::size_t lines : {std::size_t{1}, std::size_t{2}, std::size_t{0}, total - 3}) {
                for (std::size_t i = 0; i < lines; ++i) log.prepend(line(++n));
                run(window, "click 按钮22");
                QCOMPARE(q(window.form().text("执行记录")), q(log.text()));
            }
            const std::string& kept = log.text();
            QVERIFY(kept.starts_with(line(total)));
            // Two line breaks for each entry, so exactly kWindowLogLines entries are left.
            QCOMPARE(static_cast<std::size_t>(std::count(kept.begin(), kept.end(), '\n')),
                     2 * kWindowLogLines);
            // Something else in the box: the next refresh starts over.
            window.form().set_text("执行记录", "x");
            // This is entry total + 1, which the file's last lines are checked against below.
            log.prepend(line(++n));
            run(window, "click 按钮22");
            QCOMPARE(q(window.form().text("执行记录")), q(log.text()));
        }
        // Binary mode leaves the \r\n line ends as they were written.
        std::ifstream in(file, std::ios::binary);
        const std::string all{std::istreambuf_iterator<char>(in), {}};
        // The file runs from oldest to newest, the reverse of the box, where new entries go in
        // front.
        QVERIFY(all.starts_with(line(1)));
        QVERIFY(all.ends_with(line(total + 1) + "2022年10月25日9时5分3秒\r\n"));
        // Every entry is there, including those the window dropped and the one added after the box
        // was overwritten.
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
        // rfind with position 0 tests for a prefix: the failure must be reported before anything
        // else is printed.
        QVERIFY2(out.rfind("message: ", 0) == 0, out.c_str());
        const QString shown = q(window.form().text("执行记录"));
        QVERIFY(!shown.isEmpty());
        // The click on 按钮22 came after the failure, so the box must equal the log in full.
        QCOMPARE(shown, q(log.text()));
        QVERIFY(shown.contains("执行时间："));
        // A failed query must leave no rows behind.
        QCOMPARE(window.form().staging_list(kCategoryList).row_count(), std::size_t{0});
    }

    void clearEmptiesOnlyTheContentList() {
        ExecutionLog log;
        MigratorWindow window(sqlite_migrator(), log);
        // Every list gets two rows, so a clear that reached too far would show in the counts
        // below.
        for (std::string_view name : {kContentList, kCategoryList, kLinkList, kTagList}) {
            StagingList& list = window.form().staging_list(name);
            list.set_cell(list.add_row(), 0, "1");
            list.set_cell(list.add_row(), 0, "2");
        }
        // An emptied list prints nothing at all, so the message is the whole output.
        QCOMPARE(run(window, "click 按钮21\nprint 超级列表框1\n"), std::string("message: 清除成功\n"));
        // Read through the view's model, which shows that the view was emptied along with its
        // list.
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
        // All rows belong to category 1, the source id the script sets, so every one of them is
        // imported.
        for (int id = 1; id <= kRows; ++id) {
            const std::size_t row = list.add_row();
            list.set_cell(row, content_col::kItemId, std::to_string(id));
            list.set_cell(row, content_col::kCategoryId, "1");
            list.set_cell(row, content_col::kTitle, "t" + std::to_string(id));
        }
        const std::thread::id window_thread = std::this_thread::get_id();
        // Atomic because the listener runs on whichever thread adds the log line.
        std::atomic<int> written_here = 0, written_aside = 0;
        log.set_listener([&](std::string_view line) {
            // Other log lines, such as the reset's, are ignored. Each success line counts for the
            // thread it arrived on.
            if (line.starts_with("新增1条数据成功"))
                ++(std::this_thread::get_id() == window_thread ? written_here : written_aside);
        });
        // The path must be set before both clicks, and the reset before the import, which needs
        // the table. Source category 1 goes to target category 2.
        const std::string out =
            run(window,
                "set 编辑框7 " + target + "\nset 编辑框14 1\nset 编辑框15 2\nclick 按钮10\nclick 按钮8\n");
        QCOMPARE(q(out), QString("message: 重置文章数据成功\nmessage: 执行完成了，请核对执行记录^_^\n"));
        // The listener refers to the counters, which are destroyed before the log and the window,
        // so it is removed while they still exist.
        log.set_listener({});
        // One success line for each of the 1500 rows, none of them on the window's thread.
        QCOMPARE(written_aside.load(), kRows);
        QCOMPARE(written_here.load(), 0);
        // Once the import is over the button must have its normal caption back and accept clicks
        // again.
        QCOMPARE(window.findChild<QPushButton*>("按钮8")->text(), QString("导入数据到SQLITE"));
        QVERIFY(window.findChild<QPushButton*>("按钮8")->isEnabled());
    }

    void scriptsReachEveryPageControl() {
        ExecutionLog log;
        MigratorWindow window(mysql_migrator(), log);
        // The commands reach controls on several pages without opening those pages first. 编辑框18 is
        // still empty, so the copy also covers an empty source.
        const std::string out = run(window,
                                    "set 编辑框21 s3cret\n"
                                    "copy 编辑框18 编辑框14\n"
                                    "check 选择框4 off\n"
                                    "page 选择夹1 2\n"
                                    "print 选择夹1\n"
                                    "print 编辑框21\n"
                                    "print 选择框4\n"
                                    "print 按钮17\n");
        // Pages count from one and print with their caption. A masked box prints its real text,
        // and a check box prints its enabled state before its tick.
        QCOMPARE(q(out),
                 QString("2 DE导MYSQL\ns3cret\n追加 [enabled] [off]\n导入NUVOKCMS MYSQL [enabled]\n"));
    }
};

}  // namespace dede

// Widgets need an application object, which QTEST_MAIN creates before the tests run. The moc
// output is included because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(dede::MigratorWindowTest)
#include "migrator_window_test.moc"
