#include "convert_app/code_conversion.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>
#include <array>

#include "convert_app/converter_fixture.h"
#include "convert_app/snippets.h"
#include "convert_rules/pipelines.h"
#include "convert_rules/search_list.h"

namespace dede {
namespace {

// These tests are of the nine stages: "补全转换" off.
void untick_completion(testing::ConverterFixture& fixture) {
    qobject_cast<QCheckBox*>(fixture.form().find_control("选择框2"))->setChecked(false);
}

// A small PC page with site tags, a list block and a search-style list.
const std::string kTemplate =
    "<title>{dede:global.cfg_webname/}</title>\r\n"
    "{dede:arclist row='5' titlelen='20'}<a href=\"[field:arcurl/]\">[field:title/]</a>{/dede:arclist}\r\n"
    "{dede:list pagesize='10'}<a href=\"[field:arcurl/]\">[field:title/]</a>{/dede:list}\r\n"
    "<p>中文 a  =  b</p>";

std::string clipboard_text() { return QGuiApplication::clipboard()->text().toStdString(); }

// A snippet as typed into tests/fixtures/snippets, one line a line.
std::string snippet_fixture(const std::string& file) {
    // There is no fallback folder here: DEDE_FIXTURES must be set, or the file will not be found.
    QFile in(qEnvironmentVariable("DEDE_FIXTURES") + "/snippets/" + QString::fromStdString(file));
    // The message is returned as the text, so the comparison in the test fails and shows which
    // file is missing.
    if (!in.open(QIODevice::ReadOnly)) return "missing fixture " + file;
    QString text = QString::fromUtf8(in.readAll());
    // The fixture must end in exactly one LF. Its lines must end in LF alone too, since the next
    // step would turn CR LF into CR CR LF.
    text.chop(1);  // the file's final line break
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString();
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
            // The marks are extra formats of a line's layout and not part of the document's text,
            // so they are read from the layout.
            for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
                // Only this dark red counts as a mark; if the form's mark colour changes, this
                // test must change with it or it finds nothing.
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
        // The emoji takes two units: <p> fills 0 to 2, 织 is 3, the emoji 4 and 5, the space 6, so
        // the first tag starts at 7. It is 18 long and </p> adds 4, which puts the closing tag at
        // 29. On the second line one of the two leading spaces is gone, so its tag starts at 4 and
        // not 5.
        QCOMPARE(marked(fixture),
                 (std::vector<std::array<int, 3>>{{0, 7, 18}, {0, 29, 11}, {1, 4, 11}, {2, 0, 22}}));

        fixture.click("按钮1");  // the PC rules convert the global tag and normalise spacing
        QCOMPARE(fixture.form().text("标签1"), std::string("未转换：3 处"));
        QCOMPARE(marked(fixture).size(), std::size_t{3});

        // Typing after a conversion is marked as the user goes.
        fixture.form().set_text("编辑框1", "[field:title/]");
        QCOMPARE(marked(fixture), (std::vector<std::array<int, 3>>{{0, 0, 14}}));

        // Each round converts first to switch the marking on again; otherwise the second button
        // would be tested with the marking already off.
        for (const char* button : {"按钮5", "清空结果"}) {
            fixture.click("按钮1");
            fixture.click(button);
            QCOMPARE(fixture.form().text("标签1"), std::string());
            fixture.form().set_text("编辑框1", "{dede:sql}");
            QVERIFY2(marked(fixture).empty(), button);
        }
    }

    void placeholdersAreCountedAndMarkedLikeLeftTags() {
        testing::ConverterFixture fixture;
        const std::string text =
            "{dede:arclist row='2'}<a href=\"[field:arcurl/]\">[field:title/]</a>{/dede:arclist}\r\n"
            "{dede:type row='1'}[field:typename/]{/dede:type}\r\n"
            "<li {nuvok:if(0=='{sort:scode}')}class=\"手动修改样式\"{/nuvok:if}>";
        untick_completion(fixture);
        fixture.form().set_text("编辑框1", text);
        fixture.click("按钮1");
        QCOMPARE(fixture.form().text("标签1"), std::string("未转换：3 处"));
        QCOMPARE(marked(fixture), (std::vector<std::array<int, 3>>{{0, 18, 19}, {1, 18, 18}, {2, 33, 14}}));

        fixture.form().set_text("编辑框1", text);
        fixture.click("按钮4");  // the mobile rules write the shorter placeholder
        QCOMPARE(fixture.form().text("标签1"), std::string("未转换：3 处"));
        QCOMPARE(marked(fixture).front(), (std::array<int, 3>{0, 18, 11}));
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
            untick_completion(fixture);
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
        // The old text shows that an empty result is really written to the clipboard instead of
        // being left out.
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        fixture.click("按钮1");
        QCOMPARE(fixture.form().text("编辑框1"), std::string());
        QCOMPARE(clipboard_text(), std::string());
    }

    void searchButtonsLeaveTextOutsideListBlocksAlone() {
        testing::ConverterFixture fixture;
        // The tag lies outside a list block, so the search-list rules must not touch it, although
        // it is a site tag.
        const std::string outside = "<div class=\"x\">{dede:field.title/}</div>";
        fixture.form().set_text("编辑框1", outside);
        fixture.click("按钮2");
        QCOMPARE(fixture.form().text("编辑框1"), outside);
    }

    void snippetTextsAreTheFixedTexts() {
        // Each text compared in full with its hand-typed copy: lines joined by
        // CR LF, no line break at the end.
        const std::pair<const char*, const char*> expected[] = {
            {"当前子菜单", "current_submenu.txt"}, {"指定子菜单", "given_submenu.txt"},
            {"顶级+多级菜单", "top_menu.txt"},     {"指定栏目", "given_category.txt"},
            {"公司简介", "company_profile.txt"},   {"if语句", "conditions.txt"},
        };
        // The sizes are compared first because the loop indexes snippets() by the position in the
        // table.
        QCOMPARE(snippets().size(), std::size(expected));
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            const auto& [caption, file] = expected[i];
            QCOMPARE(snippets()[i].caption, std::string_view(caption));
            QCOMPARE(QString::fromStdString(snippets()[i].text),
                     QString::fromStdString(snippet_fixture(file)));
        }
    }

    void snippetButtonsWriteTheirTextByteForByteAndLeaveTheClipboard() {
        testing::ConverterFixture fixture;
        // Buttons 5 to 10 and 11 to 16 carry the same six snippets in the same order: for i = 2
        // these are 按钮7 and 按钮13.
        for (int i = 0; i < 6; ++i) {
            const std::string pc = "按钮" + std::to_string(5 + i);
            const std::string mobile = "按钮" + std::to_string(11 + i);
            QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
            fixture.form().set_text("编辑框1", kTemplate);
            fixture.click(pc);
            QCOMPARE(fixture.form().text("编辑框1"), snippets()[i].text);
            QCOMPARE(fixture.form().text(pc), std::string(snippets()[i].caption));

            // Without other text in between, the box would still hold the first button's snippet
            // and the second click would prove nothing.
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
        // 按钮9 is the fifth snippet button, hence index 4 below.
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

// QTEST_MAIN creates the application object that the widgets and the clipboard need. The moc
// include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(dede::CodeConversionTest)
#include "code_conversion_test.moc"
