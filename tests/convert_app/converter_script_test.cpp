// The scripted mode over the converter window: in process against a window
// whose results go to a temporary folder, and through the program itself.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "convert_app/converter_fixture.h"
#include "convert_app/snippets.h"
#include "convert_rules/pipelines.h"
#include "convert_rules/search_list.h"
#include "window_common/script_runner.h"

namespace dede {
namespace {

namespace fs = std::filesystem;

// What one script run left behind: its exit status, the text it printed, and its error text.
struct Run {
    int status;
    std::string out;
    std::string err;
};

// The script's own prints and the form's messages go to the same stream, so out keeps them in the
// order they happened. take_output empties that stream, which lets a second run on the same
// fixture start without old text.
Run run(testing::ConverterFixture& fixture, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream err;
    const ScriptOutcome outcome = run_script(in, fixture.form(), fixture.output, err);
    return {outcome.exit_status, fixture.take_output(), err.str()};
}

// Binary mode keeps CR LF as written. The stream is a temporary, so the file is closed and
// complete when the function returns. The parent folder must exist already.
void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

// Expected texts come from the rule functions and the snippet table themselves, so these tests
// check that the script reaches the right control and the right rule, not what the rules produce.
class ConverterScriptTest : public QObject {
    Q_OBJECT

private slots:
    void scriptConvertsAndPrintsTheClipboard() {
        testing::ConverterFixture fixture;
        // The doubled backslashes reach the script as the characters \r\n, which the set command
        // turns into a real line break; the expected text below has the real bytes.
        const Run result =
            run(fixture,
                "set 编辑框1 {dede:list pagesize='5'}[field:title/]{/dede:list}\\r\\n<b>x</b>\n"
                "click 按钮2\n"
                "print clipboard\n"
                "click 按钮4\n"
                "print clipboard\n");
        QCOMPARE(result.status, 0);
        const std::string searched =
            convert_pc_search_list("{dede:list pagesize='5'}[field:title/]{/dede:list}\r\n<b>x</b>");
        // 按钮2 leaves its result in the box, so 按钮4 converts that result and not the original text.
        // The flag is true for code converted in the box; the batch passes false.
        QCOMPARE(result.out, searched + "\n" + convert_mobile_template(searched, true) + "\n");
    }

