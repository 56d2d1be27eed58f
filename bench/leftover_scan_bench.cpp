// The leftover scan stays linear in the text's length, also on its worst
// input: a line full of tags that never close, each searched up to its cut.

#include <benchmark/benchmark.h>

#include <string>

#include "convert_rules/leftover_scan.h"

namespace {

std::string repeated(std::string_view piece, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += piece;
    return text;
}

void BM_LeftoversInATemplate(benchmark::State& state) {
    const std::string text = repeated(
        "<li>织梦 {dede:sql sql='select 1'}<a href=\"[field:arcurl/]\">[field:title/]</a>{/dede:sql}</li>\n",
        static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(dede::find_leftovers(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(state.range(0));
}

void BM_LeftoversNeverClosed(benchmark::State& state) {
    const std::string text = repeated("{dede:x [field:y {{[[ ", static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(dede::find_leftovers(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_LeftoversInATemplate)->RangeMultiplier(4)->Range(64 << 10, 4 << 20)->Complexity(benchmark::oN);
BENCHMARK(BM_LeftoversNeverClosed)->RangeMultiplier(4)->Range(64 << 10, 4 << 20)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
