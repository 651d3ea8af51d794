#pragma once

// Worst-case input families: each shape is measured at a few sizes and google-benchmark fits the
// times to O(N), so a step that turns quadratic shows as a bad fit.

#include <benchmark/benchmark.h>
#include <cstdint>

namespace kestro::bench {

// Runs `work` over `input` (made once, of size state.range(0)) and reports its size for the fit.
template <typename Input, typename Work>
void measureWorstCase(benchmark::State& state, const Input& input, Work work) {
    for (auto _ : state)
        work(input);
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * input.size());
}

// Gives one family its sizes and the linear fit: `->Apply(worstCaseAt<10'000, 100'000>)`.
template <std::int64_t... Sizes> void worstCaseAt(benchmark::internal::Benchmark* family) {
    (family->Arg(Sizes), ...);
    family->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

} // namespace kestro::bench
