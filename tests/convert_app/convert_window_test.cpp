/*
 * Checks the converter window as a user first meets it: title, size, pages, the place and caption
 * of its controls, the usage text, the README links, and that starting it leaves no files behind.
 * Controls are found by their object names, either through Qt's findChild or through the form's
 * find_control, and are then measured or read. The expected values stand in tables inside the
 * tests, so a deliberate change of the layout or wording has to be made there too.
 */
#include "convert_app/convert_window.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QUrl>
#include <QtTest>

#include "convert_app/converter_fixture.h"

namespace dede {

// Qt Test calls the private slots one after another. Each builds its own window, so none relies on
// what another left behind. The current directory is the one process-wide state changed here, and
// startWritesNoSkinFiles puts it back.
class ConvertWindowTest : public QObject {
    Q_OBJECT

    struct Expected {
        const char* name;
        // A Qt class name for inherits(), so a subclass of the named widget passes as well.
        const char* kind;
        const char* caption;  // nullptr: not looked at
        // nullptr means that place is measured from the window itself.
        const char* tab_control;
        QRect place;  // within the tab control (tab strip included) or the window
    };

    // Cuts the address out of the label's rich text: 6 is the length of href=" and the address
    // runs to the next quote. The label must hold a link, since the search result isn't checked.
    static QUrl link_target(const QLabel& label) {
        const QString text = label.text();
        const qsizetype start = text.indexOf(QStringLiteral("href=\"")) + 6;
        return QUrl(text.mid(start, text.indexOf(QLatin1Char('"'), start) - start));
    }

private slots:
    void windowHasItsTitleSizeAndPages() {
        testing::ConverterFixture fixture;
        ConvertWindow& window = fixture.window;
        QVERIFY(window.windowTitle().startsWith(QStringLiteral("DEDE模板一键转NUVOKCMS模板V3.2.1")));
        // Something has to follow the fixed part of the title; what it says is left open.
        QVERIFY(window.windowTitle().size() > QStringLiteral("DEDE模板一键转NUVOKCMS模板V3.2.1").size());
        // Within the screen (the offscreen one is narrower than the window's
        // controls, which then scroll), and never larger than they need.
        QVERIFY(window.width() <= window.screen()->availableGeometry().width());
        QCOMPARE(window.height(), 523);
        window.resize(1600, 900);
        // Asking for 1600 by 900 must end at the window's maximum. The height was already there,
        // so only the width can grow, up to 1200.
        QCOMPARE(window.size(), QSize(1200, 523));

        const std::pair<const char*, QStringList> tab_controls[] = {
            {"选择夹1", {"代码转换", "文件批量转换", "使用教程"}},
            {"选择夹2", {"PC端", "手机端"}},
        };
        for (const auto& [name, captions] : tab_controls) {
            auto* tabs = window.findChild<QTabWidget*>(name);
            QVERIFY2(tabs, name);
            QStringList actual;
            for (int i = 0; i < tabs->count(); ++i) actual << tabs->tabText(i);
            QCOMPARE(actual, captions);
        }
    }

