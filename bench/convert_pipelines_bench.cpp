// Both conversion pipelines on a large template made of every kind of block
// the rule tables know, each with its own attribute values, Chinese text
// between them. The cost grows with (size of text) x (number of blocks):
// every distinct block is replaced throughout the working text.

#include <benchmark/benchmark.h>

#include <string>

#include "convert_rules/pipelines.h"
#include "convert_rules/search_list.h"

namespace {

// One section of a page; `n` makes its blocks differ from other sections'.
std::string section(int n) {
    // The number goes into attributes or inner text of most blocks, so those are distinct from
    // section to section. Tags without it, such as {dede:global.cfg_tel/} and {dede:prenext
    // get='pre'/}, repeat unchanged, so a large template holds both many different blocks and many
    // copies of the same one.
    const std::string id = std::to_string(n);
    return "<div class=\"s" + id +
           "\">公司新闻与产品展示，欢迎访问本站。{dede:global.cfg_webname/} {dede:global.cfg_tel/}\n"
           "{dede:include filename='head" +
           id +
           ".htm'/}\n"
           "<meta name=\"keywords\" content=\"k" +
           id +
           "\" />\n"
           "{dede:arclist typeid='" +
           id +
           "' row='8' titlelen='30'}<li><a href=\"[field:arcurl/]\">[field:title/]</a>"
           "[field:pubdate function=\"MyDate('m-d',@me)\"/] [field:writer/] "
           "[field:litpic/]</li>{/dede:arclist}\n"
           "{dede:list pagesize='" +
           id +
           "'}<a href=\"[field:arcurl/]\">[field:title/]</a>[field:info/]{/dede:list}\n"
           "{dede:pagelist listsize='" +
           id +
           "'/}\n"
           "{dede:type}<a href=\"[field:typelink/]\">[field:typename/]" +
           id +
           "</a>{/dede:type}\n"
           "{dede:type typeid='" +
           id +
           "'}<a href=\"[field:typeurl/]\">[field:typename/]</a>{/dede:type}\n"
           "{dede:myppt typeid='" +
           id +
           "' row='3'}<img src=\"[field:pic/]\" alt=\"[field:title/]\" />{/dede:myppt}\n"
           "{dede:likearticle mytypeid='" +
           id +
           "' row='5'}[field:title/]{/dede:likearticle}\n"
           "{dede:flink type='text' row='" +
           id +
           "'}[field:link/]{/dede:flink}\n"
           "{dede:tag row='" +
           id +
           "'}<a href='[field:link/]'>[field:tag/]</a>{/dede:tag}\n"
           "{dede:productimagelist}<img src='[field:imgsrc/]' alt='" +
           id +
           "'>{/dede:productimagelist}\n"
           "{dede:prenext get='pre'/} {dede:field.pubdate function=\"MyDate('Y-m-d',@me)\"/}\n"
           "本段落为示例中文文字，用来填充模板的正文部分。第" +
           id + "节。</div>\n";
}

// Adds whole sections, numbered from 1, until the text holds at least `bytes` bytes. No block is
// cut in half; the result can exceed the request by up to one section, and 0 gives an empty
// string.
std::string template_of_size(std::size_t bytes) {
    std::string text;
    for (int n = 1; text.size() < bytes; ++n) text += section(n);
    return text;
}

void BM_ConvertPcTemplate(benchmark::State& state) {
    // Built once, outside the timed loop, so that only the conversion is measured.
    const std::string text = template_of_size(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(dede::convert_pc_template(text, true));
    // Counts text.size() and not range(0), because the template is usually a little longer than
    // the size asked for.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ConvertMobileTemplate(benchmark::State& state) {
    // The same text as the PC run gets for this size, so the two pipelines' times can be compared
    // directly.
    const std::string text = template_of_size(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(dede::convert_mobile_template(text, true));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ConvertPcSearchList(benchmark::State& state) {
    const std::string text = template_of_size(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(dede::convert_pc_search_list(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

// Each size is twice the one before (262,144, 524,288 and 1,048,576 bytes). Doubling doubles both
// the text and its distinct blocks, so a cost that follows their product rises about fourfold and
// the bytes per second halve.
BENCHMARK(BM_ConvertPcTemplate)->Arg(256 << 10)->Arg(512 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
// Run only at 1 MiB, the largest PC size, which is where the pipelines are compared.
BENCHMARK(BM_ConvertMobileTemplate)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertPcSearchList)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
