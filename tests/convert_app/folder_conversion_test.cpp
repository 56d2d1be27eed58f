/*
 * Tests the conversion of a folder: choosing one fills the folder box 编辑框2 and the list 列表框1, and
 * PC转换 converts the listed files into jieguo_PC and jieguo_M under the program folder. The tests
 * write a small source tree, drive the window through the fixture and look at the result files,
 * the printed message and the report. Where contents are compared, the expected text comes from
 * the rule functions, so a failure points to listing, naming, reading or the order of steps. The
 * order is choose, click, then take_output, which also empties the collected text.
 */
#include "convert_app/folder_conversion.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "common/text.h"
#include "convert_app/converter_fixture.h"
#include "convert_app/unreadable_file.h"
#include "convert_rules/pipelines.h"
#include "convert_rules/search_list.h"
#include "support/memory_form.h"

namespace dede {
namespace {

namespace fs = std::filesystem;

// A list block that the search-list conversion and the general rules treat
// differently, so the results show which path a file took.
const std::string kSearchPage =
    "<ul>{dede:list pagesize='8' titlelen='30'}<li><a href=\"[field:arcurl/]\">[field:title/]</a> "
    "[field:pubdate function=\"MyDate('m-d',@me)\"/]</li>{/dede:list}</ul>";

// Makes the parent folders first, so a test can write sub/inner.htm in one call. Binary mode keeps
// the GBK bytes and line breaks as given.
void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that can't be opened reads as an empty text, so a comparison proves that a result exists
// only when the expected text isn't empty.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// What the batch should write for an ordinary PC file; the flag is false for files, as in mobile
// below.
std::string pc(const std::string& text) { return convert_pc_template(text, false); }
std::string mobile(const std::string& text) { return convert_mobile_template(text, false); }

// Works on a copy, so the caller keeps the order it had. The order is by bytes: a leading dot,
// then capitals, then small letters.
std::vector<std::string> sorted(std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    return items;
}

// Names of the direct entries, subfolders included, sorted because a directory is read in no fixed
// order. A missing folder throws, which fails the test.
std::vector<std::string> result_files(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return sorted(names);
}

}  // namespace

class FolderConversionTest : public QObject {
    Q_OBJECT

    // The source folder of the batch tests.
    struct Site {
        // Removes the tree when the Site is destroyed, so a Site has to live until the batch and
        // the comparisons are done.
        QTemporaryDir dir;
        fs::path root() const { return dir.path().toStdString(); }
        // Ten files at the top, each for a case of its own, and one in a subfolder that a plain
        // listing must leave out. search.htm and Search.htm differ only in case, so the tree needs
        // a file system that tells them apart.
        Site() {
            write_file(root() / "index.htm", "<p>{dede:global.cfg_webname/} htm</p>");
            write_file(root() / "index.html", "<p>{dede:global.cfg_webname/} html</p>");
            write_file(root() / "index_m.htm", "<p>{dede:global.cfg_webname/} 手机</p>");
            write_file(root() / "search.htm", kSearchPage);
            write_file(root() / "search_m.htm", kSearchPage);
            write_file(root() / "Search.htm", kSearchPage);
            write_file(root() / "README", "{dede:global.cfg_webname/}");
            write_file(root() / ".hidden.css", "body { color: red }");
            write_file(root() / "gbk.htm",
                       "<p>\xD6\xD0\xCE\xC4\xB1\xEA\xCC\xE2</p>");  // 中文标题 saved as GBK
            write_file(root() / "bom.htm", "\xEF\xBB\xBF<p>带签名</p>");
            write_file(root() / "sub" / "inner.htm", "inner");
        }
        std::string path(const char* name) const { return (root() / name).string(); }
    };

    // The answer has to be queued before the click, because the click opens the dialog and takes
    // the answer at once. nullopt stands for a cancelled dialog.
    static void choose(testing::ConverterFixture& fixture, std::optional<std::string> folder) {
        fixture.form().queue_dialog_answer(std::move(folder));
        fixture.click("打开目录1");
    }

private slots:
    void choosingAFolderListsItsOwnFilesOnly() {
        Site site;
        testing::ConverterFixture fixture;
        // The stale item shows that choosing a folder replaces the list and doesn't add to it.
        fixture.form().set_list_items("列表框1", {"stale"});
        choose(fixture, site.root().string());

        QCOMPARE(fixture.form().text("编辑框2"), site.root().string());
        std::vector<std::string> expected;
        for (const char* name : {".hidden.css", "README", "Search.htm", "bom.htm", "gbk.htm", "index.htm",
                                 "index.html", "index_m.htm", "search.htm", "search_m.htm"})
            expected.push_back(site.path(name));
        // expected is written in byte order already, so only the actual list is sorted. Neither
        // sub nor sub/inner.htm may appear.
        QCOMPARE(sorted(fixture.form().list_items("列表框1")), expected);
    }