    void everyControlHasItsNameCaptionKindAndPlace() {
        testing::ConverterFixture fixture;
        ConvertWindow& window = fixture.window;
        // Pages are laid out when the window is first drawn.
        QVERIFY(!window.grab().isNull());

        // Both pages of 选择夹2 use the same places, for instance 按钮1 and 按钮4 at {0, 26}, because one
        // page shows at a time. An empty caption demands an empty text, while nullptr skips the
        // check.
        const Expected controls[] = {
            {"选择夹1", "QTabWidget", nullptr, nullptr, {5, 6, 1183, 480}},
            {"超级链接框3", "QLabel", nullptr, nullptr, {249, 5, 104, 24}},
            {"超级链接框4", "QLabel", nullptr, nullptr, {367, 5, 104, 24}},
            {"超级链接框2", "QLabel", nullptr, nullptr, {485, 5, 146, 24}},
            {"选择夹2", "QTabWidget", nullptr, "选择夹1", {6, 29, 1170, 65}},
            {"清空结果", "QPushButton", "清空结果", "选择夹1", {6, 100, 130, 32}},
            {"编辑框1", "QPlainTextEdit", "", "选择夹1", {6, 138, 1171, 334}},
            {"按钮1", "QPushButton", "PC端代码转换", "选择夹2", {0, 26, 130, 32}},
            {"按钮2", "QPushButton", "PC端搜索列表替换", "选择夹2", {135, 26, 130, 32}},
            {"按钮5", "QPushButton", "当前子菜单", "选择夹2", {271, 26, 80, 32}},
            {"按钮6", "QPushButton", "指定子菜单", "选择夹2", {357, 26, 80, 32}},
            {"按钮7", "QPushButton", "顶级+多级菜单", "选择夹2", {443, 26, 93, 32}},
            {"按钮8", "QPushButton", "指定栏目", "选择夹2", {542, 26, 80, 32}},
            {"按钮9", "QPushButton", "公司简介", "选择夹2", {628, 26, 80, 32}},
            {"按钮10", "QPushButton", "if语句", "选择夹2", {714, 26, 80, 32}},
            {"按钮4", "QPushButton", "手机端代码转换", "选择夹2", {0, 26, 130, 32}},
            {"按钮3", "QPushButton", "手机端搜索列表替换", "选择夹2", {135, 26, 130, 32}},
            {"按钮11", "QPushButton", "当前子菜单", "选择夹2", {271, 26, 80, 32}},
            {"按钮12", "QPushButton", "指定子菜单", "选择夹2", {357, 26, 80, 32}},
            {"按钮13", "QPushButton", "顶级+多级菜单", "选择夹2", {443, 26, 93, 32}},
            {"按钮14", "QPushButton", "指定栏目", "选择夹2", {542, 26, 80, 32}},
            {"按钮15", "QPushButton", "公司简介", "选择夹2", {628, 26, 80, 32}},
            {"按钮16", "QPushButton", "if语句", "选择夹2", {714, 26, 80, 32}},
            {"编辑框2", "QLineEdit", "", "选择夹1", {6, 31, 413, 32}},
            {"打开目录1", "QPushButton", "打开目录", "选择夹1", {424, 31, 120, 32}},
            {"PC转换", "QPushButton", "一键批量转换", "选择夹1", {552, 31, 120, 32}},
            {"列表框1", "QListWidget", nullptr, "选择夹1", {6, 72, 1171, 400}},
            {"编辑框3", "QPlainTextEdit", nullptr, "选择夹1", {6, 30, 1171, 439}},
        };
        for (const Expected& expected : controls) {
            QWidget* control = fixture.form().find_control(expected.name);
            QVERIFY2(control, expected.name);
            QVERIFY2(control->inherits(expected.kind), expected.name);
            if (expected.caption)
                QCOMPARE(QString::fromStdString(widget_text(*control)), QString::fromUtf8(expected.caption));
            QWidget* frame =
                expected.tab_control ? window.findChild<QWidget*>(expected.tab_control) : &window;
            QVERIFY(control == frame || frame->isAncestorOf(control));
            // A control's own position counts from its direct parent, often a page inside the tab
            // control, so mapTo carries it up to the frame. It needs the frame to be an ancestor,
            // which the line above has made sure of.
            const QRect actual(control->mapTo(frame, QPoint(0, 0)), control->size());
            QCOMPARE(actual.size(), expected.place.size());
            // Size and height within the frame must match exactly; only x has slack. 按钮2, expected
            // at 135, may start anywhere from 135 to 138.
            QCOMPARE(actual.y(), expected.place.y());
            // A control placed on the tab control's left edge starts just inside its frame.
            QVERIFY2(actual.x() >= expected.place.x() && actual.x() <= expected.place.x() + 3, expected.name);
        }
    }

    void pagesHoldTheirControls() {
        testing::ConverterFixture fixture;
        auto* pages = fixture.window.findChild<QTabWidget*>("选择夹1");
        auto* kinds = fixture.window.findChild<QTabWidget*>("选择夹2");
        // Page indexes count from 0 here. The place test can't catch a button on the wrong page of
        // 选择夹2, since the two pages share their places, so membership is checked separately.
        const std::pair<QTabWidget*, std::vector<std::pair<int, const char*>>> homes[] = {
            {pages,
             {{0, "选择夹2"},
              {0, "清空结果"},
              {0, "编辑框1"},
              {1, "编辑框2"},
              {1, "打开目录1"},
              {1, "PC转换"},
              {1, "列表框1"},
              {2, "编辑框3"}}},
            {kinds,
             {{0, "按钮1"},
              {0, "按钮2"},
              {0, "按钮5"},
              {0, "按钮10"},
              {1, "按钮4"},
              {1, "按钮3"},
              {1, "按钮11"},
              {1, "按钮16"}}},
        };
        for (const auto& [tabs, controls] : homes) {
            for (const auto& [index, name] : controls)
                QVERIFY2(tabs->widget(index)->isAncestorOf(fixture.form().find_control(name)), name);
        }
    }

