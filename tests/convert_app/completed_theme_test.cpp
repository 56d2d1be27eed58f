// Our fixture theme converted whole with the completing stage: a folder
// NuvokCMS can take as its template folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "convert_app/batch_conversion.h"
#include "convert_app/leftover_report.h"
#include "convert_rules/commented_constructs.h"
#include "support/scratch_folder.h"

namespace dede {
namespace {

std::string fixture(const std::string& name) {
    const char* root = std::getenv("DEDE_FIXTURES");
    return std::string(root == nullptr ? "tests/fixtures" : root) + "/" + name;
}

// The template names the sample site's categories give, as the migrators
// write them: the file name, ".htm" made ".html".
std::set<std::string> sample_site_templates() {
    const std::string sql = ScratchFolder::read(fixture("dedecms/sample_site.sql"));
    const std::string categories = sql.substr(0, sql.find("INSERT INTO dede_archives"));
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
    ASSERT_GE(names.size(), 10u);
    for (const std::string& name : names)
        EXPECT_TRUE(std::filesystem::exists(folder / "html" / name)) << name;
    for (const char* name :
         {"html/index.html", "html/search.html", "html/tags.html", "html/head.html", "wap/html/index.html",
          "wap/html/header.html", "wap/html/list_article.html", "style/site.css"})
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    std::size_t left = 0;
    for (const BatchResult& result : results) {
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

}  // namespace
}  // namespace dede
