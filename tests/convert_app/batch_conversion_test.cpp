#include "convert_app/batch_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/text.h"
#include "support/scratch_folder.h"
#include "convert_rules/pipelines.h"
#include "convert_rules/search_list.h"

namespace dede {
namespace {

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
    EXPECT_EQ(result_path("/t/a.htm", "/out/"), "/out/jieguo_PC/a.html");
}

TEST(ListFolderFiles, ListsOwnFilesHiddenOnesIncluded) {
    ScratchFolder folder;
    folder.write("a.htm", "a");
    folder.write(".hidden.htm", "h");
    folder.write("sub/inner.htm", "i");
    std::vector<std::string> files = list_folder_files(folder.path());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{folder.file(".hidden.htm"), folder.file("a.htm")}));
    EXPECT_EQ(list_folder_files(folder.path() + "/"), list_folder_files(folder.path()));
    EXPECT_TRUE(list_folder_files(folder.file("missing")).empty());
}

TEST(ReadTemplateFile, DecodesAndCutsAtTheTextEnd) {
    ScratchFolder folder;
    struct Case {
        std::string bytes, expected;
    };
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
        EXPECT_EQ(read_template_file(folder.write("t.htm", c.bytes)), c.expected) << c.bytes;
    }
    EXPECT_EQ(read_template_file(folder.file("missing.htm")), "");
}

TEST(ConvertFiles, ChoosesRulesPerFileAndWritesUtf8) {
    ScratchFolder source;
    ScratchFolder out;
    const std::string list =
        "{dede:list pagesize='5'}<a href=\"[field:arcurl/]\">[field:title/]</a>{/dede:list}";
    const std::string slides = "{dede:myppt typeid='1'}[field:pic/]{/dede:myppt}";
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
    const std::vector<BatchResult> results = convert_files(files, out.path());
    ASSERT_EQ(results.size(), files.size());
    for (const BatchResult& result : results) EXPECT_TRUE(result.written) << result.result_path;
    EXPECT_EQ(results[1].result_path, out.file("jieguo_M/search.html"));

    EXPECT_EQ(ScratchFolder::read(out.file("jieguo_PC/search.html")),
              convert_pc_template(convert_pc_search_list(list), false));
    EXPECT_EQ(ScratchFolder::read(out.file("jieguo_M/search.html")),
              convert_mobile_template(convert_mobile_search_list(list), false));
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
    EXPECT_TRUE(convert_files({}, out.path()).empty());
    EXPECT_TRUE(std::filesystem::is_directory(out.file("jieguo_PC")));
    EXPECT_TRUE(std::filesystem::is_directory(out.file("jieguo_M")));
    // A folder in the way of the result file: nothing is written.
    std::filesystem::create_directories(out.file("jieguo_PC/blocked.html"));
    const std::vector<BatchResult> results = convert_files({out.file("missing/blocked.htm")}, out.path());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].written);
}

}  // namespace
}  // namespace dede
