#include "domain/player/playback_diagnostics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "toolkit/clock.h"

namespace kestro {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr qint64 kMaxCommentWallGapUs = 1'000'000;

// The latest samples of a ring written at count mod its size.
std::span<const double> latest(const std::array<double, PlaybackDiagnostics::kRingSize>& ring,
                               int count) {
    return std::span<const double>(ring.data(),
                                   std::size_t(std::min(count, PlaybackDiagnostics::kRingSize)));
}

void put(std::array<double, PlaybackDiagnostics::kRingSize>& ring, int& count, double value) {
    ring[std::size_t(count % PlaybackDiagnostics::kRingSize)] = value;
    ++count;
}

double perSecond(int count, double seconds) {
    return count / std::max(seconds, 0.5);
}

} // namespace

SampleSummary summariseSamples(std::span<const double> samples) {
    const std::size_t n = std::min(samples.size(), std::size_t(PlaybackDiagnostics::kRingSize));
    if (n == 0)
        return {};
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += samples[i];
    const double mean = sum / double(n);
    double squares = 0;
    for (std::size_t i = 0; i < n; ++i)
        squares += (samples[i] - mean) * (samples[i] - mean);
    const double stdDev = n > 1 ? std::sqrt(squares / double(n - 1)) : 0;
    // At most 240 values: an insertion sort of a copy on the stack.
    std::array<double, PlaybackDiagnostics::kRingSize> sorted{};
    for (std::size_t i = 0; i < n; ++i) {
        const double value = samples[i];
        std::size_t at = i;
        for (; at > 0 && sorted[at - 1] > value; --at)
            sorted[at] = sorted[at - 1];
        sorted[at] = value;
    }
    const std::span<const double> ordered(sorted.data(), n);
    return {.mean = mean,
            .stdDev = stdDev,
            .p50 = percentileOfSorted(ordered, 0.5),
            .p95 = percentileOfSorted(ordered, 0.95)};
}

double percentileOfSorted(std::span<const double> sorted, double q) {
    if (sorted.empty())
        return 0;
    const auto index = std::size_t(std::floor(double(sorted.size()) * q));
    return sorted[std::min(index, sorted.size() - 1)];
}

bool DiagnosticsSnapshot::isDanmakuUndersampled() const {
    if (danmakuSamples < 1)
        return false;
    const double rate = danmakuIntervalMeanMs > 0 ? 1000.0 / danmakuIntervalMeanMs : 0;
    return rate < 30;
}

PlaybackDiagnostics::PlaybackDiagnostics(FrameTimingSource timings, FrameStampReader stamp)
    : state_(std::make_unique<State>()) {
    state_->timings = std::move(timings);
    state_->stamp = std::move(stamp);
    state_->wallStartUs = Clock::instance().monotonic().count();
    state_->lastCommentTime = kNaN;
}

PlaybackDiagnostics& PlaybackDiagnostics::instance() {
    static PlaybackDiagnostics diagnostics;
    return diagnostics;
}

void PlaybackDiagnostics::State::resetCounts() {
    frames = 0;
    textureFrames = 0;
    buildFrames = 0;
    commentSamples = 0;
    commentPaints = 0;
    commentRejects = 0;
    positionReports = 0;
    publishedReports = 0;
}

qint64 PlaybackDiagnostics::State::wallMicros() const {
    return Clock::instance().monotonic().count() - wallStartUs;
}

PlaybackDiagnostics::Token PlaybackDiagnostics::start() {
    State& s = *state_;
    const Token token = ++s.lastToken;
    s.owner = token;
    if (s.running)
        return token;
    s.running = true;
    s.resetCounts();
    s.lastCommentTime = kNaN;
    s.lastFrameId = 0;
    s.windowStartUs = Clock::instance().monotonic().count();
    State* target = &s;
    FrameTimingListener listener = [target](const FrameTiming& frame) { take(*target, frame); };
    s.subscription = s.timings ? s.timings(std::move(listener))
                               : FrameTimings::instance().listen(std::move(listener));
    return token;
}

void PlaybackDiagnostics::recordFrame(const FrameTiming& frame) {
    take(*state_, frame);
}

