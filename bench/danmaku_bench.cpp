// The comment overlay's own work: the engine's tick over a dense hour of comments and a seek
// that backfills the busiest 20 s; the pictures, made, against stroking and filling the same
// text as one path; and the overlay in a 1920 × 1080 window, within the usual limits and with
// them raised: the UI thread's work per frame, the scene update (wall and CPU time, and apart
// for the frames that add and remove no comment, with their allocations and node changes), and
// the raster against a bare item moving the same rectangles over the same pictures, uploaded
// beforehand, in interleaved rounds compared by their medians.
// Goals: tick p99 at most 50 us and a frame that adds or expires nothing allocating nothing;
// the backfill at most 500 us; a picture made (20 CJK characters, pixel ratios 1 and 2) at most
// 0.8 of the one-path yardstick, and one shown again at most 2 us; GUI work per frame p95 at
// most 1 ms and p99 at most 4 ms, the scene update p95 at most 0.5 ms, a frame adding or
// removing nothing making no node and allocating nothing, the raster at most 1.15 times the
// yardstick's; raised limits (2,000 scrolling, 72 lanes, scale 0.5, short texts) p95 at most
// 4 ms and the raster likewise.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGClipNode>
#include <QSGImageNode>
#include <QSGTexture>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "allocation_counter.h"
#include "domain/danmaku/render/danmaku_overlay_engine.h"
#include "presentation/widgets/danmaku/danmaku_overlay.h"
#include "presentation/widgets/danmaku/danmaku_texture_cache.h"
#include "toolkit/frame_timings.h"
#include "toolkit/subscription.h"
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

// A picture shown again: the texture cache's lookup of one already uploaded, among 200 pictures
// of 20 CJK characters in a shown window.
void BM_PictureHit(benchmark::State& state) {
    QQuickWindow window;
    window.resize(64, 64);
    window.show();
    bool swapped = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&swapped] { swapped = true; });
    bench::turnUntil([&] { return swapped; });
    const QString text = twentyCjk();
    const DanmakuTextSize size = measureDanmakuText(text, 18);
    std::vector<DanmakuTextureKey> keys;
    for (int colour = 0; colour < 200; ++colour)
        keys.push_back(DanmakuTextureKey{DanmakuPictureKey{text, colour, 18, 0.8}, 1});
    DanmakuTextureCache cache;
    std::vector<std::shared_ptr<QSGTexture>> shown;
    for (const DanmakuTextureKey& key : keys)
        shown.push_back(cache.acquire(window, key, [&] {
            return danmakuPicture(key.picture, size.width + 4, size.height + 4, key.ratio);
        }));
    int misses = 0;
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.acquire(window, keys[next], [&] {
            ++misses;
            return QImage();
        }));
        next = (next + 1) % keys.size();
    }
    state.counters["misses"] = misses;
    state.counters["uploaded"] = double(std::count_if(
        shown.begin(), shown.end(), [](const auto& texture) { return texture != nullptr; }));
}
BENCHMARK(BM_PictureHit)->Unit(benchmark::kMicrosecond);

// A frame's comments as the overlay drew them, for the yardstick to draw again.
struct RecordedDanmaku {
    std::uint64_t id = 0;
    QRectF rect;
    DanmakuPictureKey picture;
    double width = 0;
    double height = 0;
};
using RecordedFrame = std::vector<RecordedDanmaku>;

// What the overlay's frames cost: the UI thread's CPU per frame, the scene update's wall and
// CPU time, and what the frames that added and removed no comment did.
struct OverlayMeasures {
    std::vector<double> gui;
    std::vector<double> paints;
    std::vector<double> paintCpu;
    std::vector<double> steadyPaints;
    long long steadyFrames = 0;
    long long steadyAllocations = 0;
    long long steadyChildChanges = 0;
    size_t mostDrawn = 0;

    void add(const OverlayMeasures& more) {
        gui.insert(gui.end(), more.gui.begin(), more.gui.end());
        paints.insert(paints.end(), more.paints.begin(), more.paints.end());
        paintCpu.insert(paintCpu.end(), more.paintCpu.begin(), more.paintCpu.end());
        steadyPaints.insert(steadyPaints.end(), more.steadyPaints.begin(), more.steadyPaints.end());
        steadyFrames += more.steadyFrames;
        steadyAllocations += more.steadyAllocations;
        steadyChildChanges += more.steadyChildChanges;
        mostDrawn = std::max(mostDrawn, more.mostDrawn);
    }
};

