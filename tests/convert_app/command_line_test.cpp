#include "convert_app/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

#include "convert_app/unreadable_file.h"
#include "support/scratch_folder.h"

namespace dede {
namespace {

// Holds copies of both streams' text, so a test can look at them after the streams are gone.
struct Outcome {
    int status;
    std::string out, err;
};

// The default program directory is a path not expected to exist: a batch without --out puts its
// results in the program directory, so a test that relies on this must pass a folder of its own.
Outcome run(const std::vector<std::string>& args, const std::string& input = "",
            const std::string& program_dir = "/nowhere") {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = run_command_line(args, in, out, err, program_dir);
    return {status, out.str(), err.str()};
}

// The fallback is relative, so without DEDE_FIXTURES the tests must be started from the folder
// that holds tests/. A variable that is set but empty is not null and is used as it is.
std::string fixtures() {
    const char* folder = std::getenv("DEDE_FIXTURES");
    return folder == nullptr ? "tests/fixtures" : folder;
}

TEST(CommandLine, BadUsageGivesTheUsageLineAndStatusTwo) {
    // Each entry breaks one rule, in this order: no command, unknown command, no side chosen, both
    // sides chosen, two input files, unknown option, --slides outside convert, batch without a
    // folder, batch with two, --out without its value, and a side given to batch.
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
        // Searching backwards from position 0 can match only at the very start, so 0 means that
        // the text begins with the usage line.
        EXPECT_EQ(result.err.rfind("usage: dede_tpl_convert", 0), 0u) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

TEST(CommandLine, ConvertsStandardInputOrAFile) {
    const std::string slides = "{dede:myppt typeid='1'}[field:pic/]{/dede:myppt}";
    EXPECT_EQ(run({"convert", "--no-complete", "--pc", "--slides"}, slides).out,
              "{nuvok:slide gid=1}[slide:src]{/nuvok:slide}");
    EXPECT_EQ(run({"convert", "--no-complete", "--mobile"}, slides).out, slides);
    // Byte-order mark dropped, GBK read as GBK, output UTF-8.
    EXPECT_EQ(run({"convert", "--no-complete", "--pc", "-"}, "\xEF\xBB\xBF{dede:global.cfg_tel/}").out,
              "{nuvok:companyphone}");
    EXPECT_EQ(run({"convert", "--no-complete", "--pc"}, "<b>\xD6\xAF\xC3\xCE</b>").out, "<b>织梦</b>");

    ScratchFolder folder;
    const std::string file =
        folder.write("s.htm", "{dede:list}<a href=\"[field:arcurl/]\">x</a>{/dede:list}");
    EXPECT_EQ(run({"search", "--mobile", file}).out,
              "{nuvok:search num=15 order=oppose}<a href=\"[search:link]\">x</a>{/nuvok:search}");
    const Outcome missing = run({"convert", "--no-complete", "--pc", folder.file("missing.htm")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.htm"), std::string::npos);
}

TEST(CommandLine, BatchConvertsTheSampleTemplates) {
    ScratchFolder out;
    const std::string folder = fixtures() + "/templates";
    const Outcome result = run({"batch", "--no-complete", folder, "--out", out.path()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find(folder + "/index_m.htm -> " + out.file("jieguo_M/index.html") + "\n"),
              std::string::npos);
    EXPECT_TRUE(result.out.ends_with("转换结果保存在" + out.path() +
                                     "/jieguo_PC/和/jieguo_M/中\n未转换：10 处，1 个文件\n"))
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
    // An empty folder argument passes the usage check and fails later, with status 1 and a message
    // that carries no program name.
    const Outcome empty = run({"batch", ""}, "", empty_out.path());
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "请先设置打开文件目录\n");
    EXPECT_TRUE(std::filesystem::is_directory(empty_out.file("jieguo_M")));  // made before the check

    const Outcome missing = run({"batch", source.file("missing")}, "", empty_out.path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
}

TEST(CommandLine, ConvertRefusesAFolderAndReportsLeftovers) {
    ScratchFolder folder;
    const Outcome directory = run({"convert", "--no-complete", "--pc", folder.path()});
    EXPECT_EQ(directory.status, 1);
    EXPECT_EQ(directory.err, "dede_tpl_convert: cannot read " + folder.path() + "\n");

    const std::string text =
        "<p>织梦</p>{dede:sql sql='a,b'}\n  [field:id/]{/dede:sql}\n{dede:global.cfg_tel/}";
    const Outcome plain = run({"convert", "--no-complete", "--pc"}, text);
    const Outcome reported = run({"convert", "--no-complete", "--pc", "--report"}, text);
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(reported.status, 0);
    EXPECT_EQ(reported.out, plain.out);
    EXPECT_EQ(reported.err, "1:10: {dede:sql sql='a,b'}\n2:2: [field:id/]\n2:13: {/dede:sql}\n");
    EXPECT_EQ(run({"search", "--pc", "--report"}, "{dede:sql}").err, "1:1: {dede:sql}\n");
    EXPECT_EQ(run({"search", "--pc", "--report"}, "{nuvok:sitetitle}").err, "");
}

// An output stream whose device refuses every byte, like a full disk.
class RefusingBuffer : public std::streambuf {
protected:
    // The buffer has no put area, so single characters land here, and eof makes the stream set its
    // bad bit.
    int_type overflow(int_type) override { return traits_type::eof(); }
    // Taking fewer bytes than offered fails block writes in the same way.
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(CommandLine, OutputThatCannotBeWrittenIsAFailure) {
    ScratchFolder source;
    ScratchFolder results;
    source.write("a.htm", "x");
    // Batch keeps its results in files, but it too must fail when its messages cannot be printed.
    // The first entry spells out its type so that the loop can deduce the element type for both.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"convert", "--pc"}, {"batch", source.path(), "--out", results.path()}}) {
        RefusingBuffer refusing;
        std::ostream out(&refusing);
        std::istringstream in("text");
        std::ostringstream err;
        EXPECT_EQ(run_command_line(args, in, out, err, "/nowhere"), 1) << args[0];
        // The whole text is compared, so the failure must be reported once, however many writes
        // were refused.
        EXPECT_EQ(err.str(), "dede_tpl_convert: cannot write standard output\n") << args[0];
    }
}

TEST(CommandLine, BatchFailsWhenNoResultCanBeWritten) {
    ScratchFolder source;
    ScratchFolder work;
    // One source for each side, a.htm for PC and b_m.htm for mobile, gives the two results counted
    // below.
    source.write("a.htm", "x");
    source.write("b_m.htm", "y");
    // A plain file in the place of the output folder stops the creation of subfolders even for
    // root, whom permission bits would not stop.
    const std::string file = work.write("out-is-a-file", "");
    const Outcome no_folders = run({"batch", source.path(), "--out", file});
    EXPECT_EQ(no_folders.status, 1);
    EXPECT_EQ(no_folders.out, "");
    EXPECT_EQ(no_folders.err, "dede_tpl_convert: cannot create the result folders in " + file + "\n");

    // Folders in the way of both results: nothing is saved, so no "saved" line.
    std::filesystem::create_directories(work.file("jieguo_PC/a.html"));
    std::filesystem::create_directories(work.file("jieguo_M/b.html"));
    const Outcome blocked = run({"batch", source.path(), "--out", work.path()});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.out, "未转换：0 处，0 个文件\n");
    EXPECT_NE(blocked.err.find("cannot write " + work.file("jieguo_PC/a.html") + "\n"), std::string::npos);
    EXPECT_TRUE(blocked.err.ends_with("2 of 2 results could not be written\n")) << blocked.err;

    // One of two written: the "saved" line stays, the status still says it failed.
    std::filesystem::remove(work.file("jieguo_PC/a.html"));
    // The PC result has its path free again, while the folder at jieguo_M/b.html still blocks the
    // mobile one.
    const Outcome partly = run({"batch", source.path(), "--out", work.path()});
    EXPECT_EQ(partly.status, 1);
    EXPECT_NE(partly.out.find("转换结果保存在"), std::string::npos);
    EXPECT_TRUE(partly.err.ends_with("1 of 2 results could not be written\n")) << partly.err;
}

TEST(CommandLine, BatchSkipsWhatItCannotReadAndWarnsOfReplacedResults) {
    ScratchFolder source;
    ScratchFolder out;
    // The batch below runs while an Unprivileged object is alive, so the output folder is opened
    // up beforehand.
    open_to_everyone(out.path());
    source.write("index.htm", "first");
    source.write("index.html", "second");
    const std::string locked = source.write("locked.htm", "x");
    make_unreadable(locked);
    const std::string fifo = source.file("pipe.htm");
    // Opening a pipe for reading waits for a writer, and none comes here: the batch has to look at
    // the file type before it opens anything, or this test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // The length is given because the zero bytes would otherwise end the string early: 8 signature
    // bytes, 4 length bytes and 4 letters make 16.
    const std::string image = source.write("logo.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16));
    Outcome result;
    {
        // The block ends this object's life right after the batch, so the checks below run after
        // its destructor.
        Unprivileged user;
        result = run({"batch", source.path(), "--out", out.path()});
    }
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("dede_tpl_convert: skipped " + locked + ": cannot read it\n"),
              std::string::npos);
    EXPECT_NE(result.err.find("dede_tpl_convert: skipped " + fifo + ": not a regular file\n"),
              std::string::npos);
    EXPECT_NE(result.err.find("跳过（不是文本文件）：" + image + "\n"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(out.file("jieguo_PC/logo.html")));
    const std::string first = source.file("index.htm");
    const std::string second = source.file("index.html");
    // The order of a folder listing is not fixed, so the test reads it from the output. If
    // index.htm was converted first, index.html overwrote it, the warning names index.html as
    // kept, and the result reads "second".
    const bool htm_first = result.out.find(first + " ->") < result.out.find(second + " ->");
    const std::string kept = htm_first ? second : first;
    EXPECT_NE(
        result.err.find("warning: " + (htm_first ? first : second) + " and " + kept + " both convert to " +
                        out.file("jieguo_PC/index.html") + "; the result of " + kept + " is kept\n"),
        std::string::npos)
        << result.err;
    EXPECT_EQ(ScratchFolder::read(out.file("jieguo_PC/index.html")), htm_first ? "second" : "first");
    EXPECT_FALSE(std::filesystem::exists(out.file("jieguo_PC/locked.html")));
    EXPECT_EQ(result.out.find(locked), std::string::npos);
}

TEST(CommandLine, RecursiveBatchCopiesAssetsAndWritesTheLeftoversAsCsv) {
    ScratchFolder tree;
    ScratchFolder out;
    tree.write("index.htm", "{dede:global.cfg_tel/}");
    tree.write("m/list.htm", "<a href='[field:arcurl/]'>\n{dede:sql sql=\"select a,b\"}</a>");
    tree.write("say \"x\",y/p.htm", "[field:id/]");
    const std::string image = std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11);
    const std::string jpeg = tree.write("m/img/a.jpg", image);
    const std::string csv = out.file("leftovers.csv");
    const Outcome result =
        run({"batch", "--no-complete", tree.path(), "--recursive", "--report", csv, "--out", out.path()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.ends_with("中\n未转换：3 处，2 个文件，原样复制：1 个文件\n")) << result.out;
    EXPECT_NE(result.out.find(jpeg + " -> " + out.file("jieguo_M/m/img/a.jpg") + "\n"), std::string::npos);
    EXPECT_EQ(ScratchFolder::read(out.file("jieguo_M/m/img/a.jpg")), image);
    EXPECT_EQ(ScratchFolder::read(out.file("jieguo_PC/index.html")), "{nuvok:companyphone}");
    const std::string mobile = out.file("jieguo_M/m/list.html");
    const std::string odd = out.file("jieguo_PC/say \"x\",y/p.html");
    EXPECT_TRUE(std::filesystem::exists(mobile));
    // Each record names its source, the folder converted and the date.
    const std::string expected_rows[] = {
        mobile + ",1,10,field:arcurl,[field:arcurl/]," + tree.file("m/list.htm") + "," + tree.path() + ",",
        mobile + ",2,1,dede:sql,\"{dede:sql sql=\"\"select a,b\"\"}\"," + tree.file("m/list.htm") + ",",
        "\"" + out.file("jieguo_PC/say \"\"x\"\",y/p.html") + "\",1,1,field:id,[field:id/],\"" +
            tree.file("say \"\"x\"\",y/p.htm") + "\",",
    };
    const std::string written = ScratchFolder::read(csv);
    EXPECT_TRUE(written.starts_with("file,line,column,tag,text,source,folder,date,hint\r\n")) << written;
    for (const std::string& row : expected_rows)
        EXPECT_NE(written.find(row), std::string::npos) << row << written;
    const std::regex date(",\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2},[^\r\n]*\r\n");
    EXPECT_EQ(
        std::distance(std::sregex_iterator(written.begin(), written.end(), date), std::sregex_iterator()), 3);
    EXPECT_TRUE(std::filesystem::exists(odd));

    // Without the option the subfolders stay out.
    ScratchFolder flat;
    const Outcome own = run({"batch", "--no-complete", tree.path(), "--out", flat.path()});
    EXPECT_EQ(own.out.find("list.htm"), std::string::npos);
    EXPECT_TRUE(own.out.ends_with("未转换：0 处，0 个文件\n"));
}

}  // namespace
}  // namespace dede