    void scriptDrivesSnippetsAndClear() {
        testing::ConverterFixture fixture;
        const fs::path saved = fs::path(fixture.program_dir.path().toStdString()) / "snippet.txt";
        // 按钮13 sits on the mobile page, which the script never brings forward: a click works on a
        // hidden page as well. The snippet goes through a file so that its exact bytes, line
        // breaks included, can be compared.
        const Run result = run(fixture,
                               "click 按钮13\n"
                               "save 编辑框1 " +
                                   saved.string() +
                                   "\n"
                                   "click 清空结果\n"
                                   "print 编辑框1\n");
        QCOMPARE(result.status, 0);
        // save and click print nothing, so the single line break is the print of the emptied box.
        QCOMPARE(result.out, std::string("\n"));
        std::ifstream in(saved, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        QCOMPARE(bytes, snippets()[2].text);
    }

    void scriptRunsABatch() {
        QTemporaryDir source;
        const fs::path folder = source.path().toStdString();
        write_file(folder / "index.htm", "<title>{dede:global.cfg_webname/}</title>");
        testing::ConverterFixture fixture;
        const std::string out_dir = fixture.program_dir.path().toStdString();
        // The first answer is the folder the dialog returns; the bare answer stands for a
        // cancelled dialog. Answers are queued, so each must come before the click that opens the
        // dialog.
        const Run result = run(fixture,
                               "page 选择夹1 2\n"
                               "answer " +
                                   folder.string() +
                                   "\n"
                                   "click 打开目录1\n"
                                   "print 编辑框2\n"
                                   "print 列表框1\n"
                                   "click PC转换\n"
                                   "answer\n"
                                   "click 打开目录1\n"
                                   "print 编辑框2\n"
                                   "print 列表框1\n"
                                   "print 选择夹1\n");
        QCOMPARE(result.status, 0);
        const std::string item = (folder / "index.htm").string();
        // After the open line comes an empty line, the folder box emptied by the cancel, and then
        // the file again, because a cancel keeps the list. The last line gives the current page
        // with its number, counted from 1.
        QCOMPARE(result.out, folder.string() + "\n" + item + "\n" + "message: 转换结果保存在" + out_dir +
                                 "/jieguo_PC/和/jieguo_M/中\nopen: " + out_dir + "\n\n" + item +
                                 "\n2 文件批量转换\n");
        QVERIFY(fs::exists(fs::path(out_dir) / "jieguo_PC" / "index.html"));
    }

    void shotsShowEachPageAtWindowSize() {
        testing::ConverterFixture fixture;
        const QString dir = fixture.program_dir.path();
        const Run result = run(fixture, ("click 按钮5\n"
                                         "shot " +
                                         dir +
                                         "/1.png\n"
                                         "page 选择夹1 2\n"
                                         "shot " +
                                         dir +
                                         "/2.png\n"
                                         "page 选择夹1 3\n"
                                         "shot " +
                                         dir + "/3.png\n")
                                            .toStdString());
        QCOMPARE(result.status, 0);
        QImage previous;
        for (const char* name : {"/1.png", "/2.png", "/3.png"}) {
            const QImage shot(dir + name);
            QCOMPARE(shot.height(), 523);  // as wide as the screen leaves room for, up to 1200
            QVERIFY(shot.width() > 600 && shot.width() <= 1200);
            // previous starts as a null image, so the first comparison always passes; a shot that
            // failed to load is caught by the height check above.
            QVERIFY2(shot != previous, name);  // each page draws differently
            previous = shot;
        }
    }

    void programRunsAScriptWithoutADisplay() {
        // A copy of the program in a temporary folder, so its results stay there.
        QTemporaryDir dir;
        // The results appear beside the program, so the copy decides where they go.
        const QString program = dir.filePath("dede_tpl_convert");
        QVERIFY(QFile::copy(QStringLiteral(DEDE_TPL_CONVERT), program));
        const fs::path folder = fs::path(dir.path().toStdString()) / "site";
        fs::create_directories(folder);
        write_file(folder / "search_m.htm", "{dede:list}[field:title/]{/dede:list}");
        const QString script = dir.filePath("run.txt");
        // 按钮9 overwrites the code box with snippet 4, which the final print shows after the two
        // lines of the batch.
        write_file(script.toStdString(), "answer " + folder.string() +
                                             "\nclick 打开目录1\nclick PC转换\nclick 按钮9\nprint 编辑框1\n");

        QProcess process;
        // With the display variables and the platform choice removed, the program has to pick a Qt
        // platform that needs no display by itself.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        process.start(program, {QStringLiteral("--script"), script});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const std::string out_dir = dir.path().toStdString();
        QCOMPARE(process.readAllStandardOutput().toStdString(),
                 "message: 转换结果保存在" + out_dir + "/jieguo_PC/和/jieguo_M/中\nopen: " + out_dir + "\n" +
                     snippets()[4].text + "\n");
        std::ifstream in(fs::path(out_dir) / "jieguo_M" / "search.html", std::ios::binary);
        const std::string converted{std::istreambuf_iterator<char>(in), {}};
        // search_m.htm takes two steps: the mobile search-list conversion, then the general mobile
        // one. Its result drops the _m and lands in jieguo_M as search.html.
        QCOMPARE(converted, convert_mobile_template(
                                convert_mobile_search_list("{dede:list}[field:title/]{/dede:list}"), false));
    }

    void malformedScriptStopsWithStatusTwo() {
        QTemporaryDir dir;
        const struct {
            const char* script;
            const char* error;
        } cases[] = {
            {"click 按钮1\nfrobnicate 编辑框1\n", "script line 2: unknown command \"frobnicate\""},
            {"click 按钮99\n", "script line 1: unknown control \"按钮99\""},
        };
        // Each round overwrites bad.txt and starts a new process, so no state passes from one case
        // to the next.
        for (const auto& [text, error] : cases) {
            const QString script = dir.filePath("bad.txt");
            write_file(script.toStdString(), text);
            QProcess process;
            process.start(QStringLiteral(DEDE_TPL_CONVERT), {QStringLiteral("--script"), script});
            QVERIFY(process.waitForFinished(60000));
            QCOMPARE(process.exitCode(), 2);
            QVERIFY2(process.readAllStandardError().contains(error), error);
        }
    }
};

}  // namespace dede

// The in-process tests create real widgets, so they too need the application object made here.
QTEST_MAIN(dede::ConverterScriptTest)
#include "converter_script_test.moc"
