#pragma once

#include <QCoroTask>
#include <QMap>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "toolkit/async/cancellable_timer.h"

namespace kestro {

// How far T1 has been lowered to keep up with the video: the full canvas, three quarters of
// it, about the source's own size, and at last the app's text overlay instead of libass.
enum class SubtitleDegradeLevel { none, canvas075, sourceSize, tessel };

// "none", "canvas_075", "source_size", "tessel".
QString toWire(SubtitleDegradeLevel level);
std::optional<SubtitleDegradeLevel> subtitleDegradeLevelByWire(const QString& wire);

enum class DegradeCause { frameDrops, renderBudget };

// "frame_drops", "render_budget".
QString toWire(DegradeCause cause);
std::optional<DegradeCause> degradeCauseByWire(const QString& wire);

// A canvas size in physical pixels.
struct CanvasPixels {
    int width = 0;
    int height = 0;
    bool operator==(const CanvasPixels&) const = default;
    QString toString() const; // "1920x1080"
    QSizeF logical(double devicePixelRatio) const;
};

// The texture's render statistics: p50 and p95 over the current window of `count` renders,
// out of `total` renders so far.
struct RenderTiming {
    std::chrono::microseconds p50{0};
    std::chrono::microseconds p95{0};
    qint64 count = 0;
    qint64 total = 0;
    bool operator==(const RenderTiming&) const = default;
};

// One poll of the engine and the texture.
struct DegradeSample {
    std::chrono::microseconds at{0};
    bool steady = false;
    std::optional<double> fps;
    std::optional<qint64> dropCount;
    bool hwdec = false;
    std::optional<RenderTiming> timing;
};

using MpvPropertyTexts = QMap<QString, QString>;

// The eight engine properties a sample is read from, in one read.
const QStringList& degradeSampleProperties();

// The sample of the properties read at `at`; an empty text counts as missing, and without
// properties the sample is neither steady nor hardware-decoded and holds no values.
DegradeSample degradeSampleFrom(std::chrono::microseconds at,
                                const std::optional<MpvPropertyTexts>& properties,
                                std::optional<RenderTiming> timing);

// What the degrader did: committed a level, moved to one (down, or back when it froze or a
// new file abandoned a step).
struct DegradeDecision {
    std::optional<SubtitleDegradeLevel> commit;
    std::optional<SubtitleDegradeLevel> stepTo;
    DegradeCause cause = DegradeCause::frameDrops;
    bool froze = false;
    bool abandoned = false;
    bool operator==(const DegradeDecision&) const = default;
    // "DegradeDecision(commit canvas_075, step to source_size, frame_drops)".
    QString toString() const;
};

// The ladder T1 walks down while the video cannot keep up: every step is judged after it
// settled, then committed, taken further, or undone (which freezes it for the file; a second
// undo ends judging for good).
class TextureSubtitleDegrader {
public:
    explicit TextureSubtitleDegrader(SubtitleDegradeLevel start = SubtitleDegradeLevel::none)
        : level_(start) {}

    std::optional<DegradeDecision> observe(const DegradeSample& sample, bool sourceLevelAvailable);
    // Playback was disturbed at `at`: judging waits 4 s and starts from a new anchor.
    void disturb(std::chrono::microseconds at);
    // A new file opened: judging opens again; a step still under judgement is taken back.
    std::optional<DegradeDecision> newFile(std::chrono::microseconds at);
    bool done() const;

    SubtitleDegradeLevel level() const { return level_; }
    int steps() const { return steps_; }
    bool frozen() const { return frozen_; }
    bool gaveUp() const { return gaveUp_; }
    std::optional<double> lastDropRate() const { return lastDropRate_; }
    bool pending() const { return pending_.has_value(); }

private:
    struct Pending {
        SubtitleDegradeLevel from;
        DegradeCause cause;
        std::optional<double> rate;
        std::optional<std::chrono::microseconds> p95;
    };
    void noteRender(const std::optional<RenderTiming>& timing);
    std::optional<DegradeDecision> step(DegradeCause cause, std::optional<double> rate,
                                        std::optional<std::chrono::microseconds> p95,
                                        bool sourceLevelAvailable, std::chrono::microseconds at);
    void descend(SubtitleDegradeLevel to, const Pending& pending, std::chrono::microseconds at);
    DegradeDecision undo(const Pending& pending, std::chrono::microseconds at);
    void setLevel(SubtitleDegradeLevel level, std::chrono::microseconds at);

