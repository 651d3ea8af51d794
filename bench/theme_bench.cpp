// Cost of the role palette in an accent's hue: a new accent pays 96 luminance evaluations,
// a repeated one only a map lookup. Goal: a cached palette well under a microsecond, so a
// button can rebuild it freely; a new one well under a millisecond.

#include <QRgb>
#include <benchmark/benchmark.h>

#include "presentation/theme/layout_tokens.h"
#include "presentation/theme/tv_role_palette.h"

namespace {

void BM_PrimaryInNewAccent(benchmark::State& state) {
    // Walks fresh accents so every iteration misses the cache.
    QRgb accent = 0xFF000000;
    for (auto _ : state) {
        accent = 0xFF000000 | ((accent + 0x010305) & 0x00FFFFFF);
        benchmark::DoNotOptimize(kestro::TVRolePalette::primaryIn(accent));
    }
}
BENCHMARK(BM_PrimaryInNewAccent);

void BM_PrimaryInCachedAccent(benchmark::State& state) {
    kestro::TVRolePalette::primaryIn(0xFFC8A265);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kestro::TVRolePalette::primaryIn(0xFFC8A265));
    }
}
BENCHMARK(BM_PrimaryInCachedAccent);

void BM_PosterGridResolve(benchmark::State& state) {
    double width = 320;
    for (auto _ : state) {
        width = width > 3000 ? 320 : width + 7;
        benchmark::DoNotOptimize(kestro::PosterGrid::resolve(width, 900));
    }
}
BENCHMARK(BM_PosterGridResolve);

} // namespace

BENCHMARK_MAIN();