void PlaybackDiagnostics::take(State& s, const FrameTiming& frame) {
    if (!s.running)
        return;
    const double build = double(frame.buildEndUs - frame.buildStartUs) / 1000.0;
    const double raster = double(frame.rasterEndUs - frame.rasterStartUs) / 1000.0;
    const auto index = std::size_t(s.frames % kRingSize);
    s.build[index] = build;
    s.raster[index] = raster;
    ++s.frames;
    if (frame.buildEndUs == frame.buildStartUs)
        put(s.textureRaster, s.textureFrames, raster);
    else
        put(s.buildRaster, s.buildFrames, raster);
}

void PlaybackDiagnostics::stop(Token token) {
    State& s = *state_;
    if (!s.running || token != s.owner)
        return;
    s.owner = 0;
    s.running = false;
    s.subscription.reset();
    s.resetCounts();
    s.lastCommentTime = kNaN;
    s.lastFrameId = 0;
}

void PlaybackDiagnostics::recordDanmakuPaintTime(double clockSeconds) {
    State& s = *state_;
    if (!s.running)
        return;
    const qint64 frameId = s.stamp ? s.stamp() : FrameTimings::instance().frameStamp();
    if (frameId != 0 && frameId == s.lastFrameId)
        return;
    s.lastFrameId = frameId;
    const qint64 wall = s.wallMicros();
    const double previousTime = s.lastCommentTime;
    const qint64 previousWall = s.lastCommentWallUs;
    s.lastCommentTime = clockSeconds;
    s.lastCommentWallUs = wall;
    ++s.commentPaints;
    if (std::isnan(previousTime))
        return;
    const qint64 gap = wall - previousWall;
    const double intervalMs = (clockSeconds - previousTime) * 1000.0;
    if (gap >= 0 && gap <= kMaxCommentWallGapUs && intervalMs > 0)
        put(s.comment, s.commentSamples, intervalMs);
    else
        ++s.commentRejects;
}

void PlaybackDiagnostics::markDanmakuDiscontinuity() {
    if (state_->running)
        state_->lastCommentTime = kNaN;
}

void PlaybackDiagnostics::recordPositionReport(bool published) {
    State& s = *state_;
    if (!s.running)
        return;
    ++s.positionReports;
    if (published)
        ++s.publishedReports;
}

DiagnosticsSnapshot PlaybackDiagnostics::snapshot() {
    State& s = *state_;
    if (!s.running)
        return {};
    const qint64 now = Clock::instance().monotonic().count();
    const double seconds = double(now - s.windowStartUs) / 1'000'000.0;
    const SampleSummary comment = summariseSamples(latest(s.comment, s.commentSamples));
    const SampleSummary build = summariseSamples(latest(s.build, s.frames));
    const SampleSummary raster = summariseSamples(latest(s.raster, s.frames));
    const SampleSummary texture = summariseSamples(latest(s.textureRaster, s.textureFrames));
    const SampleSummary built = summariseSamples(latest(s.buildRaster, s.buildFrames));
    const DiagnosticsSnapshot snapshot{
        .danmakuIntervalMeanMs = comment.mean,
        .danmakuIntervalStdDevMs = comment.stdDev,
        .danmakuSamples = std::min(s.commentSamples, kRingSize),
        .danmakuPaints = s.commentPaints,
        .danmakuRejects = s.commentRejects,
        .buildP50Ms = build.p50,
        .buildP95Ms = build.p95,
        .buildStdDevMs = build.stdDev,
        .rasterP50Ms = raster.p50,
        .rasterP95Ms = raster.p95,
        .textureRasterP50Ms = texture.p50,
        .textureRasterP95Ms = texture.p95,
        .textureFrames = std::min(s.textureFrames, kRingSize),
        .buildRasterP50Ms = built.p50,
        .buildRasterP95Ms = built.p95,
        .buildFrames = std::min(s.buildFrames, kRingSize),
        .windowSeconds = seconds,
        .frameRateHz = perSecond(s.frames, seconds),
        .positionReportRateHz = perSecond(s.positionReports, seconds),
        .positionPublishRateHz = perSecond(s.publishedReports, seconds),
    };
    s.windowStartUs = now;
    s.resetCounts();
    return snapshot;
}

} // namespace kestro
