#include "convert_app/code_conversion.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>
#include <array>
#include <set>

#include "convert_app/converter_fixture.h"
#include "convert_app/snippets.h"
#include "convert_rules/pipelines.h"
#include "convert_rules/search_list.h"

namespace dede {
namespace {

// A small PC page with site tags, a list block and a search-style list.
const std::string kTemplate =
    "<title>{dede:global.cfg_webname/}</title>\r\n"
    "{dede:arclist row='5' titlelen='20'}<a href=\"[field:arcurl/]\">[field:title/]</a>{/dede:arclist}\r\n"
    "{dede:list pagesize='10'}<a href=\"[field:arcurl/]\">[field:title/]</a>{/dede:list}\r\n"
    "<p>中文 a  =  b</p>";

std::string clipboard_text() { return QGuiApplication::clipboard()->text().toStdString(); }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

}  // namespace

class CodeConversionTest : public QObject {
    Q_OBJECT

    // The marked ranges of each line of the code box: {line, start, length},
    // places in UTF-16 units as Qt counts them.
    static std::vector<std::array<int, 3>> marked(testing::ConverterFixture& fixture) {
        auto* box = qobject_cast<QPlainTextEdit*>(fixture.form().find_control("编辑框1"));
        std::vector<std::array<int, 3>> ranges;
        int line = 0;
        for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next(), ++line) {
            for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
                if (range.format.foreground().color() != QColor(0xC0, 0x00, 0x00)) continue;
                ranges.push_back({line, range.start, range.length});
            }
        }
        return ranges;
    }

