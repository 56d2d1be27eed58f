// Both migrator windows on the offscreen platform: pages, controls and their
// defaults.

#include "migrator_window/migrator_window.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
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
#include "migrator_window/window_test_tools.h"
#include "source/staging_layouts.h"

namespace dede {
namespace {

// Builds both migrator windows and compares pages, controls and start values with tables of
// expected names and texts. One table holds what the two windows share, and one each what belongs
// to the SQLite or the MySQL window alone; a window must match the shared table and its own, and
// have nothing from the other's. control looks a widget up by name, and form().text reads its text
// the way the window's form reports it. The slots build their own windows, so they need no order
// among themselves.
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

// Controls that must be missing from the MySQL window. 编辑框7 starts empty because the target file
// is chosen later, with 按钮5.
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

// Begins with the target's connection boxes, which have no place in the SQLite window because its
// target is a file.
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

// A failed check returns from this helper, not from the slot that called it. The failure is
// recorded all the same, and the slot goes on with its next call.
void expect_controls(MigratorWindow& window, std::span<const Expected> controls) {
    for (const Expected& expected : controls) {
        QWidget* widget = control(window, expected.name);
        // Checked before the text is read, so a missing control is reported by its name.
        QVERIFY2(widget, expected.name);
        QCOMPARE(q(window.form().text(expected.name)), QString::fromUtf8(expected.text));
    }
}

// A name that both windows have must stay out of the variant tables, or this check fails.
void expect_absent(MigratorWindow& window, std::span<const Expected> controls) {
    for (const Expected& expected : controls) QVERIFY2(!control(window, expected.name), expected.name);
}

}  // namespace

class MigratorWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before the slot of the same name without _data and then runs that slot
    // once per row.
    void windowsHaveTitleSizeAndTenPages_data() {
        // Column names and types have to match the QFETCH lines of the slot.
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
        // Within the screen; the places below are those of the window's designed size.
        QVERIFY(window.width() <= window.screen()->availableGeometry().width());
        // Restores the designed size, since the window may have been made smaller to fit the
        // screen; otherwise the places compared below could differ.
        window.resize(1400, 513);

        auto* tabs = control<QTabWidget>(window, "选择夹1");
        QVERIFY(tabs);
        // The numbers are x, y, width and height: the tabs end at 7 + 265 = 272 and the content
        // list starts at 280, leaving a gap of 8. Both are 1381 wide and end at 1388 in the window
        // of 1400.
        QCOMPARE(tabs->geometry(), QRect(7, 7, 1381, 265));
        // The second caption is left blank because it depends on the variant; the loop below takes
        // it from importPage at index 1.
        const QStringList captions{"DE数据库", "",         "重置分类和文章", "自定义模型",
                                   "文章tags", "友情链接", "URL格式处理",    "执行记录",
                                   "软件教程", "整站迁移"};
        // Checked before the loop, so that captions[i] stays within the list.
        QCOMPARE(tabs->count(), captions.size());
        for (int i = 0; i < tabs->count(); ++i) QCOMPARE(tabs->tabText(i), i == 1 ? importPage : captions[i]);

        // The content list sits below the tab control, outside every page.
        auto* content = control<QTableView>(window, "超级列表框1");
        QVERIFY(content);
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
        for (const MigratorVariant* variant : {&sqlite_migrator(), &mysql_migrator()}) {
            ExecutionLog log;
            MigratorWindow window(*variant, log);
            // Index 9 is the tenth page, 整站迁移. Its controls are children of the scroll area's
            // inner widget, so that is what parentWidget is compared with.
            QWidget* page =
                control<QTabWidget>(window, "选择夹1")->widget(9)->findChild<QScrollArea*>()->widget();
            for (const auto& box : boxes) {
                auto* check = control<QCheckBox>(window, box.name);
                // The null test comes first, so a missing box fails with its name instead of being
                // dereferenced.
                QVERIFY2(check && check->parentWidget() == page, box.name);
                QCOMPARE(check->text(), QString::fromUtf8(box.name));
                QCOMPARE(check->isChecked(), box.checked);
            }
            for (const auto& button : buttons) {
                auto* push = control<QPushButton>(window, button.name);
                QVERIFY2(push && push->parentWidget() == page, button.name);
                QCOMPARE(push->text(), QString::fromUtf8(button.name));
                // The stop and report buttons start disabled; the other three can be used at once.
                QCOMPARE(push->isEnabled(), button.enabled);
            }
            QCOMPARE(q(window.form().text("分类对应")), QString());
            QCOMPARE(q(window.form().text("分类对应标签")), QString("分类对应："));
            // The site's files: two folder boxes with their "选择…" buttons, empty.
            for (const char* name : {"选择织梦网站根目录", "选择NUVOKCMS网站根目录"}) {
                // Two buttons share the caption 选择…, so here the objectName differs from the
                // caption and tells them apart.
                auto* push = control<QPushButton>(window, name);
                QVERIFY2(push && push->parentWidget() == page, name);
                QCOMPARE(push->text(), QString("选择…"));
            }
            for (const char* name : {"织梦网站根目录", "NUVOKCMS网站根目录", "旧网址"}) {
                QVERIFY2(control<QWidget>(window, name)->parentWidget() == page, name);
                QCOMPARE(q(window.form().text(name)), QString());
            }
            // The bar's text includes the percent sign, so a new window reads 0% and not an empty
            // string or a bare 0.
            QCOMPARE(q(window.form().text("进度条")), QString("0%"));
            for (const char* name : {"进度", "迁移记录", "核对结果"})
                QCOMPARE(q(window.form().text(name)), QString());
        }
    }