    void folderDialogHasItsTitleAndListingLetsEventsThroughOnce() {
        Site site;
        testing::MemoryForm form;
        form.list_boxes["列表框1"] = {"stale"};
        form.dialog_answers.push_back(site.root().string());
        std::vector<std::size_t> listed_during_events;
        // Notes the length of the list at each moment the code lets the window handle events,
        // which a real window wouldn't reveal.
        form.on_process_events = [&] { listed_during_events.push_back(form.list_items("列表框1").size()); };
        choose_source_folder(form);
        QCOMPARE(form.dialog_titles, std::vector<std::string>{"请选择文件夹"});
        // The old items are gone before the window handles its events.
        QCOMPARE(listed_during_events, std::vector<std::size_t>{0});
        // The list was empty at the one event round and holds ten files now, so it is filled after
        // that round.
        QCOMPARE(form.list_items("列表框1").size(), std::size_t{10});
    }

    void cancellingEmptiesTheFolderBoxAndKeepsTheList() {
        Site site;
        testing::ConverterFixture fixture;
        choose(fixture, site.root().string());
        const auto listed = fixture.form().list_items("列表框1");
        // A cancel still changes something: the folder box becomes empty, and a batch started now
        // would stop with a message although the list is full.
        choose(fixture, std::nullopt);
        QCOMPARE(fixture.form().text("编辑框2"), std::string());
        QCOMPARE(fixture.form().list_items("列表框1"), listed);
    }

    void batchWritesEachFileByItsKindAndName() {
        Site site;
        testing::ConverterFixture fixture;
        choose(fixture, site.root().string());
        fixture.click("PC转换");

        const fs::path out = fixture.program_dir.path().toStdString();
        // The message uses the platform's own separator, so the expected text is built from it as
        // well.
        const std::string sep(1, fs::path::preferred_separator);
        QCOMPARE(fixture.take_output(), "message: 转换结果保存在" + out.string() + sep + "jieguo_PC" + sep +
                                            "和" + sep + "jieguo_M" + sep + "中\nopen: " + out.string() +
                                            "\n");

        const fs::path pc_dir = out / "jieguo_PC";
        const fs::path m_dir = out / "jieguo_M";
        // The ending is cut and .html added: .hidden.css gives .hidden.html, while README, which
        // has no dot, loses its whole name and gives .html. The ten sources make nine results,
        // seven here and two mobile ones, because index.htm and index.html share a name.
        QCOMPARE(result_files(pc_dir),
                 (std::vector<std::string>{".hidden.html", ".html", "Search.html", "bom.html", "gbk.html",
                                           "index.html", "search.html"}));
        // The _m is dropped from the result name, so index_m.htm becomes index.html and is kept
        // apart from the PC page by its folder alone.
        QCOMPARE(result_files(m_dir), (std::vector<std::string>{"index.html", "search.html"}));

        // index.htm and index.html meet in one result: the later in the list wins.
        const auto listed = fixture.form().list_items("列表框1");
        const auto htm = std::find(listed.begin(), listed.end(), site.path("index.htm"));
        const auto html = std::find(listed.begin(), listed.end(), site.path("index.html"));
        // The order of the list isn't fixed, so the winner is worked out from the two positions:
        // the one further back was written last.
        const char* winner = htm > html ? "index.htm" : "index.html";
        QCOMPARE(read_file(pc_dir / "index.html"), pc(read_file(site.root() / winner)));

        QCOMPARE(read_file(m_dir / "index.html"), mobile(read_file(site.root() / "index_m.htm")));
        QCOMPARE(read_file(pc_dir / ".html"), pc(read_file(site.root() / "README")));
        QCOMPARE(read_file(pc_dir / ".hidden.html"), pc(read_file(site.root() / ".hidden.css")));

        // A GBK-saved file is read as GBK; a byte-order mark is dropped.
        QCOMPARE(read_file(pc_dir / "gbk.html"), pc("<p>中文标题</p>"));
        QCOMPARE(read_file(pc_dir / "bom.html"), pc("<p>带签名</p>"));

        // Only the exact names search and search_m get the search-list conversion first.
        QVERIFY(pc(convert_pc_search_list(kSearchPage)) != pc(kSearchPage));
        QCOMPARE(read_file(pc_dir / "search.html"), pc(convert_pc_search_list(kSearchPage)));
        QCOMPARE(read_file(m_dir / "search.html"), mobile(convert_mobile_search_list(kSearchPage)));
        QCOMPARE(read_file(pc_dir / "Search.html"), pc(kSearchPage));

        // The sources are untouched.
        QCOMPARE(read_file(site.root() / "search.htm"), kSearchPage);
    }