    SubtitleDegradeLevel level_;
    int steps_ = 0;
    bool frozen_ = false;
    bool gaveUp_ = false;
    int undos_ = 0;
    std::optional<double> lastDropRate_;
    std::optional<Pending> pending_;
    std::optional<DegradeSample> anchor_;
    std::chrono::microseconds holdUntil_{0};
    std::optional<qint64> renderBaseline_;
};

// The level below `level`; from canvas075 the source size only when it is available.
std::optional<SubtitleDegradeLevel> nextDegradeLevel(SubtitleDegradeLevel level,
                                                     bool sourceLevelAvailable);

// The canvas scaled by `scale` (long side rounded, short side keeping the proportion, both at
// least 2); unchanged for a scale of 1 or more or one that is not finite.
CanvasPixels scaledCanvas(CanvasPixels canvas, double scale);

// The scale that brings the picture's area inside `canvas` near the source's own size, in
// steps of 0.05 and at least 0.25; none when it would be 0.75 or more or the source is unknown.
std::optional<double> sourceCanvasScale(CanvasPixels canvas, double sourceHeight,
                                        double sourceWidth, double sourceAspect);

// Samples the engine and the texture every 2 s for the current degrader and hands its
// decisions on. One per player; UI thread only.
class TextureSubtitleMonitor {
public:
    struct Callbacks {
        std::function<TextureSubtitleDegrader*()> degrader;
        std::function<QCoro::Task<std::optional<MpvPropertyTexts>>(QStringList names)> readProperties;
        std::function<QCoro::Task<std::optional<RenderTiming>>()> readTiming;
        std::function<bool()> watching;
        std::function<bool()> sourceLevelAvailable;
        std::function<void(DegradeDecision)> decide;
        // The monitor's own clock; empty is a stopwatch started at construction.
        std::function<std::chrono::microseconds()> clock;
    };

    static constexpr std::chrono::milliseconds kPeriod{2000};

    explicit TextureSubtitleMonitor(Callbacks callbacks, CancellableTimerStarter timers = {});
    ~TextureSubtitleMonitor();
    TextureSubtitleMonitor(const TextureSubtitleMonitor&) = delete;
    TextureSubtitleMonitor& operator=(const TextureSubtitleMonitor&) = delete;

    void start();
    void stop();
    void disturb();
    std::chrono::microseconds now() const;
    std::optional<double> lastDropRate() const;
    const std::optional<RenderTiming>& lastTiming() const { return state_->lastTiming; }

private:
    struct State {
        Callbacks callbacks;
        CancellableTimerStarter timers;
        std::shared_ptr<void> timer;
        bool busy = false;
        bool wasWatching = false;
        std::optional<RenderTiming> lastTiming;
        std::chrono::microseconds origin{0};
    };
    static void arm(const std::shared_ptr<State>& state);
    static QCoro::Task<> poll(std::shared_ptr<State> state);
    static std::chrono::microseconds nowOf(const State& state);

    std::shared_ptr<State> state_;
};

// Coalesces changes of the source video's size: any number of pokes in one event-loop turn
// give one read, and `onChange` hears a pair that differs from the last one.
class DegradeSourceSize {
public:
    struct Size {
        std::optional<int> height;
        std::optional<int> width;
    };
    DegradeSourceSize(std::function<Size()> read, std::function<void(int height, int width)> onChange);
    ~DegradeSourceSize();
    DegradeSourceSize(const DegradeSourceSize&) = delete;
    DegradeSourceSize& operator=(const DegradeSourceSize&) = delete;

    void poke();

private:
    struct State {
        std::function<Size()> read;
        std::function<void(int, int)> onChange;
        std::optional<std::pair<int, int>> last;
        bool scheduled = false;
        bool alive = true;
    };
    std::shared_ptr<State> state_;
};

} // namespace kestro