    void sqliteWindowHasSharedAndOwnControls() {
        ExecutionLog log;
        MigratorWindow window(sqlite_migrator(), log);
        expect_controls(window, kSharedControls);
        expect_controls(window, kSqliteControls);
        // Fails when a control meant for the MySQL target slips into this window.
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
            // The SQLite window has no 编辑框21, so control gives null there and the check runs for
            // the MySQL window alone.
            if (auto* target_password = control<QLineEdit>(window, "编辑框21"))
                QCOMPARE(target_password->echoMode(), QLineEdit::Password);
            // The counter-check: masking must not spread to an ordinary connection box.
            QCOMPARE(control<QLineEdit>(window, "编辑框8")->echoMode(), QLineEdit::Normal);

            QVERIFY(window.form().is_checked("选择框2"));
            // This start state has effects beyond the box: with it ticked, successive queries
            // append to the content list.
            QVERIFY(window.form().is_checked("选择框4"));
            QVERIFY(!window.form().is_checked("选择框3"));
            QCOMPARE(window.form().text("执行记录"), std::string());
        }
    }

    // Qt caps a one-line box at 32767 characters by default, which would cut
    // a long pasted list in the middle of a number.
    void listAndPatternBoxesTakeLongTexts() {
        std::string ids;
        // 6000 IDs of six digits and a comma make 6000 * 7 = 42000 characters, past both the 40000
        // checked next and Qt's default limit.
        for (int id = 100000; id < 106000; ++id) ids += std::to_string(id) + ",";
        QVERIFY(ids.size() > 40000);
        ExecutionLog log;
        MigratorWindow window(sqlite_migrator(), log);
        for (const char* name : {"编辑框14", "编辑框15", "编辑框23", "编辑框1", "编辑框2"}) {
            auto* box = control<QLineEdit>(window, name);
            QVERIFY2(box, name);
            // 编辑框1 starts with a default pattern, which would otherwise add to the length.
            box->clear();
            // insert obeys the box's maximum length, so a box left at Qt's default would cut the
            // text and fail the size check.
            box->insert(QString::fromStdString(ids));  // what a paste does
            // The form's text is counted in bytes, which equals characters here because the IDs
            // are plain ASCII.
            QCOMPARE(window.form().text(name).size(), ids.size());
        }
    }
};

}  // namespace dede

// Creates the QApplication before the first window is built and runs the private slots in the
// order they are declared.
QTEST_MAIN(dede::MigratorWindowTest)
#include "migrator_window_test.moc"