    void aFolderWhosePathHoldsTheMobileMarkMakesEveryFileMobile() {
        QTemporaryDir dir;
        // This is a folder in spite of its ending. The mark is looked for in the whole path, so
        // page.htm counts as mobile although its own name has no mark.
        const fs::path folder = fs::path(dir.path().toStdString()) / "site_m.htm";
        write_file(folder / "page.htm", "<p>{dede:global.cfg_webname/}</p>");
        write_file(folder / "list_m.htm", "<p>{dede:global.cfg_webname/} m</p>");
        testing::ConverterFixture fixture;
        choose(fixture, folder.string());
        fixture.click("PC转换");

        const fs::path out = fixture.program_dir.path().toStdString();
        // The PC folder is made even though no file goes into it.
        QVERIFY(fs::is_empty(out / "jieguo_PC"));
        QCOMPARE(result_files(out / "jieguo_M"), (std::vector<std::string>{"list.html", "page.html"}));
        QCOMPARE(read_file(out / "jieguo_M" / "page.html"), mobile(read_file(folder / "page.htm")));
    }

    void emptyFolderBoxStopsAfterMakingTheResultFolders() {
        Site site;
        testing::ConverterFixture fixture;
        // The list is filled by hand while the folder box stays empty, which shows that the box
        // decides whether the batch goes on.
        fixture.form().set_list_items("列表框1", {site.path("index.htm")});
        fixture.click("PC转换");

        // The output is the message alone, with no open line, since the batch stops there.
        QCOMPARE(fixture.take_output(), std::string("message: 请先设置打开文件目录\n"));
        const fs::path out = fixture.program_dir.path().toStdString();
        QVERIFY(fs::is_directory(out / "jieguo_PC") && fs::is_empty(out / "jieguo_PC"));
        QVERIFY(fs::is_directory(out / "jieguo_M") && fs::is_empty(out / "jieguo_M"));
    }

    void aFolderWithOnlySubfoldersConvertsNothingButStillReports() {
        QTemporaryDir dir;
        write_file(fs::path(dir.path().toStdString()) / "sub" / "a.htm", "a");
        testing::ConverterFixture fixture;
        choose(fixture, dir.path().toStdString());
        // The list is empty but the folder box is set, so the batch runs through with nothing to
        // convert and ends with its usual message and open line.
        QVERIFY(fixture.form().list_items("列表框1").empty());
        fixture.click("PC转换");

        const std::string output = fixture.take_output();
        QVERIFY(output.starts_with("message: 转换结果保存在"));
        QVERIFY(output.ends_with("open: " + fixture.program_dir.path().toStdString() + "\n"));
        QVERIFY(fs::is_empty(fixture.program_dir.path().toStdString() + "/jieguo_PC"));
    }

