#include "convert_app/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "support/scratch_folder.h"

namespace dede {
namespace {

struct Outcome {
    int status;
    std::string out, err;
};

Outcome run(const std::vector<std::string>& args, const std::string& input = "",
            const std::string& program_dir = "/nowhere") {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = run_command_line(args, in, out, err, program_dir);
    return {status, out.str(), err.str()};
}

std::string fixtures() {
    const char* folder = std::getenv("DEDE_FIXTURES");
    return folder == nullptr ? "tests/fixtures" : folder;
}

TEST(CommandLine, BadUsageGivesTheUsageLineAndStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"convert"},
        {"convert", "--pc", "--mobile"},
        {"convert", "--pc", "a.htm", "b.htm"},
        {"convert", "--pc", "--verbose"},
        {"search", "--pc", "--slides"},
        {"batch"},
        {"batch", "a", "b"},
        {"batch", "a", "--out"},
        {"batch", "a", "--pc"},
    };
    for (const auto& args : cases) {
        const Outcome result = run(args);
        EXPECT_EQ(result.status, 2) << testing::PrintToString(args);
        EXPECT_EQ(result.err.rfind("usage: dede_tpl_convert", 0), 0u) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

TEST(CommandLine, ConvertsStandardInputOrAFile) {
    const std::string slides = "{dede:myppt typeid='1'}[field:pic/]{/dede:myppt}";
    EXPECT_EQ(run({"convert", "--pc", "--slides"}, slides).out,
              "{nuvok:slide gid=1}[slide:src]{/nuvok:slide}");
    EXPECT_EQ(run({"convert", "--mobile"}, slides).out, slides);
    // Byte-order mark dropped, GBK read as GBK, output UTF-8.
    EXPECT_EQ(run({"convert", "--pc", "-"}, "\xEF\xBB\xBF{dede:global.cfg_tel/}").out,
              "{nuvok:companyphone}");
    EXPECT_EQ(run({"convert", "--pc"}, "<b>\xD6\xAF\xC3\xCE</b>").out, "<b>织梦</b>");

    ScratchFolder folder;
    const std::string file =
        folder.write("s.htm", "{dede:list}<a href=\"[field:arcurl/]\">x</a>{/dede:list}");
    EXPECT_EQ(run({"search", "--mobile", file}).out,
              "{nuvok:search num=15 order=oppose}<a href=\"[search:link]\">x</a>{/nuvok:search}");
    const Outcome missing = run({"convert", "--pc", folder.file("missing.htm")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.htm"), std::string::npos);
}

TEST(CommandLine, BatchConvertsTheSampleTemplates) {
    ScratchFolder out;
    const std::string folder = fixtures() + "/templates";
    const Outcome result = run({"batch", folder, "--out", out.path()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find(folder + "/index_m.htm -> " + out.file("jieguo_M/index.html") + "\n"),
              std::string::npos);
    EXPECT_TRUE(result.out.ends_with("转换结果保存在" + out.path() + "/jieguo_PC/和/jieguo_M/中\n"))
        << result.out;

    const std::string index = ScratchFolder::read(out.file("jieguo_PC/index.html"));
    EXPECT_NE(index.find("{include file=head.html}"), std::string::npos);
    EXPECT_NE(index.find("{nuvok:list scode=2 num=6}"), std::string::npos);
    EXPECT_NE(index.find("{dede:myppt typeid='1' row='4'}"), std::string::npos);  // slides stay in a batch
    EXPECT_NE(index.find("{dede:channel type='top' row='8'}"), std::string::npos);
    const std::string search = ScratchFolder::read(out.file("jieguo_PC/search.html"));
    EXPECT_NE(search.find("{nuvok:search num=10 order=oppose}"), std::string::npos);
    EXPECT_NE(search.find("[search:title len=36 mark=1]"), std::string::npos);
    const std::string mobile_search = ScratchFolder::read(out.file("jieguo_M/search.html"));
    EXPECT_NE(mobile_search.find("[search:title mark=1]</a> [search:link]"), std::string::npos);
    EXPECT_NE(
        ScratchFolder::read(out.file("jieguo_PC/style.html")).find("body { margin : 0 ; padding : 0 ;}"),
        std::string::npos);
}

TEST(CommandLine, BatchDefaultsToTheProgramDirectoryAndChecksTheFolder) {
    ScratchFolder program;
    ScratchFolder source;
    source.write("a.htm", "{dede:global.cfg_tel/}");
    EXPECT_EQ(run({"batch", source.path()}, "", program.path()).status, 0);
    EXPECT_EQ(ScratchFolder::read(program.file("jieguo_PC/a.html")), "{nuvok:companyphone}");

    ScratchFolder empty_out;
    const Outcome empty = run({"batch", ""}, "", empty_out.path());
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "请先设置打开文件目录\n");
    EXPECT_TRUE(std::filesystem::is_directory(empty_out.file("jieguo_M")));  // made before the check

    const Outcome missing = run({"batch", source.file("missing")}, "", empty_out.path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
}

}  // namespace
}  // namespace dede
