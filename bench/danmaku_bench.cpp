// The comment overlay's own work: the engine's tick over a dense hour of comments and a seek
// that backfills the busiest 20 s; the pictures, made and found again, against stroking and
// filling the same text as one path; and the overlay in a 1920 × 1080 window, the UI thread's
// work per frame and the scene update, within the usual limits and with them raised.
// Goals: tick p99 at most 50 us and a frame that adds or expires nothing allocating nothing;
// the backfill at most 500 us; a picture found again at most 2 us, one made (20 CJK characters,
// pixel ratios 1 and 2) at most 0.8 of the one-path yardstick; GUI work per frame p95 at most
// 1 ms and p99 at most 4 ms, the scene update p95 at most 0.5 ms; raised limits (2,000
// scrolling, 72 lanes, scale 0.5, short texts) p95 at most 4 ms.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <vector>

#include "allocation_counter.h"
#include "domain/danmaku/render/danmaku_overlay_engine.h"
#include "presentation/widgets/danmaku/danmaku_overlay.h"
#include "ui_frames.h"

using namespace kestro;
using namespace std::chrono_literals;

namespace {

constexpr double kFrame = 1.0 / 60;

// 20,000 comments over 24 minutes: a steady trickle and, each minute, a 10 s burst of 60 a
// second; most scroll, a tenth each stand at the top or the bottom. The texts are 4 to 20
// characters of CJK, a few repeating.
std::vector<DanmakuComment> denseComments(int count = 20000, int shortest = 4, int longest = 20) {
    std::uint32_t seed = 1;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    std::vector<DanmakuComment> comments;
    comments.reserve(size_t(count));
    const int bursts = 24;
    const int perBurst = 600;
    const int trickle = count - bursts * perBurst;
    for (int i = 0; i < trickle; ++i)
        comments.push_back({1440.0 * i / trickle, 1, 0xFFFFFF, {}, QStringLiteral("s1")});
    for (int b = 0; b < bursts; ++b)
        for (int i = 0; i < perBurst; ++i)
            comments.push_back({b * 60.0 + 30 + i / 60.0, 1, 0xFFFFFF, {}, QStringLiteral("s1")});
    for (DanmakuComment& c : comments) {
        const std::uint32_t roll = next() % 10;
        c.mode = roll == 0 ? 5 : roll == 1 ? 4 : 1;
        c.color = roll < 3 ? int(next() & 0xFFFFFF) : 0xFFFFFF;
        const int length = shortest + int(next() % std::uint32_t(longest - shortest + 1));
        QString text;
        for (int k = 0; k < length; ++k)
            text += QChar(char16_t(0x4E00 + next() % 2000));
        c.content = text;
    }
    std::sort(comments.begin(), comments.end(),
              [](const DanmakuComment& a, const DanmakuComment& b) { return a.time < b.time; });
    return comments;
}

// `count` short scrolling comments spread evenly over `seconds` from `from`: the stress case's
// steady flood.
std::vector<DanmakuComment> floodComments(int count, double from, double seconds) {
    std::vector<DanmakuComment> comments;
    comments.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        comments.push_back({from + seconds * i / count, 1, 0xFFFFFF,
                            QString::number(i % 9973, 36), QStringLiteral("s1")});
    return comments;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Twelve pixels a character at 18 px, as the engine is handed by the overlay's measure.
DanmakuTextSize benchMeasure(const QString& text, double fontSize) {
    return {text.size() * fontSize * 0.67, fontSize * 1.32};
}

DanmakuOverlayInputs denseInputs(const std::vector<DanmakuComment>& comments, double at) {
    DanmakuOverlayInputs inputs;
    inputs.comments = SharedList<DanmakuComment>(comments);
    inputs.playing = true;
    inputs.position = std::chrono::microseconds(std::int64_t(at * 1e6));
    inputs.config = DanmakuDisplayConfig{}.copyWith({.displayArea = 1.0});
    return inputs;
}

// An engine armed at `at` over a 1920 × 1080 frame.
std::unique_ptr<DanmakuOverlayEngine> armedEngine(const std::vector<DanmakuComment>& comments,
                                                  double at, DanmakuOverlayLimits limits = {}) {
    DanmakuOverlayInputs inputs = denseInputs(comments, at);
    auto engine = std::make_unique<DanmakuOverlayEngine>(&benchMeasure, inputs, limits);
    engine->setFrame(QRectF(0, 0, 1920, 1080));
    inputs.position -= 100ms;
    engine->applyInputs(inputs);
    inputs.position += 100ms;
    engine->applyInputs(inputs);
    return engine;
}

// Frame after frame through the first burst; each iteration is one tick.
void BM_EngineTick(benchmark::State& state) {
    const std::vector<DanmakuComment> comments = denseComments();
    auto engine = armedEngine(comments, 25.0);
    double now = 25.0;
    std::vector<double> micros;
    micros.reserve(100000);
    for (auto _ : state) {
        now += kFrame;
        QElapsedTimer timer;
        timer.start();
        engine->tick(now);
        micros.push_back(double(timer.nsecsElapsed()) / 1000);
        if (now > 50)
            now = 25.0, engine = armedEngine(comments, 25.0);
    }
    state.counters["p99_us"] = percentile(micros, 0.99);
    // A second tick at the same time adds and expires nothing.
    engine->tick(now);
    const long long before = allocations.load();
    engine->tick(now);
    state.counters["allocations_idle_frame"] = double(allocations.load() - before);
}
BENCHMARK(BM_EngineTick);

// A jump into the busiest 20 s: the screen cleared and the burst's comments placed again.
void BM_SeekBackfill(benchmark::State& state) {
    const std::vector<DanmakuComment> comments = denseComments();
    auto engine = armedEngine(comments, 10.0);
    DanmakuOverlayInputs inputs = denseInputs(comments, 10.0);
    inputs.comments = engine->inputs().comments;
    bool far = false;
    for (auto _ : state) {
        far = !far;
        inputs.position = far ? 40s : 10s;
        engine->applyInputs(inputs);
    }
    state.counters["live"] = double(engine->scrolling().size() + engine->top().size() +
                                    engine->bottom().size());
}
BENCHMARK(BM_SeekBackfill)->Unit(benchmark::kMicrosecond);

QString twentyCjk() {
    return QStringLiteral("今天的弹幕真的是太好看了吧我们一起来看这个视频");
}

// A picture made: layout, outline and fill glyph by glyph.
void BM_PictureMiss(benchmark::State& state) {
    const double ratio = double(state.range(0));
    const QString text = twentyCjk();
    const DanmakuTextSize size = measureDanmakuText(text, 18);
    int colour = 0;
    for (auto _ : state) {
        // Another colour each time, as a cache miss would be.
        const DanmakuPictureKey key{text, ++colour & 0xFFFFFF, 18, 0.8};
        benchmark::DoNotOptimize(danmakuPicture(key, size.width + 4, size.height + 4, ratio));
    }
}
BENCHMARK(BM_PictureMiss)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The yardstick: the same text as one path, stroked and filled.
void BM_PicturePathYardstick(benchmark::State& state) {
    const double ratio = double(state.range(0));
    const QString text = twentyCjk();
    const DanmakuTextSize size = measureDanmakuText(text, 18);
    QFont font;
    font.setWeight(QFont::DemiBold);
    font.setPixelSize(18);
    for (auto _ : state) {
        QImage image(int(std::ceil((size.width + 8) * ratio)),
                     int(std::ceil((size.height + 8) * ratio)),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addText(QPointF(2, 2 + 18), font, text);
        painter.strokePath(path, QPen(QColor(0, 0, 0, 143), 18 * 0.08));
        painter.fillPath(path, QColor(255, 255, 255, 204));
        painter.end();
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_PicturePathYardstick)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The overlay in a window, playing through the first burst: the UI thread's CPU time per
// frame (ticks, polish, the scene update while the UI thread waits) and frames drawn.
void runOverlayFrames(benchmark::State& state, const std::vector<DanmakuComment>& comments,
                      DanmakuOverlayLimits limits, double fontScale, double start) {
    QQuickWindow window;
    window.resize(1920, 1080);
    window.setColor(Qt::black);
    window.show();
    if (!bench::waitForFrame(window)) {
        state.SkipWithError("the window drew nothing");
        return;
    }
    std::vector<double> perFrame;
    // The scene update (the overlay's updatePaintNode, the only item) runs in the sync, on the
    // render thread while the UI thread waits.
    std::vector<double> syncs;
    QElapsedTimer sync;
    QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window, [&] { sync.start(); },
        Qt::DirectConnection);
    QObject::connect(
        &window, &QQuickWindow::afterSynchronizing, &window,
        [&] { syncs.push_back(double(sync.nsecsElapsed()) / 1e6); }, Qt::DirectConnection);
    size_t live = 0;
    for (auto _ : state) {
        auto* overlay = new DanmakuOverlay(limits, window.contentItem());
        overlay->setSize(QSizeF(1920, 1080));
        overlay->setConfig(
            DanmakuDisplayConfig{}.copyWith({.fontScale = fontScale, .displayArea = 1.0}));
        overlay->setComments(SharedList<DanmakuComment>(comments));
        overlay->setPlaying(true);
        for (const double at : {start - 0.1, start, start + 0.05}) {
            overlay->setPosition(qint64(at * 1000));
            bench::waitForFrame(window);
        }
        for (int frame = 0; frame < 600; ++frame) {
            const double before = bench::threadCpuMs();
            if (!bench::waitForFrame(window))
                break;
            perFrame.push_back(bench::threadCpuMs() - before);
            live = std::max(live, overlay->engine()->drawn().size());
        }
        syncs.erase(syncs.begin(), syncs.end() - std::min(syncs.size(), perFrame.size()));
        delete overlay;
    }
    state.counters["gui_p95_ms"] = percentile(perFrame, 0.95);
    state.counters["gui_p99_ms"] = percentile(perFrame, 0.99);
    state.counters["sync_p95_ms"] = percentile(syncs, 0.95);
    state.counters["frames"] = double(perFrame.size());
    state.counters["most_drawn"] = double(live);
}

void BM_OverlayDense(benchmark::State& state) {
    runOverlayFrames(state, denseComments(), {}, 1.0, 30.5);
}
BENCHMARK(BM_OverlayDense)->Iterations(1)->Unit(benchmark::kMillisecond);

// 240 a second of 1 to 3 characters at scale 0.5: 2,000 live once 10 s have filled.
void BM_OverlayStress(benchmark::State& state) {
    runOverlayFrames(state, floodComments(6000, 0, 25), {2000, 72}, 0.5, 12.0);
}
BENCHMARK(BM_OverlayStress)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