    void leftoversGetAReportBesideTheResultFolders() {
        QTemporaryDir dir;
        const fs::path root = dir.path().toStdString();
        write_file(root / "a.htm", "<p>{dede:global.cfg_tel/}</p>");
        write_file(root / "b.htm", "{dede:sql sql=\"select '<b>&amp;'\"}\n[field:id/]{/dede:sql}");
        write_file(root / "c.htm", "[field:id/]");
        testing::ConverterFixture fixture;
        choose(fixture, root.string());
        fixture.click("PC转换");

        // Message lines print escaped in scripted mode.
        const fs::path out = fixture.program_dir.path().toStdString();
        const fs::path report = out / "未转换标签报告.html";
        const std::string output = fixture.take_output();
        // The message's own line break appears as a backslash and an n, while the real line break
        // after the report path ends the message line.
        QVERIFY2(output.find("中\\n未转换：4 处，2 个文件，报告：" + report.string() + "\nopen: ") !=
                     std::string::npos,
                 output.c_str());
        const std::string html = read_file(report);
        // Every text escaped; one table per file holding leftovers; a summary by tag.
        QVERIFY(html.find("<td>{dede:sql sql=&quot;select &#39;&lt;b&gt;&amp;amp;&#39;&quot;}</td>") !=
                std::string::npos);
        QVERIFY(html.find("<h2>" + (out / "jieguo_PC" / "b.html").string() + "</h2>") != std::string::npos);
        QVERIFY(html.find("<h2>" + (out / "jieguo_PC" / "c.html").string() + "</h2>") != std::string::npos);
        QVERIFY(html.find("jieguo_PC/a.html") == std::string::npos);
        QVERIFY(html.find("<tr><td>field:id</td><td>2</td><td>2</td></tr>") != std::string::npos);
        QVERIFY(html.find("<tr><td>2</td><td>1</td><td>field:id</td><td>[field:id/]</td><td>") !=
                std::string::npos);
        QVERIFY(html.find("<p>未转换：4 处，2 个文件</p>") != std::string::npos);
        QCOMPARE(result_files(out / "jieguo_PC"), (std::vector<std::string>{"a.html", "b.html", "c.html"}));

        // Nothing left: the message is as before and the old report is gone.
        choose(fixture, std::nullopt);
        // Box and list are set by hand to leave a.htm alone in the list. b.htm and c.htm are still
        // in the folder, so this also shows that the batch goes by the list and doesn't read the
        // folder again.
        fixture.form().set_text("编辑框2", root.string());
        fixture.form().set_list_items("列表框1", {(root / "a.htm").string()});
        fixture.click("PC转换");
        QVERIFY(fixture.take_output().find("未转换") == std::string::npos);
        // A report from an earlier run would describe results that no longer apply, so a run
        // without leftovers removes it.
        QVERIFY(!fs::exists(report));
    }

    void subfolderBoxConvertsAWholeThemeTree() {
        QTemporaryDir dir;
        const fs::path root = dir.path().toStdString();
        const std::string page = "<p>{dede:global.cfg_webname/}</p>";
        write_file(root / "index.htm", page);
        write_file(root / "m" / "index.htm", page);
        write_file(root / "wap" / "news" / "list.htm", page);
        write_file(root / "images" / "style.css", "body {}");
        write_file(root / "m" / "locked.htm", page);
        make_unreadable((root / "m" / "locked.htm").string());
        fs::create_symlink(root / "index.htm", root / "m" / "link.htm");
        // A temporary folder is open to its owner alone. The batch below runs as an unprivileged
        // user, who has to get through each folder on the way to the files.
        for (const fs::path& folder :
             {root, root / "m", root / "wap", root / "wap" / "news", root / "images"})
            open_to_everyone(folder.string());

        testing::ConverterFixture fixture;
        // The results are written here by the same unprivileged user.
        open_to_everyone(fixture.program_dir.path().toStdString());
        auto* subfolders = qobject_cast<QCheckBox*>(fixture.form().find_control("选择框1"));
        QVERIFY(subfolders != nullptr);
        QCOMPARE(subfolders->text(), QStringLiteral("包含子文件夹"));
        QVERIFY(!subfolders->isChecked());
        choose(fixture, root.string());
        QCOMPARE(fixture.form().list_items("列表框1"),
                 std::vector<std::string>{(root / "index.htm").string()});
        // The nine stages' layout and output; the completed theme has tests of its own.
        qobject_cast<QCheckBox*>(fixture.form().find_control("选择框2"))->setChecked(false);
        subfolders->setChecked(true);  // lists the folder again, subfolders included
        QCOMPARE(fixture.form().list_items("列表框1").size(), std::size_t{6});
        {
            // A superuser can read a file whatever its mode bits say, so locked.htm would be
            // converted without this. The block ends right after the click, and the checks run
            // with the usual rights again.
            Unprivileged user;
            fixture.click("PC转换");
        }

        const fs::path out = fixture.program_dir.path().toStdString();
        QCOMPARE(read_file(out / "jieguo_PC" / "index.html"), pc(page));
        // With subfolders included, the style sheet keeps its name and bytes; the plain batch
        // turns style.css into style.html.
        QCOMPARE(read_file(out / "jieguo_PC" / "images" / "style.css"), std::string("body {}"));
        // Files under m or wap go to jieguo_M although their names have no _m, and the subfolder
        // path is kept below it. This lets several index.htm files stand side by side.
        QCOMPARE(read_file(out / "jieguo_M" / "m" / "index.html"), mobile(page));
        QCOMPARE(read_file(out / "jieguo_M" / "wap" / "news" / "list.html"), mobile(page));
        QVERIFY(!fs::exists(out / "jieguo_M" / "m" / "locked.html"));
        QVERIFY(!fs::exists(out / "jieguo_M" / "m" / "link.html"));
        const std::string output = fixture.take_output();
        QVERIFY2(output.find("中\\n跳过（") != std::string::npos, output.c_str());
        QVERIFY(output.find("\\n跳过（无法读取）：" + (root / "m" / "locked.htm").string() + "\\n") !=
                std::string::npos);
        // The count line is shown even with zero leftovers, because a file was copied as it is. It
        // follows the skipped files, one line for each, with the reason in brackets.
        QVERIFY(output.find("\\n跳过（符号链接）：" + (root / "m" / "link.htm").string() +
                            "\\n未转换：0 处，0 个文件，原样复制：1 个文件\nopen: ") != std::string::npos);

        // Clearing the box lists the folder again as well, so the list shrinks back to the one
        // file at the top.
        subfolders->setChecked(false);
        QCOMPARE(fixture.form().list_items("列表框1"),
                 std::vector<std::string>{(root / "index.htm").string()});
    }