// The overlay with its scene update timed and its allocations counted: those of a frame that
// adds and removes no comment apart, and the frames recorded for the yardstick.
class MeasuredOverlay : public DanmakuOverlay {
public:
    MeasuredOverlay(DanmakuOverlayLimits limits, QQuickItem* parent)
        : DanmakuOverlay(limits, parent) {
        measures.paints.reserve(4096);
        measures.paintCpu.reserve(4096);
        measures.steadyPaints.reserve(4096);
        lastIds_.reserve(4096);
        ids_.reserve(4096);
    }

    bool measuring = false;
    OverlayMeasures measures;
    std::vector<RecordedFrame> recorded;

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override {
        ids_.clear();
        if (engine())
            for (const DrawnDanmaku& d : engine()->drawn())
                ids_.push_back(d.id);
        const bool steady = old && ids_ == lastIds_;
        const int childrenBefore = countNodes(old);
        // The scene update's own: the picture threads allocate meanwhile.
        const long long before = threadAllocations;
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = bench::threadCpuMs();
        QSGNode* node = DanmakuOverlay::updatePaintNode(old, data);
        const double cpu = bench::threadCpuMs() - cpuBefore;
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const long long made = threadAllocations - before;
        if (measuring) {
            measures.paints.push_back(ms);
            measures.paintCpu.push_back(cpu);
            if (steady) {
                measures.steadyPaints.push_back(ms);
                ++measures.steadyFrames;
                measures.steadyAllocations += made;
                measures.steadyChildChanges += countNodes(node) != childrenBefore ? 1 : 0;
            }
            record();
        }
        std::swap(ids_, lastIds_);
        return node;
    }

private:
    static int countNodes(const QSGNode* node) {
        if (!node)
            return 0;
        int count = 1;
        for (const QSGNode* child = node->firstChild(); child; child = child->nextSibling())
            count += countNodes(child);
        return count;
    }

    void record() {
        RecordedFrame frame;
        const QRectF& area = engine()->frame();
        const double ratio = window()->effectiveDevicePixelRatio();
        for (const DrawnDanmaku& d : engine()->drawn()) {
            const QPointF at(std::round((area.left() + d.x) * ratio) / ratio,
                             std::round((area.top() + d.y) * ratio) / ratio);
            // The picture's size in whole device pixels, as the overlay uploads it.
            const QSizeF size(std::ceil((d.width + 4) * ratio) / ratio,
                              std::ceil((d.height + 4) * ratio) / ratio);
            frame.push_back({d.id, QRectF(at, size), *d.picture, d.width, d.height});
        }
        recorded.push_back(std::move(frame));
    }

    std::vector<std::uint64_t> ids_;
    std::vector<std::uint64_t> lastIds_;
};

// The yardstick's scene: the pictures, uploaded before it starts as the overlay's are, and one
// image node per comment kept by id. It lives on the render thread, so the textures go with it.
class ReplayRoot : public QSGClipNode {
public:
    struct Shown {
        QSGImageNode* node = nullptr;
        std::uint64_t frame = 0;
    };
    QHash<QString, std::shared_ptr<QSGTexture>> textures;
    QHash<std::uint64_t, Shown> nodes;
    std::uint64_t frame = 0;

    ~ReplayRoot() override {
        // The nodes before the textures they show.
        removeAllChildNodes();
        for (const Shown& shown : nodes)
            delete shown.node;
    }

    static QString keyOf(const DanmakuPictureKey& picture) {
        return picture.text + QString::number(picture.color);
    }
};

