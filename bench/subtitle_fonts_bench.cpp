// Preparing the bundled subtitle fonts (Noto Sans CJK Regular, ten faces) and the coverage
// look-up. Goals: preparing at most 40 ms with the file in the page cache and at most 1.5 MB
// read; `contains` at most 50 ns.

#include <QFile>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

#include "core/storage/bundled_subtitle_fonts.h"
#include "domain/subtitle/font_tables.h"
#include "domain/subtitle/subtitle_fonts.h"

namespace {

using namespace kestro;

QString notoFile() { return bundledSubtitleFontsDirectory() + QStringLiteral("/NotoSansCJK-Regular.ttc"); }

// The bytes this process has read through read(2) and pread(2) so far ("rchar").
long long bytesReadSoFar() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

void BM_PrepareBundledFonts(benchmark::State& state) {
    const QString directory = bundledSubtitleFontsDirectory();
    if (!prepareSubtitleFontSetup(directory)) { // also warms the page cache
        state.SkipWithError("no bundled fonts");
        return;
    }
    long long read = 0;
    for (auto _ : state) {
        // /proc/self/io is read outside the timed part, so its own bytes are not counted.
        state.PauseTiming();
        const long long before = bytesReadSoFar();
        state.ResumeTiming();
        benchmark::DoNotOptimize(prepareSubtitleFontSetup(directory));
        state.PauseTiming();
        read += bytesReadSoFar() - before;
        state.ResumeTiming();
    }
    state.counters["bytes_read"] = benchmark::Counter(double(read) / double(state.iterations()));
}
BENCHMARK(BM_PrepareBundledFonts)->Unit(benchmark::kMillisecond);

void BM_CoverageContains(benchmark::State& state) {
    const std::optional<CodepointCoverage> coverage = readCodepointCoverage(notoFile(), 2);
    if (!coverage) {
        state.SkipWithError("no coverage");
        return;
    }
    // Code points of subtitle text: mostly Han and Latin, some kana, hangul and misses.
    std::mt19937 random(7121);
    std::vector<std::uint32_t> codepoints(4096);
    for (std::uint32_t& cp : codepoints) {
        const unsigned pick = random() % 10;
        cp = pick < 6   ? 0x4E00 + random() % 0x5200
             : pick < 8 ? 0x20 + random() % 0x5F
             : pick < 9 ? 0xAC00 + random() % 0x2BA4
                        : 0x10000 + random() % 0x100000;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(coverage->contains(codepoints[i]));
        i = (i + 1) & 4095;
    }
    state.counters["ranges"] = double(coverage->ranges().size() / 2);
}
BENCHMARK(BM_CoverageContains);

} // namespace
