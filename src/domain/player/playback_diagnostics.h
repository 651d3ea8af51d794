#pragma once

#include <QtGlobal>
#include <array>
#include <functional>
#include <memory>
#include <span>

#include "toolkit/frame_timings.h"
#include "toolkit/subscription.h"

namespace kestro {

// Mean, sample deviation (divisor n - 1) and percentiles of a series, in milliseconds.
struct SampleSummary {
    double mean = 0;
    double stdDev = 0;
    double p50 = 0;
    double p95 = 0;

    bool operator==(const SampleSummary&) const = default;
};

SampleSummary summariseSamples(std::span<const double> samples);
// The element at floor(n * q), clamped to the last; 0 for no elements.
double percentileOfSorted(std::span<const double> sorted, double q);

// What the statistics overlay shows of one sampling window.
struct DiagnosticsSnapshot {
    double danmakuIntervalMeanMs = 0;
    double danmakuIntervalStdDevMs = 0;
    int danmakuSamples = 0;
    int danmakuPaints = 0;
    int danmakuRejects = 0;
    double buildP50Ms = 0;
    double buildP95Ms = 0;
    double buildStdDevMs = 0;
    double rasterP50Ms = 0;
    double rasterP95Ms = 0;
    double textureRasterP50Ms = 0;
    double textureRasterP95Ms = 0;
    int textureFrames = 0;
    double buildRasterP50Ms = 0;
    double buildRasterP95Ms = 0;
    int buildFrames = 0;
    double windowSeconds = 0;
    double frameRateHz = 0;
    double positionReportRateHz = 0;
    double positionPublishRateHz = 0;

    bool operator==(const DiagnosticsSnapshot&) const = default;
    // The comment layer advanced fewer than 30 times a second.
    bool isDanmakuUndersampled() const;
};

// Measures how smoothly the app draws while the playback statistics overlay is open: build and
// raster time per frame (frames without build work apart from those with it), the comment
// layer's clock steps between painted frames, and the engine's position reports against those
// the session published. Fixed rings of the latest 240 samples; each snapshot summarises the
// window since the previous one and starts the next. Sampling stores and counts, nothing more.
// UI thread only.
class PlaybackDiagnostics {
public:
    static constexpr int kRingSize = 240;

    using Token = quint64;
    // Subscribes a listener to the frame timings; none when there is nothing to measure.
    using FrameTimingSource = std::function<std::unique_ptr<Subscription>(FrameTimingListener)>;
    // The build start of the frame being produced, in microseconds; 0 while the window idles.
    using FrameStampReader = std::function<qint64()>;

    // Empty functions read the app window's frames through FrameTimings.
    explicit PlaybackDiagnostics(FrameTimingSource timings = {}, FrameStampReader stamp = {});

    // Made on first use.
    static PlaybackDiagnostics& instance();

    // Starts sampling when stopped; the new token is the owner's either way.
    Token start();
    // Stops sampling when the token is the owner's; a stale token changes nothing.
    void stop(Token token);
    bool running() const { return state_->running; }

    // The window since the previous snapshot, summarised; starts the next window. All zero
    // while stopped.
    DiagnosticsSnapshot snapshot();

    // The comment layer laid out a frame at this clock value, in seconds.
    void recordDanmakuPaintTime(double clockSeconds);
    // The comment layer re-anchored its clock: the next paint starts a new chain of intervals.
    void markDanmakuDiscontinuity();
    // The engine reported a position; published when the session passed it on.
    void recordPositionReport(bool published);
    // One frame's timings, as the frame-timing reports deliver them.
    void recordFrame(const FrameTiming& frame);

private:
    using Ring = std::array<double, kRingSize>;
    // Behind a pointer, so that the frame listener's target stays put when the instance moves.
    struct State {
        FrameTimingSource timings;
        FrameStampReader stamp;
        bool running = false;
        Token owner = 0;
        Token lastToken = 0;
        qint64 windowStartUs = 0;
        qint64 wallStartUs = 0;
        std::unique_ptr<Subscription> subscription;
        Ring build{};
        Ring raster{};
        int frames = 0;
        Ring textureRaster{};
        int textureFrames = 0;
        Ring buildRaster{};
        int buildFrames = 0;
        Ring comment{};
        int commentSamples = 0;
        int commentPaints = 0;
        int commentRejects = 0;
        double lastCommentTime = 0;
        qint64 lastCommentWallUs = 0;
        qint64 lastFrameId = 0;
        int positionReports = 0;
        int publishedReports = 0;

        void resetCounts();
        qint64 wallMicros() const;
    };

    static void take(State& s, const FrameTiming& frame);

    std::unique_ptr<State> state_;
};

} // namespace kestro
