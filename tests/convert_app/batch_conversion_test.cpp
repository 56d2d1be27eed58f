/*
 * Runs whole batches on real scratch folders and checks both the reported outcomes and the files
 * left on disk. A batch starts from a list of paths, often made by list_folder_files;
 * convert_files reads each one, picks the rules by its name or folder, and writes below jieguo_PC
 * or jieguo_M. Results come back in the order of the list, which the checks by index depend on.
 * Expected text is mostly computed with the rule functions themselves, so these tests cover the
 * choice of rules and paths more than the rules.
 */
#include "convert_app/batch_conversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "common/file_bytes.h"
#include "common/text.h"
#include "convert_app/leftover_report.h"
#include "convert_app/unreadable_file.h"
#include "convert_rules/pipelines.h"
#include "convert_rules/search_list.h"
#include "support/scratch_folder.h"

namespace dede {
namespace {

// The fallback is a relative path, so without DEDE_FIXTURES the tests must be started from the
// folder that holds tests/fixtures.
std::string fixture(const std::string& name) {
    const char* root = std::getenv("DEDE_FIXTURES");
    return std::string(root == nullptr ? "tests/fixtures" : root) + "/" + name;
}

// Every file below `root`, relative to it, sorted.
std::vector<std::string> files_below(const std::string& root) {
    std::vector<std::string> files;
    // The iterator does not enter symbolic links to folders and gives entries in no fixed order,
    // hence the sort below. Folders are left out, so an empty result folder does not show in a
    // comparison.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(root).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

// The name is cut at its last dot and given .html: archive.tar.gz becomes archive.tar.html, and a
// name without a dot, or with only a leading one, leaves just .html. A "_m" before the extension
// selects jieguo_M and is dropped from the name.
TEST(ResultPath, FollowsKindAndBaseName) {
    struct Case {
        std::string source, expected;
    };
    const Case cases[] = {
        {"/t/index.htm", "/out/jieguo_PC/index.html"},
        {"/t/index.html", "/out/jieguo_PC/index.html"},
        {"/t/index_m.htm", "/out/jieguo_M/index.html"},
        {"/t/list_m.html", "/out/jieguo_M/list.html"},
        {"/t/Index_M.htm", "/out/jieguo_PC/Index_M.html"},     // the kind test is case-sensitive
        {"/t/a_m.htm.d/page.htm", "/out/jieguo_M/page.html"},  // a folder part counts too
        {"/t/style.css", "/out/jieguo_PC/style.html"},
        {"/t/archive.tar.gz", "/out/jieguo_PC/archive.tar.html"},
        {"/t/README", "/out/jieguo_PC/.html"},
        {"/t/.htaccess", "/out/jieguo_PC/.html"},
    };
    for (const Case& c : cases) EXPECT_EQ(result_path(c.source, "/out"), c.expected) << c.source;
    // A slash at the end of the output folder must not be doubled in the result path.
    EXPECT_EQ(result_path("/t/a.htm", "/out/"), "/out/jieguo_PC/a.html");
}

TEST(ListFolderFiles, ListsOwnFilesHiddenOnesIncluded) {
    ScratchFolder folder;
    folder.write("a.htm", "a");
    folder.write(".hidden.htm", "h");
    folder.write("sub/inner.htm", "i");
    std::vector<std::string> files = list_folder_files(folder.path());
    std::sort(files.begin(), files.end());
    // The paths come back with the folder in front, and neither the subfolder nor the file in it
    // is listed.
    EXPECT_EQ(files, (std::vector<std::string>{folder.file(".hidden.htm"), folder.file("a.htm")}));
    EXPECT_EQ(list_folder_files(folder.path() + "/"), list_folder_files(folder.path()));
    // A missing folder gives an empty list, not an exception, so a caller cannot tell it from an
    // empty folder by the list alone.
    EXPECT_TRUE(list_folder_files(folder.file("missing")).empty());
}

TEST(ReadTemplateFile, DecodesAndCutsAtTheTextEnd) {
    ScratchFolder folder;
    struct Case {
        std::string bytes, expected;
    };
    // Texts with a NUL need their length spelled out, or the string would end there. The literal
    // after \x1A is split because c and d are hex digits and would otherwise be taken into the
    // escape.
    const Case cases[] = {
        {"\xEF\xBB\xBF<p>织梦</p>", "<p>织梦</p>"},  // byte-order mark dropped
        {"<p>\xD6\xAF\xC3\xCE</p>", "<p>织梦</p>"},  // GBK bytes read as GBK
        {std::string("ab\0cd", 5), "ab"},            // NUL ends the text
        {"ab\x1A"
         "cd",
         "ab"},                                    // so does EOF
        {std::string("ab\xE4\xB8\0cd", 7), "ab"},  // a character cut by the NUL goes too
        // A lead byte takes only continuation bytes with it: the ASCII byte
        // after it stays, and the NUL or EOF after that still ends the text.
        {std::string("\xE4\x61\0cd", 5), gbk_to_utf8("\xE4\x61")},
        {"\xE4\x61\x1A", gbk_to_utf8("\xE4\x61")},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_template_file(folder.write("t.htm", c.bytes)).value_or("(unread)"), c.expected)
            << c.bytes;
    }
    EXPECT_EQ(read_template_file(folder.file("missing.htm")), std::nullopt);
    EXPECT_EQ(read_template_file(folder.path()), std::nullopt);  // a folder opens but does not read
}

TEST(ConvertFiles, ChoosesRulesPerFileAndWritesUtf8) {
    ScratchFolder source;
    ScratchFolder out;
    // The same text goes into three files, so any difference between their results comes from the
    // file name alone.
    const std::string list =
        "{dede:list pagesize='5'}<a href=\"[field:arcurl/]\">[field:title/]</a>{/dede:list}";
    const std::string slides = "{dede:myppt typeid='1'}[field:pic/]{/dede:myppt}";
    // index.htm and index.html both lead to jieguo_PC/index.html, so their order in this list
    // decides which text remains.
    const std::vector<std::string> files = {
        source.write("search.htm", list),
        source.write("search_m.htm", list),
        source.write("Search.htm", list),
        source.write("index.htm", "first"),
        source.write("index.html",
                     "\xEF\xBB\xBF"
                     "second " +
                         slides),
        source.write("gbk_m.htm", "<p>\xD6\xAF\xC3\xCE</p>"),
    };
    // The false at the end matches the one given to convert_pc_template and
    // convert_mobile_template below, so both sides of the comparisons work under the same setting.
    const std::vector<BatchResult> results = convert_files(files, out.path(), {}, {false});
    ASSERT_EQ(results.size(), files.size());
    for (const BatchResult& result : results) EXPECT_TRUE(result.written()) << result.result_path;
    EXPECT_EQ(results[1].result_path, out.file("jieguo_M/search.html"));

    // The search list rules run first and the general template rules on their result. In the other
    // order the general list rules would already have taken the dede:list tag.
    EXPECT_EQ(ScratchFolder::read(out.file("jieguo_PC/search.html")),
              convert_pc_template(convert_pc_search_list(list), false));
    EXPECT_EQ(ScratchFolder::read(out.file("jieguo_M/search.html")),
              convert_mobile_template(convert_mobile_search_list(list), false));
    // A literal check as well: the comparison above would also hold if the search rules changed
    // nothing.
    EXPECT_NE(ScratchFolder::read(out.file("jieguo_M/search.html")).find("[search:link]"), std::string::npos);
    // Only an exact "search" is the search page: the general list rules apply.
    EXPECT_EQ(ScratchFolder::read(out.file("jieguo_PC/Search.html")),
              "{nuvok:list num=5 order=oppose}<a href=\"[list:link]\">[list:title]</a>{/nuvok:list}");
    // The later file wins; the byte-order mark is gone; slides stay unconverted.
    EXPECT_EQ(ScratchFolder::read(out.file("jieguo_PC/index.html")), "second " + slides);
    EXPECT_EQ(ScratchFolder::read(out.file("jieguo_M/gbk.html")), "<p>织梦</p>");
}

TEST(ConvertFiles, CreatesBothFoldersAndReportsUnwritableResults) {
    ScratchFolder out;
    // An empty batch still creates both result folders, which the next part relies on to put an
    // obstacle in one of them.
    EXPECT_TRUE(convert_files({}, out.path()).empty());
    EXPECT_TRUE(std::filesystem::is_directory(out.file("jieguo_PC")));
    EXPECT_TRUE(std::filesystem::is_directory(out.file("jieguo_M")));
    // A folder in the way of the result file: nothing is written.
    std::filesystem::create_directories(out.file("jieguo_PC/blocked.html"));
    ScratchFolder source;
    const std::vector<BatchResult> results = convert_files({source.write("blocked.htm", "x")}, out.path());
    ASSERT_EQ(results.size(), 1u);
    // The source was read and only the write failed, so this result does not count as skipped.
    EXPECT_EQ(results[0].outcome, BatchOutcome::not_written);
    EXPECT_FALSE(results[0].skipped());
}

TEST(ConvertFiles, ReadsOnlyRegularReadableFiles) {
    ScratchFolder source;
    ScratchFolder out;
    // The batch below runs as an unprivileged user, who must be able to write into folders that
    // the test's own user made.
    open_to_everyone(out.path());
    const std::string good = source.write("good.htm", "{dede:global.cfg_tel/}");
    const std::string locked = source.write("locked.htm", "secret");
    make_unreadable(locked);
    const std::string fifo = source.file("pipe.htm");  // would block a reader forever
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Created ahead of the batch so that jieguo_PC can be opened to that user and can already hold
    // an earlier result.
    ASSERT_TRUE(create_result_folders(out.path()));
    open_to_everyone(out.file("jieguo_PC"));
    ASSERT_TRUE(write_file_bytes(out.file("jieguo_PC/locked.html"), "earlier result"));

    std::vector<BatchResult> results;
    {
        // Root reads files whatever their mode, so the locked file only counts as locked while
        // this object lives. The block ends before the checks, which need the test's own rights
        // again.
        Unprivileged user;
        ASSERT_FALSE(read_file_bytes(locked)) << "the locked file must be unreadable here";
        // The readable file comes last, which shows that four files passed over in a row do not
        // stop the batch.
        results = convert_files({fifo, locked, source.file("gone.htm"), source.path(), good}, out.path());
    }
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[0].outcome, BatchOutcome::not_regular_file);
    // A file without read permission and a missing one are reported alike.
    EXPECT_EQ(results[1].outcome, BatchOutcome::unreadable);
    EXPECT_EQ(results[2].outcome, BatchOutcome::unreadable);
    EXPECT_EQ(results[3].outcome, BatchOutcome::not_regular_file);  // a folder in the list
    EXPECT_TRUE(results[4].written());
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(results[i].skipped()) << i;
    // A file passed over leaves no empty result, and an earlier result stays.
    EXPECT_FALSE(std::filesystem::exists(out.file("jieguo_PC/pipe.html")));
    EXPECT_EQ(ScratchFolder::read(out.file("jieguo_PC/locked.html")), "earlier result");
    EXPECT_EQ(ScratchFolder::read(out.file("jieguo_PC/good.html")), "{nuvok:companyphone}");
}

TEST(ConvertFiles, PassesOverFilesThatAreNotText) {
    ScratchFolder source;
    ScratchFolder out;
    // The NUL sits at offset 8192, the first byte after the 8 KB that decide whether a file is
    // text. In early.htm it is at offset 8191, the last byte inside them.
    const std::string late_nul = std::string(8192, 'a') + std::string("\0tail", 5);
    const std::vector<BatchResult> results =
        convert_files({source.write("logo.png", ScratchFolder::read(fixture("theme/images/logo.png"))),
                       source.write("banner.jpg", ScratchFolder::read(fixture("theme/images/banner.jpg"))),
                       source.write("early.htm", std::string(8191, 'a') + std::string("\0", 1)),
                       source.write("late.htm", late_nul), source.write("style.css", "a  =  b")},
                      out.path(), {}, {false});
    ASSERT_EQ(results.size(), 5u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(results[i].outcome, BatchOutcome::not_text) << results[i].source_path;
        EXPECT_TRUE(results[i].skipped());
    }
    // The three files passed over leave nothing behind, not even an empty file.
    EXPECT_EQ(files_below(out.path()),
              (std::vector<std::string>{"jieguo_PC/late.html", "jieguo_PC/style.html"}));
    // A NUL past the first 8 KB still only ends the text; other text files
    // keep their one folder's way: converted under the name .html.
    EXPECT_EQ(ScratchFolder::read(out.file("jieguo_PC/late.html")), std::string(8192, 'a'));
    // The blanks around the sign are gone, so the stylesheet went through the rules and was not
    // copied.
    EXPECT_EQ(ScratchFolder::read(out.file("jieguo_PC/style.html")), "a=b");
}

TEST(ConvertFiles, FindsLeftoversAndResultsThatReplaceOthers) {
    ScratchFolder source;
    ScratchFolder out;
    const std::vector<BatchResult> results =
        convert_files({source.write("index.htm", "a"),
                       source.write("list.htm", "{dede:sql sql='x'}\n[field:id/]{/dede:sql}"),
                       source.write("index.html", "b"), source.write("index.shtml", "c")},
                      out.path(), {}, {false});
    ASSERT_EQ(results.size(), 4u);
    EXPECT_TRUE(results[0].leftovers.empty());
    // Line and column count from 1, and the column starts afresh on each line: [field:id/] is 11
    // characters long, so the closing tag after it stands at 12.
    EXPECT_EQ(results[1].leftovers, (std::vector<Leftover>{{1, 1, "dede:sql", "{dede:sql sql='x'}"},
                                                           {2, 1, "field:id", "[field:id/]"},
                                                           {2, 12, "/dede:sql", "{/dede:sql}"}}));
    // Each clash pairs a result with the one just before it on the same path: a, b and c give a-b
    // and b-c, not a-c. The clashes point into results, so that vector must outlive them and stay
    // unchanged.
    const std::vector<ResultClash> clashes = result_clashes(results);
    ASSERT_EQ(clashes.size(), 2u);
    EXPECT_EQ(clashes[0].earlier, &results[0]);
    EXPECT_EQ(clashes[0].later, &results[2]);
    EXPECT_EQ(clashes[1].earlier, &results[2]);
    EXPECT_EQ(clashes[1].later, &results[3]);
    EXPECT_EQ(ScratchFolder::read(out.file("jieguo_PC/index.html")), "c");
}

TEST(ThemeTree, ConvertsSubfoldersKeepingTheirPaths) {
    const std::string block =
        "{dede:arclist row='2'}<a href='[field:arcurl/]'>[field:title/]</a>{/dede:arclist}";
    const std::string pc = convert_pc_template(block, false);
    const std::string mobile = convert_mobile_template(block, false);
    // If both rule sets gave the same text, the comparisons below could not show which one had
    // run.
    ASSERT_NE(pc, mobile);

    ScratchFolder tree;
    ScratchFolder out;
    open_to_everyone(out.path());
    struct Expected {
        std::string source, result, text;
    };
    // A folder named m, wap or mobile, in any case, makes everything below it mobile and stays in
    // the result path. The ending _m does so for a single file, even below pc, and is removed.
    const Expected expected[] = {
        {"index.htm", "jieguo_PC/index.html", pc},
        {"index_m.htm", "jieguo_M/index.html", mobile},
        {"css/style.htm", "jieguo_PC/css/style.html", pc},
        {"m/index.htm", "jieguo_M/m/index.html", mobile},
        {"WAP/list.htm", "jieguo_M/WAP/list.html", mobile},
        {"Mobile/news/show.htm", "jieguo_M/Mobile/news/show.html", mobile},
        {"mall/m.htm", "jieguo_PC/mall/m.html", pc},  // only a folder's name counts
        {"pc/list_m.htm", "jieguo_M/pc/list.html", mobile},
    };
    for (const Expected& e : expected) tree.write(e.source, block);
    // One link to a file and one to a folder, both with targets inside the tree: following either
    // would convert the same template a second time.
    std::filesystem::create_symlink(tree.file("index.htm"), tree.file("link.htm"));
    std::filesystem::create_directory_symlink(tree.file("m"), tree.file("linked"));
    const std::string locked = tree.write("m/locked.htm", block);
    make_unreadable(locked);
    ASSERT_EQ(::mkfifo(tree.file("WAP/pipe").c_str(), 0644), 0);
    // The unprivileged user has to enter the real subfolders, or more than the locked file would
    // be unreadable. Links are left out so that no mode is changed through them.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.path()))
        if (entry.is_directory() && !entry.is_symlink()) open_to_everyone(entry.path().string());

    std::vector<std::string> own = list_folder_files(tree.path());
    std::sort(own.begin(), own.end());
    // Without the recursive flag the link to a file is listed, but the link to a folder is left
    // out like a folder.
    EXPECT_EQ(own, (std::vector<std::string>{tree.file("index.htm"), tree.file("index_m.htm"),
                                             tree.file("link.htm")}));

    // With the flag set, a linked folder is listed as one entry of its own, so the batch can
    // report it: 8 templates and 4 others make 12.
    const std::vector<std::string> files = list_folder_files(tree.path(), true);
    EXPECT_EQ(files.size(), std::size(expected) + 4);  // two links, the locked file, the FIFO
    std::vector<BatchResult> results;
    {
        Unprivileged user;
        // The tree's root is passed along so that result paths can keep the part below it.
        results = convert_files(files, out.path(), {tree.path(), true}, {false});
    }
    // Keyed by source path, because the order in which a folder is listed is not fixed.
    std::map<std::string, BatchOutcome> outcomes;
    for (const BatchResult& result : results) outcomes[result.source_path] = result.outcome;
    EXPECT_EQ(outcomes[tree.file("link.htm")], BatchOutcome::symbolic_link);
    EXPECT_EQ(outcomes[tree.file("linked")], BatchOutcome::symbolic_link);
    EXPECT_EQ(outcomes[locked], BatchOutcome::unreadable);
    EXPECT_EQ(outcomes[tree.file("WAP/pipe")], BatchOutcome::not_regular_file);
    for (const Expected& e : expected) {
        EXPECT_EQ(outcomes[tree.file(e.source)], BatchOutcome::converted) << e.source;
        EXPECT_EQ(ScratchFolder::read(out.file(e.result)), e.text) << e.source;
    }
    EXPECT_FALSE(std::filesystem::exists(out.file("jieguo_M/linked")));  // the link was not entered
}

TEST(ThemeTree, ConvertsTemplatesAndCopiesEveryOtherFileAsItIs) {
    ScratchFolder tree;
    // Works on a copy, so that a file can be added without touching the fixture.
    std::filesystem::copy(fixture("theme"), tree.path(), std::filesystem::copy_options::recursive);
    // These six bytes are <p> in UTF-16 with the low byte first; the NULs among them make the file
    // count as not text.
    tree.write("m/utf16.htm", std::string("<\0p\0>\0", 6));  // a template that is not text goes as it is
    ScratchFolder out;
    const std::vector<BatchResult> results =
        convert_files(list_folder_files(tree.path(), true), out.path(), {tree.path(), true}, {false});

    struct Expected {
        std::string source, result;
        BatchOutcome outcome;
    };
    // Only converted files get the ending .html, in lower case even for .HTML. Copied ones keep
    // their name, so utf16.htm stays .htm.
    const Expected expected[] = {
        {"index.htm", "jieguo_PC/index.html", BatchOutcome::converted},
        {"article_article.HTML", "jieguo_PC/article_article.html", BatchOutcome::converted},
        {"m/index.htm", "jieguo_M/m/index.html", BatchOutcome::converted},
        {"style/style.css", "jieguo_PC/style/style.css", BatchOutcome::copied},
        {"js/common.js", "jieguo_PC/js/common.js", BatchOutcome::copied},
        {"images/logo.png", "jieguo_PC/images/logo.png", BatchOutcome::copied},
        {"images/banner.jpg", "jieguo_PC/images/banner.jpg", BatchOutcome::copied},
        {"m/css/m.css", "jieguo_M/m/css/m.css", BatchOutcome::copied},
        {"m/utf16.htm", "jieguo_M/m/utf16.htm", BatchOutcome::copied},
    };
    // The table must name every file of the theme fixture, so a file added there needs a row here.
    ASSERT_EQ(results.size(), std::size(expected));
    std::map<std::string, const BatchResult*> by_source;
    for (const BatchResult& result : results) by_source[result.source_path] = &result;
    std::vector<std::string> result_files;
    for (const Expected& e : expected) {
        // A path without a result gives a null pointer here, which the assertion stops before it
        // is used.
        const BatchResult* result = by_source[tree.file(e.source)];
        ASSERT_NE(result, nullptr) << e.source;
        EXPECT_EQ(result->outcome, e.outcome) << e.source;
        EXPECT_EQ(result->result_path, out.file(e.result)) << e.source;
        const std::string bytes = ScratchFolder::read(tree.file(e.source));
        const bool mobile = e.result.starts_with("jieguo_M");
        // Copies are compared byte for byte with their source, converted files with the rules of
        // the folder they went to.
        const std::string wanted = e.outcome == BatchOutcome::copied ? bytes
                                   : mobile                          ? convert_mobile_template(bytes, false)
                                                                     : convert_pc_template(bytes, false);
        EXPECT_EQ(ScratchFolder::read(out.file(e.result)), wanted) << e.source;
        result_files.push_back(e.result);
    }
    std::sort(result_files.begin(), result_files.end());
    EXPECT_EQ(files_below(out.path()), result_files);  // nothing else
    // The rules' placeholders are leftovers like the tags they could not convert.
    EXPECT_EQ(batch_totals_text(batch_totals(results)), "未转换：6 处，2 个文件，原样复制：6 个文件");

    // The result tree converted again into its own place: its copies stay whole.
    const std::string again = out.file("jieguo_PC");
    // Source and result are the same file here: images/logo.png below jieguo_PC leads back to
    // jieguo_PC/images/logo.png. A copy that opened its target for writing first would empty the
    // picture before reading it.
    convert_files(list_folder_files(again, true), out.path(), {again, true}, {false});
    EXPECT_EQ(ScratchFolder::read(out.file("jieguo_PC/images/logo.png")),
              ScratchFolder::read(tree.file("images/logo.png")));
}

}  // namespace
}  // namespace dede