// The yardstick of the raster: a bare item that moves the recorded rectangles frame by frame
// over the same pictures, ready in the atlas before it starts.
class ReplayItem : public QQuickItem {
public:
    ReplayItem(const std::vector<RecordedFrame>& frames, QQuickItem* parent)
        : QQuickItem(parent), frames_(frames) {
        setFlag(ItemHasContents, true);
    }
    size_t frame = 0;

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override {
        auto* root = static_cast<ReplayRoot*>(old);
        if (!root) {
            root = new ReplayRoot;
            root->setIsRectangular(true);
            root->setClipRect(QRectF(0, 0, width(), height()));
            const QQuickWindow::CreateTextureOptions options(QQuickWindow::TextureHasAlphaChannel |
                                                             QQuickWindow::TextureCanUseAtlas);
            for (const RecordedFrame& recorded : frames_)
                for (const RecordedDanmaku& d : recorded)
                    if (!root->textures.contains(ReplayRoot::keyOf(d.picture)))
                        root->textures.insert(
                            ReplayRoot::keyOf(d.picture),
                            std::shared_ptr<QSGTexture>(window()->createTextureFromImage(
                                danmakuPicture(d.picture, d.width, d.height,
                                               window()->effectiveDevicePixelRatio()),
                                options)));
            return root;
        }
        if (frames_.empty())
            return root;
        const RecordedFrame& now = frames_[std::min(frame, frames_.size() - 1)];
        const std::uint64_t current = ++root->frame;
        for (const RecordedDanmaku& d : now) {
            auto it = root->nodes.find(d.id);
            if (it == root->nodes.end()) {
                QSGImageNode* node = window()->createImageNode();
                node->setOwnsTexture(false);
                node->setFiltering(QSGTexture::Linear);
                QSGTexture* texture = root->textures.value(ReplayRoot::keyOf(d.picture)).get();
                node->setTexture(texture);
                node->setSourceRect(QRectF(QPointF(), texture->textureSize()));
                node->setRect(d.rect);
                node->setFlag(QSGNode::OwnedByParent, false);
                root->appendChildNode(node);
                it = root->nodes.insert(d.id, {node, current});
            } else if (it->node->rect() != d.rect) {
                it->node->setRect(d.rect);
            }
            it->frame = current;
        }
        for (auto it = root->nodes.begin(); it != root->nodes.end();) {
            if (it->frame == current) {
                ++it;
                continue;
            }
            delete it->node;
            it = root->nodes.erase(it);
        }
        return root;
    }

private:
    const std::vector<RecordedFrame>& frames_;
};

double median(std::vector<double> values) {
    return percentile(std::move(values), 0.5);
}

struct OverlayRound {
    OverlayMeasures measures;
    std::vector<double> rasters;
    std::vector<RecordedFrame> recorded;
};

// The raster time of each frame the window draws while `frames` frames pass.
template <typename EachFrame>
std::vector<double> rastersOver(FrameTimingReporter& reporter, int frames, EachFrame eachFrame) {
    std::vector<double> rasters;
    bool counting = false;
    const std::unique_ptr<Subscription> listening = reporter.listen([&](const FrameTiming& frame) {
        if (counting && frame.buildStartUs != 0)
            rasters.push_back(double(frame.rasterEndUs - frame.rasterStartUs) / 1e3);
    });
    counting = true;
    for (int i = 0; i < frames; ++i)
        if (!eachFrame(i))
            break;
    counting = false;
    QCoreApplication::processEvents();
    return rasters;
}

// The overlay playing 600 frames from `start`: the UI thread's CPU time per frame (ticks,
// polish, and the scene update when the render loop runs it there), the scene update itself,
// the raster.
OverlayRound overlayRound(QQuickWindow& window, FrameTimingReporter& reporter,
                          const std::vector<DanmakuComment>& comments, DanmakuOverlayLimits limits,
                          double fontScale, double start) {
    OverlayRound round;
    auto* overlay = new MeasuredOverlay(limits, window.contentItem());
    overlay->setSize(QSizeF(1920, 1080));
    overlay->setConfig(DanmakuDisplayConfig{}.copyWith({.fontScale = fontScale, .displayArea = 1.0}));
    overlay->setComments(SharedList<DanmakuComment>(comments));
    overlay->setPlaying(true);
    for (const double at : {start - 0.1, start, start + 0.05}) {
        overlay->setPosition(qint64(at * 1000));
        bench::waitForFrame(window);
    }
    overlay->measuring = true;
    std::vector<double> gui;
    size_t mostDrawn = 0;
    round.rasters = rastersOver(reporter, 600, [&](int) {
        const double before = bench::threadCpuMs();
        if (!bench::waitForFrame(window))
            return false;
        gui.push_back(bench::threadCpuMs() - before);
        mostDrawn = std::max(mostDrawn, overlay->engine()->drawn().size());
        return true;
    });
    overlay->measuring = false;
    round.measures = std::move(overlay->measures);
    round.measures.gui = std::move(gui);
    round.measures.mostDrawn = mostDrawn;
    round.recorded = std::move(overlay->recorded);
    delete overlay;
    bench::waitForFrame(window);
    return round;
}

