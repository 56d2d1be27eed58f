// Our fixture theme converted whole with the completing stage: a folder
// NuvokCMS can take as its template folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "convert_app/batch_conversion.h"
#include "convert_app/category_templates.h"
#include "convert_app/command_line.h"
#include "convert_app/leftover_report.h"
#include "convert_rules/commented_constructs.h"
#include "support/scratch_folder.h"

namespace dede {
namespace {

// DEDE_FIXTURES gives the fixture root. Without it the path is relative, so the tests must then be
// started from the folder that holds tests/.
std::string fixture(const std::string& name) {
    const char* root = std::getenv("DEDE_FIXTURES");
    return std::string(root == nullptr ? "tests/fixtures" : root) + "/" + name;
}

// The template names the sample site's categories give, as the migrators
// write them: the file name, ".htm" made ".html".
std::set<std::string> sample_site_templates() {
    const std::string sql = ScratchFolder::read(fixture("dedecms/sample_site.sql"));
    // Only the text before the first archive insert is searched, so template paths in later rows
    // don't count. Without that marker find returns npos and the whole dump is kept.
    const std::string categories = sql.substr(0, sql.find("INSERT INTO dede_archives"));
    // Matches a quoted value such as '{style}/list_article.htm' and captures list_article, which
    // goes into the set as list_article.html. A template shared by several categories is kept
    // once.
    static const std::regex name(R"('\{style\}/([A-Za-z0-9_]+)\.htm')");
    std::set<std::string> names;
    for (std::sregex_iterator it(categories.begin(), categories.end(), name), end; it != end; ++it)
        names.insert((*it)[1].str() + ".html");
    return names;
}

TEST(CompletedTheme, IsATemplateFolderWithEveryTemplateTheSiteNames) {
    ScratchFolder out;
    const std::string theme = fixture("complete_theme");
    const std::vector<BatchResult> results =
        convert_files(list_folder_files(theme, true), out.path(), {theme, true});
    const std::filesystem::path folder = std::filesystem::path(out.path()) / "jieguo_PC";
    const std::set<std::string> names = sample_site_templates();
    // Guards the loop below: if the pattern matched nothing, a loop over an empty set would pass
    // without checking a single file.
    ASSERT_GE(names.size(), 10u);
    for (const std::string& name : names)
        EXPECT_TRUE(std::filesystem::exists(folder / "html" / name)) << name;
    for (const char* name :
         {"html/index.html", "html/search.html", "html/tags.html", "html/head.html", "wap/html/index.html",
          "wap/html/header.html", "wap/html/list_article.html", "style/site.css"})
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    std::size_t left = 0;
    for (const BatchResult& result : results) {
        // Stops at the first file without a result, since the next check reads that result back
        // from disk.
        ASSERT_TRUE(result.written()) << result.source_path;
        EXPECT_FALSE(has_uncommented_dede_construct(ScratchFolder::read(result.result_path)))
            << result.result_path;
        left += result.leftovers.size();
    }
    // What has no equivalent is still listed, each with what to do.
    EXPECT_GT(left, 0u);
    EXPECT_NE(leftover_csv(results, {theme, "2027-01-05 00:00:00"}).find("NuvokCMS"), std::string::npos);
    EXPECT_NE(ScratchFolder::read((folder / "html/index.html").string()).find("{nuvok:nav num=4 parent=0}"),
              std::string::npos);
}

TEST(CategoryTemplates, TheBatchNamesTheCategoriesWhoseTemplateTheThemeLacks) {
    ScratchFolder theme;
    theme.write("list_article.htm", "{dede:list}[field:title/]{/dede:list}");
    theme.write("m/list_article_m.htm", "{dede:list}[field:title/]{/dede:list}");
    ScratchFolder out;
    std::istringstream in;
    std::ostringstream stdout_text, stderr_text;
    // The theme holds one list page per kind, so other names in the sample categories come up
    // missing. Categories lacking the same template share one line, as 公司新闻 and 行业资讯 do below, and
    // the run still ends with status 0: a missing template is reported, not treated as a failure.
    const int status = run_command_line({"batch", theme.path(), "--recursive", "--out", out.path(),
                                         "--categories", fixture("nuvokcms/sample_categories.csv")},
                                        in, stdout_text, stderr_text, "/nowhere");
    EXPECT_EQ(status, 0) << stderr_text.str();
    const std::string text = stdout_text.str();
    EXPECT_NE(text.find("缺少模板：article_article.html（PC），分类：公司新闻（2）、行业资讯（3）\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("缺少模板：list_case.html（手机），分类：成功案例（9）\n"), std::string::npos)
        << text;
    // list_article.htm covers the PC name and m/list_article_m.htm the mobile one, so the prefix
    // without a kind must not occur at all.
    EXPECT_EQ(text.find("缺少模板：list_article.html"), std::string::npos) << text;

    std::string why;
    // The header row lacks the two template columns, so the read gives no value and puts the
    // reason in why.
    EXPECT_FALSE(read_site_categories("scode,name\n1,a\n", why));
    EXPECT_EQ(why, "the categories file has no listtpl and contenttpl columns");
    std::ostringstream ignored;
    // none.csv was never written, and a categories file that can't be read ends the run with
    // status 1.
    EXPECT_EQ(
        run_command_line({"batch", theme.path(), "--out", out.path(), "--categories", theme.file("none.csv")},
                         in, ignored, stderr_text, "/nowhere"),
        1);
}

TEST(CategoryTemplates, OurThemeHasEverySampleCategorysTemplate) {
    ScratchFolder out;
    const std::string theme = fixture("complete_theme");
    const std::vector<BatchResult> results =
        convert_files(list_folder_files(theme, true), out.path(), {theme, true});
    std::string why;
    const auto categories =
        read_site_categories(ScratchFolder::read(fixture("nuvokcms/sample_categories.csv")), why);
    // The value is dereferenced below, so the test has to stop here when reading failed.
    ASSERT_TRUE(categories) << why;
    std::vector<std::string> lines;
    for (const MissingTemplate& missing : missing_templates(*categories, results))
        lines.push_back(missing_template_line(missing));
    // The mobile set is the small one of DedeCMS's own: list and item pages.
    for (const std::string& line : lines) EXPECT_NE(line.find("（手机）"), std::string::npos) << line;
    // The prefix ends before the kind in brackets, so a missing list_article.html counts for PC
    // and mobile alike.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) { return l.starts_with("缺少模板：list_article.html"); }),
        0);
}

}  // namespace
}  // namespace dede