private slots:
    void conversionMarksAndCountsWhatIsLeftForTheHand() {
        testing::ConverterFixture fixture;
        const std::string text =
            "<p>织😀 {dede:sql sql='x'}</p>{/dede:sql}\r\n  <b>[field:id/]</b>\r\n{dede:global.cfg_tel/}";
        fixture.form().set_text("编辑框1", text);
        QVERIFY(marked(fixture).empty());  // pasted text is not marked before a conversion
        QCOMPARE(fixture.form().text("标签1"), std::string());

        fixture.click("按钮2");  // the search-list conversion leaves all of them (spacing normalised)
        QCOMPARE(fixture.form().text("标签1"), std::string("未转换：4 处"));
        QCOMPARE(marked(fixture),
                 (std::vector<std::array<int, 3>>{{0, 7, 18}, {0, 29, 11}, {1, 4, 11}, {2, 0, 22}}));

        fixture.click("按钮1");  // the PC rules convert the global tag and normalise spacing
        QCOMPARE(fixture.form().text("标签1"), std::string("未转换：3 处"));
        QCOMPARE(marked(fixture).size(), std::size_t{3});

        // Typing after a conversion is marked as the user goes.
        fixture.form().set_text("编辑框1", "[field:title/]");
        QCOMPARE(marked(fixture), (std::vector<std::array<int, 3>>{{0, 0, 14}}));

        for (const char* button : {"按钮5", "清空结果"}) {
            fixture.click("按钮1");
            fixture.click(button);
            QCOMPARE(fixture.form().text("标签1"), std::string());
            fixture.form().set_text("编辑框1", "{dede:sql}");
            QVERIFY2(marked(fixture).empty(), button);
        }
    }

    void conversionButtonsConvertTheBoxAndFillTheClipboard() {
        const std::pair<const char*, std::string (*)(std::string_view)> buttons[] = {
            {"按钮1", [](std::string_view t) { return convert_pc_template(t, true); }},
            {"按钮4", [](std::string_view t) { return convert_mobile_template(t, true); }},
            {"按钮2", convert_pc_search_list},
            {"按钮3", convert_mobile_search_list},
        };
        for (const auto& [button, conversion] : buttons) {
            testing::ConverterFixture fixture;
            fixture.form().set_text("编辑框1", kTemplate);
            QGuiApplication::clipboard()->setText(QStringLiteral("old"));

            fixture.click(button);
            const std::string once = conversion(kTemplate);
            QVERIFY2(once != kTemplate, button);
            QCOMPARE(fixture.form().text("编辑框1"), once);
            QCOMPARE(clipboard_text(), once);

            // The result replaced the input, so a second click converts it again.
            fixture.click(button);
            QCOMPARE(fixture.form().text("编辑框1"), conversion(once));
            QCOMPARE(clipboard_text(), conversion(once));
            QVERIFY(fixture.take_output().empty());  // no message box
        }
    }

    void emptyBoxStaysEmptyAndEmptiesTheClipboard() {
        testing::ConverterFixture fixture;
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        fixture.click("按钮1");
        QCOMPARE(fixture.form().text("编辑框1"), std::string());
        QCOMPARE(clipboard_text(), std::string());
    }

    void searchButtonsLeaveTextOutsideListBlocksAlone() {
        testing::ConverterFixture fixture;
        const std::string outside = "<div class=\"x\">{dede:field.title/}</div>";
        fixture.form().set_text("编辑框1", outside);
        fixture.click("按钮2");
        QCOMPARE(fixture.form().text("编辑框1"), outside);
    }

    void snippetTextsAreTheFixedTexts() {
        struct Shape {
            const char* caption;
            std::size_t lines;
            std::vector<std::pair<std::size_t, const char*>> samples;  // line (from 1), text
        };
        const Shape shapes[] = {
            {"当前子菜单",
             40,
             {{1, "当前子菜单"},
              {2, "{nuvok:nav num=10 parent={sort:tcode}}"},
              {7, "{nuvok:if('[nav:scode]'=='{sort:tcode}')}class=\"手动修改样式\"{/nuvok:if}"},
              {16,
               "<a {nuvok:if('[nav:scode]'=='{sort:tcode}')}class=\"手动修改样式\"{/nuvok:if} "
               "href=\"[nav:link]\" "
               "title=\"[nav:name]\">[nav:name]</a>"},
              {25, ""},
              {27, "当前子菜单+子子菜单"},
              {34, "{nuvok:2nav num=10 parent=[nav:scode]}"},
              {40, "{/nuvok:nav}"}}},
            {"指定子菜单",
             40,
             {{1, "指定子菜单"},
              {6, "指定子菜单高亮"},
              {10, "{nuvok:nav num=10 parent=指定的栏目ID}"},
              {29, "{nuvok:nav num=10 parent=指定的栏目ID}"},
              {27, "指定子菜单+子子菜单"},
              {34, "{nuvok:2nav num=10 parent=[nav:scode]}"}}},
            {"顶级+多级菜单",
             43,
             {{1, "顶级菜单"},
              {2, "{nuvok:nav num=10 parent=0}"},
              {6, "顶级菜单高亮"},
              {8, "首页高亮例子"},
              {9,
               "<li {nuvok:if(0=='{sort:scode}')}class=\"手动修改样式\"{/nuvok:if}><a href=\"/\" "
               "title=\"网站首页\">网站首页</a></li>"},
              {10, ""},
              {11, ""},
              {12, "常见例子一"},
              {13, "{nuvok:nav num=10 parent=0}"},
              {30, "顶级菜单+子菜单"},
              {32, "{nuvok:nav num=10 parent=0}"},
              {43, "{/nuvok:nav}"}}},
            {"指定栏目",
             10,
             {{3, "<a href=\"[sort:link]\" target=\"_blank\">[sort:name]</a>"},
              {10, "{nuvok:sort scode=指定的栏目ID}[sort:link]{/nuvok:sort}"}}},
            {"公司简介",
             3,
             {{1, "{nuvok:content id=请修改专题页ID}"},
              {2, "[content:content drophtml=1 len=350]"},
              {3, "{/nuvok:content}"}}},
            {"if语句",
             30,
             {{3, "  内容1"}, {15, "{nuvok:if([list:i]%2==0)}"}, {25, "{2else}"}, {30, "{/nuvok:if}"}}},
        };
        QCOMPARE(snippets().size(), std::size(shapes));
        for (std::size_t i = 0; i < std::size(shapes); ++i) {
            const Snippet& snippet = snippets()[i];
            QCOMPARE(snippet.caption, std::string_view(shapes[i].caption));
            const auto lines = lines_of(snippet.text);
            QCOMPARE(lines.size(), shapes[i].lines);
            for (const auto& line : lines) QVERIFY(line.find_first_of("\r\n") == std::string::npos);
            for (const auto& [number, text] : shapes[i].samples)
                QCOMPARE(QString::fromStdString(lines[number - 1]), QString::fromUtf8(text));
        }
        // "指定子菜单" is "当前子菜单" with five loop lines and three titles changed, nothing else.
        const auto current = lines_of(snippets()[0].text);
        const auto given = lines_of(snippets()[1].text);
        const std::set<std::size_t> changed = {1, 2, 6, 10, 14, 20, 27, 29};
        for (std::size_t line = 1; line <= 40; ++line)
            QCOMPARE(current[line - 1] != given[line - 1], changed.contains(line));
        // "顶级+多级菜单" likewise, with three lines inserted after line 7.
        auto top = lines_of(snippets()[2].text);
        top.erase(top.begin() + 7, top.begin() + 10);
        QCOMPARE(top.size(), current.size());
        for (std::size_t line = 1; line <= 40; ++line)
            QCOMPARE(current[line - 1] != top[line - 1], changed.contains(line));
    }

    void snippetButtonsWriteTheirTextByteForByteAndLeaveTheClipboard() {
        testing::ConverterFixture fixture;
        for (int i = 0; i < 6; ++i) {
            const std::string pc = "按钮" + std::to_string(5 + i);
            const std::string mobile = "按钮" + std::to_string(11 + i);
            QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
            fixture.form().set_text("编辑框1", kTemplate);
            fixture.click(pc);
            QCOMPARE(fixture.form().text("编辑框1"), snippets()[i].text);
            QCOMPARE(fixture.form().text(pc), std::string(snippets()[i].caption));

            fixture.form().set_text("编辑框1", "x");
            fixture.click(mobile);
            QCOMPARE(fixture.form().text("编辑框1"), snippets()[i].text);
            QCOMPARE(fixture.form().text(mobile), std::string(snippets()[i].caption));
            QCOMPARE(clipboard_text(), std::string("kept"));
        }
    }

    void conversionKeepsCrLfLineBreaksOfTheCodeBox() {
        // The code box reads back with CR LF, so a snippet converted by a
        // button reaches the conversion and the clipboard as the bytes it was.
        testing::ConverterFixture fixture;
        fixture.click("按钮9");
        fixture.click("按钮2");
        QCOMPARE(clipboard_text(), convert_pc_search_list(snippets()[4].text));
        QVERIFY(clipboard_text().find("\r\n") != std::string::npos);
    }

    void clearEmptiesTheCodeBox() {
        testing::ConverterFixture fixture;
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        fixture.form().set_text("编辑框1", kTemplate);
        fixture.click("清空结果");
        QCOMPARE(fixture.form().text("编辑框1"), std::string());
        QCOMPARE(clipboard_text(), std::string("kept"));
    }
};

}  // namespace dede

QTEST_MAIN(dede::CodeConversionTest)
#include "code_conversion_test.moc"