// The yardstick over the frames a round recorded, one recorded frame a drawn frame.
std::vector<double> yardstickRound(QQuickWindow& window, FrameTimingReporter& reporter,
                                   const std::vector<RecordedFrame>& recorded) {
    auto* bare = new ReplayItem(recorded, window.contentItem());
    bare->setSize(QSizeF(1920, 1080));
    bench::waitForFrame(window);
    std::vector<double> rasters = rastersOver(reporter, int(recorded.size()), [&](int i) {
        bare->frame = size_t(i);
        bare->update();
        return bench::waitForFrame(window);
    });
    delete bare;
    bench::waitForFrame(window);
    return rasters;
}

// Rounds of the overlay and of its yardstick, interleaved; each round's median raster, and the
// goal on the medians of those.
void runOverlayFrames(benchmark::State& state, const char* name,
                      const std::vector<DanmakuComment>& comments, DanmakuOverlayLimits limits,
                      double fontScale, double start, double guiP95Goal) {
    QQuickWindow window;
    window.resize(1920, 1080);
    window.setColor(Qt::black);
    window.show();
    if (!bench::waitForFrame(window)) {
        state.SkipWithError("the window drew nothing");
        return;
    }
    auto* reporter = new FrameTimingReporter(&window);
    OverlayMeasures all;
    std::vector<double> oursRaster;
    std::vector<double> yardstickRaster;
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            OverlayRound round = overlayRound(window, *reporter, comments, limits, fontScale, start);
            all.add(round.measures);
            oursRaster.push_back(median(round.rasters));
            yardstickRaster.push_back(median(yardstickRound(window, *reporter, round.recorded)));
        }
    }
    const std::vector<double>& gui = all.gui;
    const std::vector<double>& paints = all.paints;
    const double ours = median(oursRaster);
    const double yardstick = median(yardstickRaster);
    state.counters["gui_p95_ms"] = percentile(gui, 0.95);
    state.counters["gui_p99_ms"] = percentile(gui, 0.99);
    state.counters["paint_p95_ms"] = percentile(paints, 0.95);
    state.counters["raster_ms"] = ours;
    state.counters["yardstick_raster_ms"] = yardstick;
    state.counters["steady_frames"] = double(all.steadyFrames);
    state.counters["steady_allocations"] = double(all.steadyAllocations);
    state.counters["most_drawn"] = double(all.mostDrawn);
    std::printf("%s: %zu frames, at most %zu comments drawn; GUI work per frame p95 %.3f ms "
                "(goal <= %.1f), p99 %.3f ms (goal <= 4); updatePaintNode p95 %.3f ms (goal <= 0.5 "
                "within the caps), p99 %.3f ms, its "
                "thread's CPU p95 %.3f ms, p95 of the frames adding nothing %.3f ms; "
                "%lld frames added or removed nothing and allocated %lld times, node count "
                "changed in %lld; raster median %.3f ms against the yardstick's %.3f ms, %.2fx "
                "(goal <= 1.15x)\n",
                name, gui.size(), all.mostDrawn, percentile(gui, 0.95), guiP95Goal,
                percentile(gui, 0.99), percentile(paints, 0.95), percentile(paints, 0.99),
                percentile(all.paintCpu, 0.95), percentile(all.steadyPaints, 0.95),
                all.steadyFrames, all.steadyAllocations, all.steadyChildChanges, ours, yardstick,
                yardstick > 0 ? ours / yardstick : 0.0);
}

void BM_OverlayDense(benchmark::State& state) {
    runOverlayFrames(state, "Dense", denseComments(), {}, 1.0, 30.5, 1.0);
}
BENCHMARK(BM_OverlayDense)->Iterations(1)->Unit(benchmark::kMillisecond);

// 240 a second of 1 to 3 characters at scale 0.5: 2,000 live once 10 s have filled.
void BM_OverlayStress(benchmark::State& state) {
    runOverlayFrames(state, "Stress", floodComments(6000, 0, 25), {2000, 72}, 0.5, 12.0, 4.0);
}
BENCHMARK(BM_OverlayStress)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
