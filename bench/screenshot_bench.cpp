// Time to turn a raw 3840 x 2160 bgr0 frame (33 MB, as libmpv's "screenshot-raw" gives it) into
// JPEG bytes at quality 90: the worker's share of a screenshot. Goal: well under 120 ms, so that
// grab and encoding together stay below it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "domain/engine/screenshot.h"

namespace {

using kestro::velune::MpvValue;

// Colour bars with a gradient over them, so the encoder has real detail to work on.
MpvValue uhdFrame() {
    const int w = 3840, h = 2160, stride = 4 * w;
    std::vector<std::uint8_t> data(static_cast<size_t>(stride) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* pixel = data.data() + static_cast<size_t>(y) * stride + 4 * x;
            const int bar = x * 8 / w;
            pixel[0] = static_cast<std::uint8_t>((bar & 1 ? 200 : 20) + y % 40);
            pixel[1] = static_cast<std::uint8_t>((bar & 2 ? 200 : 20) + x % 40);
            pixel[2] = static_cast<std::uint8_t>((bar & 4 ? 200 : 20) + (x + y) % 40);
            pixel[3] = 0;
        }
    }
    MpvValue raw = MpvValue::object();
    raw["w"] = w;
    raw["h"] = h;
    raw["stride"] = stride;
    raw["format"] = "bgr0";
    raw["data"] = MpvValue::binary(std::move(data));
    return raw;
}

void BM_EncodeUhdScreenshot(benchmark::State& state) {
    const MpvValue raw = uhdFrame();
    for (auto _ : state) {
        auto jpeg = kestro::encodeRawScreenshot(raw, kestro::kScreenshotJpegQuality);
        benchmark::DoNotOptimize(jpeg);
    }
}
BENCHMARK(BM_EncodeUhdScreenshot)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