    void filesThatAreNotTextArePassedOverWithALine() {
        QTemporaryDir dir;
        const fs::path root = dir.path().toStdString();
        // The length is given because the data holds zero bytes, where a plain C string would end:
        // 8 bytes of signature, 4 of length and 4 of IHDR make 16.
        write_file(root / "logo.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16));
        write_file(root / "style.css", "a  =  b");
        testing::ConverterFixture fixture;
        choose(fixture, root.string());
        fixture.click("PC转换");

        const std::string output = fixture.take_output();
        // Without subfolders, a file that isn't text is skipped and named in the message. With
        // subfolders included it is copied as it is, as the next test counts.
        QVERIFY2(output.find("中\\n跳过（不是文本文件）：" + (root / "logo.png").string() + "\nopen: ") !=
                     std::string::npos,
                 output.c_str());
        const fs::path out = fixture.program_dir.path().toStdString();
        QCOMPARE(result_files(out / "jieguo_PC"), std::vector<std::string>{"style.html"});
    }

    void theReportNamesSourcesFolderDateAndPlaceholders() {
        QTemporaryDir dir;
        const fs::path root = dir.path().toStdString();
        // The block names no category, so the conversion puts in a placeholder that has to be
        // filled by hand, and this counts as a leftover.
        write_file(root / "m" / "list.htm",
                   "<ul>\n{dede:arclist row='3'}<li>[field:title/]</li>{/dede:arclist}</ul>");
        write_file(root / "m" / "logo.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16));
        testing::ConverterFixture fixture;
        choose(fixture, root.string());
        qobject_cast<QCheckBox*>(fixture.form().find_control("选择框2"))->setChecked(false);
        // Ticking the box lists the folder again. Both files are in m, so without this the list
        // would stay empty and nothing would be converted.
        qobject_cast<QCheckBox*>(fixture.form().find_control("选择框1"))->setChecked(true);
        fixture.click("PC转换");

        const fs::path out = fixture.program_dir.path().toStdString();
        const std::string output = fixture.take_output();
        QVERIFY2(output.find("\\n未转换：1 处，1 个文件，原样复制：1 个文件，报告：") != std::string::npos,
                 output.c_str());
        const std::string html = read_file(out / "未转换标签报告.html");
        QVERIFY2(html.find("<p>转换的文件夹：" + root.string() + "</p>") != std::string::npos, html.c_str());
        // The time differs from run to run, so only its shape is checked: four digits for the
        // year, two for each other part.
        QVERIFY(
            std::regex_search(html, std::regex("<p>日期：\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}</p>")));
        // The heading gives the result file and the line below it the source, here m/list.html and
        // m/list.htm, so a reader can go back to the original.
        QVERIFY(html.find("<h2>" + (out / "jieguo_M" / "m" / "list.html").string() + "</h2>\n<p>源文件：" +
                          (root / "m" / "list.htm").string() + "</p>") != std::string::npos);
        QVERIFY(html.find("<tr><td>2</td><td>19</td><td>手动指定</td><td>请手动指定一下分类ID</td><td>") !=
                std::string::npos);
        // In the summary the placeholders are grouped under a kind of their own, as tags are under
        // their names.
        QVERIFY(html.find("<tr><td>手动指定</td><td>1</td><td>1</td></tr>") != std::string::npos);
    }
};

}  // namespace dede

QTEST_MAIN(dede::FolderConversionTest)
#include "folder_conversion_test.moc"