    void boxesHaveTheirScrollAndWrapModes() {
        testing::ConverterFixture fixture;
        auto* code = fixture.window.findChild<QPlainTextEdit*>("编辑框1");
        QCOMPARE(code->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(code->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(code->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        auto* usage = fixture.window.findChild<QPlainTextEdit*>("编辑框3");
        // This box wraps to its width and shows no bars, the opposite of the code box, yet stays
        // editable.
        QCOMPARE(usage->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(usage->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(usage->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!usage->isReadOnly());
    }

    void usageTextHasItsNineteenLines() {
        testing::ConverterFixture fixture;
        const std::string text = fixture.form().text("编辑框3");
        const QStringList lines = QString::fromStdString(text).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 19);
        // With the CR LF pairs taken out no line feed may remain, so a lone one can't hide inside
        // one of the 19 lines.
        QVERIFY(!QString::fromStdString(text).remove(QStringLiteral("\r\n")).contains(QLatin1Char('\n')));
        // Line numbers count from 1, hence the line - 1 below. These 11 lines, the 6 empty ones
        // and the 2 address lines together cover the 19.
        const std::pair<int, const char*> fixed[] = {
            {1, "本软件是一款专业转模板软件。准确转换率高达99%以上。转码有技术门槛，新手请付费找人转换。"},
            {3, "软件使用教程地址："},
            {6, "需要手动先转换以下标签后再用软件批量转换文件可以保证准确无误："},
            {7, "1、dede:channel"},
            {8, "2、dedechannelartlist"},
            {9, "3、sql"},
            {10, "4、各种表单"},
            {12,
             "先手动核对以上内容。再批量转换文件。可以保证基本无错。没做上面操作，直接批量转换会出现极大错误"
             "。不要浪费"
             "时间。"},
            {15, "本软件为免费软件，不收取任何费用。任何人的使用是个人行为，与作者无关。"},
            {17, "nuvokcms助手下载地址："},
            {19, "各种使用教程以及疑难问题解决。请查看助手内置教程。教程位置在导航里面。"},
        };
        for (const auto& [line, expected] : fixed) QCOMPARE(lines[line - 1], QString::fromUtf8(expected));
        for (int empty : {2, 5, 11, 13, 14, 16}) QVERIFY(lines[empty - 1].isEmpty());
        // We have no web site: both address lines say where the README is.
        for (int address : {4, 18}) QVERIFY(lines[address - 1].contains(QStringLiteral("README.md")));
    }

    void linksOpenTheReadme() {
        testing::ConverterFixture fixture;
        for (const char* name : {"超级链接框3", "超级链接框4", "超级链接框2"}) {
            auto* label = fixture.window.findChild<QLabel*>(name);
            // The label must open its link by itself; no click handler is looked for.
            QVERIFY2(label && label->openExternalLinks(), name);
            const QUrl url = link_target(*label);
            QVERIFY2(url.isLocalFile() && url.fileName() == QStringLiteral("README.md"), name);
            QVERIFY2(QFileInfo::exists(url.toLocalFile()), name);
        }
    }

    void installedProgramLinksTheInstalledReadme() {
        // PREFIX/bin/dede_tpl_convert beside PREFIX/share/doc/dede2nuvok/README.md.
        QTemporaryDir prefix;
        const QString readme = prefix.filePath(QStringLiteral("share/doc/dede2nuvok/README.md"));
        QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("bin"))));
        QVERIFY(QDir().mkpath(QFileInfo(readme).path()));
        QFile file(readme);
        // The file stays empty because only its path is compared.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        // Built without the fixture, whose program folder is a plain temporary one with no share
        // folder beside it.
        ConvertWindow window(prefix.filePath(QStringLiteral("bin")).toStdString());
        for (const char* name : {"超级链接框3", "超级链接框4", "超级链接框2"}) {
            const QUrl url = link_target(*window.findChild<QLabel*>(name));
            // Canonical paths remove steps such as bin/../share and resolve symbolic links. A link
            // to a file that doesn't exist gives an empty path and so fails.
            QCOMPARE(QFileInfo(url.toLocalFile()).canonicalFilePath(), QFileInfo(readme).canonicalFilePath());
        }
    }

    void startWritesNoSkinFiles() {
        QTemporaryDir cwd;
        const QString before = QDir::currentPath();
        QDir::setCurrent(cwd.path());
        { testing::ConverterFixture fixture; }
        // Restored before the check, since a failing QVERIFY leaves the function at once. The
        // fixture is already destroyed here, so files written on closing would be seen too.
        QDir::setCurrent(before);
        QVERIFY(QDir(cwd.path())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                    .isEmpty());
    }
};

}  // namespace dede

// Makes the application object that widgets need before the tests run. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(dede::ConvertWindowTest)
#include "convert_window_test.moc"
