/*
 * Lowers the subtitle rendering level step by step when video frames drop or subtitle renders
 * outlast a frame, and takes a step back when it did not help. The monitor's timer polls engine
 * properties and render timing, turns them into a sample and feeds it to the degrader, whose
 * decisions go out through a callback. The degrader compares two steady samples at least ten
 * seconds apart, and every disturbance or level change restarts that window. The remaining
 * functions compute reduced canvas sizes and coalesce source size changes.
 */
#include "domain/subtitle/texture_subtitle_degrade.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <cmath>

#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

using std::chrono::microseconds;
using namespace std::chrono_literals;

constexpr microseconds kDisturbHold = 4s;
constexpr microseconds kJudgeAfter = 10s;
constexpr qint64 kMinWindowRenders = 60;
// A floor beside the rate, which matters at low frame rates: 8 drops in 10 s at 15 fps is a rate
// of 0.053, above the limit, yet too few to act on.
constexpr qint64 kMinDrops = 10;
constexpr double kBadDropRate = 0.05;
constexpr double kDefaultFps = 30.0;

// Gives none for missing properties, an absent or blank text, a text that is no number, and for
// infinity or NaN, so callers can compare the value without further checks.
std::optional<double> parseNumber(const std::optional<MpvPropertyTexts>& properties,
                                  const char* name) {
    if (!properties)
        return std::nullopt;
    const QString text = properties->value(QLatin1String(name)).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

QString toWire(SubtitleDegradeLevel level) {
    switch (level) {
    case SubtitleDegradeLevel::none: return QStringLiteral("none");
    case SubtitleDegradeLevel::canvas075: return QStringLiteral("canvas_075");
    case SubtitleDegradeLevel::sourceSize: return QStringLiteral("source_size");
    case SubtitleDegradeLevel::tessel: return QStringLiteral("tessel");
    }
    return {};
}

std::optional<SubtitleDegradeLevel> subtitleDegradeLevelByWire(const QString& wire) {
    // Searches through toWire, so both directions share one spelling. A new level has to be added
    // to this list too, or its text will not be recognised.
    for (const SubtitleDegradeLevel level :
         {SubtitleDegradeLevel::none, SubtitleDegradeLevel::canvas075,
          SubtitleDegradeLevel::sourceSize, SubtitleDegradeLevel::tessel}) {
        if (toWire(level) == wire)
            return level;
    }
    return std::nullopt;
}

QString toWire(DegradeCause cause) {
    return cause == DegradeCause::frameDrops ? QStringLiteral("frame_drops")
                                             : QStringLiteral("render_budget");
}

std::optional<DegradeCause> degradeCauseByWire(const QString& wire) {
    for (const DegradeCause cause : {DegradeCause::frameDrops, DegradeCause::renderBudget}) {
        if (toWire(cause) == wire)
            return cause;
    }
    return std::nullopt;
}

QString CanvasPixels::toString() const {
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

QSizeF CanvasPixels::logical(double devicePixelRatio) const {
    return QSizeF(width / devicePixelRatio, height / devicePixelRatio);
}

const QStringList& degradeSampleProperties() {
    static const QStringList names{
        QStringLiteral("pause"),           QStringLiteral("paused-for-cache"),
        QStringLiteral("seeking"),         QStringLiteral("speed"),
        QStringLiteral("estimated-vf-fps"), QStringLiteral("container-fps"),
        QStringLiteral("frame-drop-count"), QStringLiteral("hwdec-current")};
    return names;
}

DegradeSample degradeSampleFrom(microseconds at, const std::optional<MpvPropertyTexts>& properties,
                                std::optional<RenderTiming> timing) {
    DegradeSample sample;
    sample.at = at;
    sample.timing = timing;
    if (!properties)
        return sample;
    // Only a literal "no" counts. A missing flag therefore makes the sample unsteady rather than
    // passing for normal playback.
    const auto no = [&](const char* name) {
        return properties->value(QLatin1String(name)).trimmed() == u"no";
    };
    const std::optional<double> speed = parseNumber(properties, "speed");
    // Drops are set against the nominal frame rate, so playback has to run near normal speed: 1.04
    // passes, 1.25 does not.
    sample.steady = no("pause") && no("paused-for-cache") && no("seeking") && speed &&
                    std::abs(*speed - 1.0) <= 0.05;
    const std::optional<double> estimated = parseNumber(properties, "estimated-vf-fps");
    const std::optional<double> container = parseNumber(properties, "container-fps");
    // The measured rate wins over the container's; a zero or negative one is passed over, and with
    // neither usable fps stays empty.
    if (estimated && *estimated > 0)
        sample.fps = estimated;
    else if (container && *container > 0)
        sample.fps = container;
    const QString drops = properties->value(QStringLiteral("frame-drop-count")).trimmed();
    bool ok = false;
    const qint64 count = drops.toLongLong(&ok);
    if (ok)
        sample.dropCount = count;
    const QString hwdec = properties->value(QStringLiteral("hwdec-current")).trimmed();
    sample.hwdec = !hwdec.isEmpty() && hwdec != u"no";
    return sample;
}

QString DegradeDecision::toString() const {
    QStringList items;
    if (commit)
        items << QStringLiteral("commit ") + toWire(*commit);
    if (stepTo) {
        items << (froze || abandoned ? QStringLiteral("back to ") : QStringLiteral("step to ")) +
                     toWire(*stepTo);
    }
    items << toWire(cause);
    if (froze)
        items << QStringLiteral("froze");
    if (abandoned)
        items << QStringLiteral("abandoned");
    return QStringLiteral("DegradeDecision(") + items.join(QStringLiteral(", ")) +
           QStringLiteral(")");
}

std::optional<SubtitleDegradeLevel> nextDegradeLevel(SubtitleDegradeLevel level,
                                                     bool sourceLevelAvailable) {
    switch (level) {
    case SubtitleDegradeLevel::none: return SubtitleDegradeLevel::canvas075;
    case SubtitleDegradeLevel::canvas075:
        return sourceLevelAvailable ? SubtitleDegradeLevel::sourceSize
                                    : SubtitleDegradeLevel::tessel;
    case SubtitleDegradeLevel::sourceSize: return SubtitleDegradeLevel::tessel;
    case SubtitleDegradeLevel::tessel: return std::nullopt;
    }
    return std::nullopt;
}

bool TextureSubtitleDegrader::done() const {
    // Frozen lasts until the next file, giving up outlasts it. The lowest level ends judging only
    // once its own step has been judged, since that step can still be undone.
    if (frozen_ || gaveUp_)
        return true;
    return level_ == SubtitleDegradeLevel::tessel && !pending_;
}

void TextureSubtitleDegrader::disturb(microseconds at) {
    // Dropping both anchor and baseline keeps drops and renders from before the disturbance out of
    // the next verdict. The maximum means that an earlier time cannot shorten a hold already set.
    anchor_.reset();
    renderBaseline_.reset();
    holdUntil_ = std::max(holdUntil_, at + kDisturbHold);
}

// Remembers the render total at the first timing after a reset, so that observe can tell when the
// statistics window holds only newer renders. A total below the baseline means the counter
// restarted, so everything it now counts is new and the baseline becomes 0.
void TextureSubtitleDegrader::noteRender(const std::optional<RenderTiming>& timing) {
    if (!timing)
        return;
    if (!renderBaseline_)
        renderBaseline_ = timing->total;
    else if (timing->total < *renderBaseline_)
        renderBaseline_ = 0;
}

void TextureSubtitleDegrader::setLevel(SubtitleDegradeLevel level, microseconds at) {
    level_ = level;
    renderBaseline_.reset();
    // Counts as a disturbance because figures gathered at the old level must not judge the new
    // one.
    disturb(at);
}

// Works as a two-phase judge. With no step pending, a bad window triggers a step down; with one
// pending, the next window that can measure its cause commits it, commits it and goes one further,
// or undoes it. Most polls return none because the window is still filling.
std::optional<DegradeDecision> TextureSubtitleDegrader::observe(const DegradeSample& sample,
                                                                bool sourceLevelAvailable) {
    noteRender(sample.timing);
    if (done())
        return std::nullopt;
    if (!sample.steady || sample.at < holdUntil_) {
        // A window has to be steady in every sample seen, so one paused or seeking sample discards
        // the time collected so far.
        anchor_.reset();
        return std::nullopt;
    }
    if (!anchor_) {
        anchor_ = sample;
        return std::nullopt;
    }
    // A falling drop count means the engine's counter restarted; the difference would be negative,
    // so the window begins again here.
    if (sample.dropCount && anchor_->dropCount && *sample.dropCount < *anchor_->dropCount) {
        anchor_ = sample;
        return std::nullopt;
    }
    const microseconds elapsed = sample.at - anchor_->at;
    if (elapsed < kJudgeAfter)
        return std::nullopt;
    const DegradeSample anchor = *anchor_;
    // The end of this window is the start of the next, so windows adjoin without counting a drop
    // twice. The old anchor is copied first because the sums below still need it.
    anchor_ = sample;

    const std::optional<double> fps = sample.fps ? sample.fps : anchor.fps;
    std::optional<qint64> drops;
    if (sample.dropCount && anchor.dropCount)
        drops = *sample.dropCount - *anchor.dropCount;
    std::optional<double> rate;
    const double seconds = std::chrono::duration<double>(elapsed).count();
    // Share of the expected frames that were dropped: 25 drops in 10 s at 24 fps is 25 / 240,
    // about 0.104 and above the 0.05 limit; the same 25 at 60 fps is about 0.042 and passes.
    if (drops && fps && *fps > 0)
        rate = double(*drops) / (seconds * *fps);
    lastDropRate_ = rate;
    // The rate is kept for display above in any case, but it is judged only if both ends of the
    // window were hardware-decoded.
    const std::optional<double> judgedRate =
        sample.hwdec && anchor.hwdec ? rate : std::optional<double>();
    const bool dropsBad = judgedRate && *drops >= kMinDrops && *judgedRate > kBadDropRate;
    const double frameFps = fps && *fps > 0 ? *fps : kDefaultFps;
    // The time one frame lasts, which a render must not exceed: 40000 µs at 25 fps, 33333 µs at
    // the default of 30.
    const microseconds frameTime{std::llround(1'000'000.0 / frameFps)};
    std::optional<microseconds> judgedP95;
    if (sample.timing && sample.timing->count >= kMinWindowRenders) {
        const qint64 baseline = renderBaseline_.value_or(sample.timing->total);
        // The window is usable only if its oldest render is newer than the baseline. With baseline
        // 500 and a count of 120, a total of 600 is too early (480), while 620 is accepted.
        if (sample.timing->total - sample.timing->count >= baseline)
            judgedP95 = sample.timing->p95;
    }
    const bool renderBad = judgedP95 && *judgedP95 > frameTime;
    const bool bad = dropsBad || renderBad;

    if (!pending_) {
        if (!bad)
            return std::nullopt;
        // When both signals are bad the render budget is named as the cause, and so decides which
        // figure the step is later judged by.
        return step(renderBad ? DegradeCause::renderBudget : DegradeCause::frameDrops, judgedRate,
                    judgedP95, sourceLevelAvailable, sample.at);
    }
    const Pending pending = *pending_;
    const bool measured = pending.cause == DegradeCause::renderBudget ? judgedP95.has_value()
                                                                      : judgedRate.has_value();
    // The step stays pending until its own signal can be measured; a verdict from the other signal
    // alone would not show whether the step helped.
    if (!measured)
        return std::nullopt;
    pending_.reset();
    // Neither signal is bad any more, so the level stays and the step is closed without comparing
    // figures.
    if (!bad)
        return DegradeDecision{level_, std::nullopt, pending.cause};
    bool helped = false;
    if (pending.cause == DegradeCause::renderBudget) {
        if (!judgedP95 || !pending.p95)
            return undo(pending, sample.at);
        // Still bad, but a drop of at least a fifth counts as progress: from 50 ms, a p95 of 40 ms
        // helped and 41 ms did not.
        helped = double(judgedP95->count()) <= 0.8 * double(pending.p95->count());
    } else {
        if (!judgedRate || !pending.rate)
            return undo(pending, sample.at);
        // Drop rates must at least halve: from 0.20, a rate of 0.10 helped and 0.12 did not.
        helped = *judgedRate <= 0.5 * *pending.rate;
    }
    if (!helped)
        return undo(pending, sample.at);
    const SubtitleDegradeLevel committed = level_;
    if (const std::optional<SubtitleDegradeLevel> next =
            nextDegradeLevel(level_, sourceLevelAvailable)) {
        // The new step is compared with the figures just measured, not with those from the top of
        // the ladder, so each step has to bring its own gain.
        descend(*next, Pending{level_, pending.cause, judgedRate, judgedP95}, sample.at);
        return DegradeDecision{committed, *next, pending.cause};
    }
    // Helped, still bad, but nothing lies below: the lowest level is committed and done() turns
    // true.
    return DegradeDecision{committed, std::nullopt, pending.cause};
}

std::optional<DegradeDecision> TextureSubtitleDegrader::step(DegradeCause cause,
                                                             std::optional<double> rate,
                                                             std::optional<microseconds> p95,
                                                             bool sourceLevelAvailable,
                                                             microseconds at) {
    const std::optional<SubtitleDegradeLevel> next = nextDegradeLevel(level_, sourceLevelAvailable);
    if (!next)
        return std::nullopt;
    descend(*next, Pending{level_, cause, rate, p95}, at);
    return DegradeDecision{std::nullopt, *next, cause};
}

void TextureSubtitleDegrader::descend(SubtitleDegradeLevel to, const Pending& pending,
                                      microseconds at) {
    // Stored before the level changes, because `pending` carries the level to return to if this
    // step is undone.
    pending_ = pending;
    ++steps_;
    setLevel(to, at);
}

DegradeDecision TextureSubtitleDegrader::undo(const Pending& pending, microseconds at) {
    frozen_ = true;
    // The count of undos is not reset by a new file. The first undo stops judging for the current
    // file, the second for the degrader's lifetime.
    if (++undos_ > 1)
        gaveUp_ = true;
    setLevel(pending.from, at);
    DegradeDecision decision{std::nullopt, pending.from, pending.cause};
    decision.froze = true;
    return decision;
}

// Keeps committed levels and lifts a freeze. A step still pending was never proven and its figures
// belong to the previous file, so it is reverted without counting as an undo.
std::optional<DegradeDecision> TextureSubtitleDegrader::newFile(microseconds at) {
    disturb(at);
    frozen_ = false;
    renderBaseline_.reset();
    if (!pending_)
        return std::nullopt;
    const Pending pending = *pending_;
    pending_.reset();
    setLevel(pending.from, at);
    DegradeDecision decision{std::nullopt, pending.from, pending.cause};
    decision.abandoned = true;
    return decision;
}

CanvasPixels scaledCanvas(CanvasPixels canvas, double scale) {
    if (!std::isfinite(scale) || scale >= 1.0)
        return canvas;
    const bool wide = canvas.width >= canvas.height;
    const int longSide = wide ? canvas.width : canvas.height;
    const int shortSide = wide ? canvas.height : canvas.width;
    const int newLong = std::max(2, int(std::lround(longSide * std::max(scale, 0.0))));
    // The short side follows the rounded long side, which keeps the proportion: 1920x1080 at 0.75
    // gives 1440x810, and a portrait 1080x1920 gives 810x1440.
    const int newShort =
        longSide > 0 ? std::max(2, int(std::lround(double(shortSide) * newLong / longSide))) : 2;
    return wide ? CanvasPixels{newLong, newShort} : CanvasPixels{newShort, newLong};
}

std::optional<double> sourceCanvasScale(CanvasPixels canvas, double sourceHeight,
                                        double sourceWidth, double sourceAspect) {
    // Written as negated comparisons so that NaN is refused together with zero and negative
    // values.
    if (!(sourceWidth > 0) || !(sourceHeight > 0) || !(sourceAspect > 0) ||
        !std::isfinite(sourceAspect) || canvas.width <= 0 || canvas.height <= 0)
        return std::nullopt;
    const double canvasAspect = double(canvas.width) / canvas.height;
    double pictureWidth = 0;
    double pictureHeight = 0;
    // Fits the picture inside the canvas by its aspect: a wider picture fills the width, a
    // narrower one the height.
    if (sourceAspect >= canvasAspect) {
        pictureWidth = canvas.width;
        pictureHeight = canvas.width / sourceAspect;
    } else {
        pictureWidth = canvas.height * sourceAspect;
        pictureHeight = canvas.height;
    }
    const double sourceShort = std::min(sourceWidth, sourceHeight);
    const double sourceLong = std::max(sourceWidth, sourceHeight);
    const double pictureShort = std::min(pictureWidth, pictureHeight);
    const double pictureLong = std::max(pictureWidth, pictureHeight);
    // Sides are compared short with short and long with long, so a source whose width and height
    // are swapped against the picture still matches. The larger ratio wins, so neither side falls
    // below the source's before rounding down.
    const double scale = std::max(sourceShort / pictureShort, sourceLong / pictureLong);
    if (!std::isfinite(scale) || scale >= 0.75)
        return std::nullopt;
    // Rounds down to a twentieth; the tiny addend keeps a value just under a whole step from
    // losing one. A 1280x720 source on a 1920x1080 canvas gives 0.667, then 13 / 20 = 0.65.
    return std::max(0.25, std::floor(scale * 20 + 0.000000001) / 20);
}

TextureSubtitleMonitor::TextureSubtitleMonitor(Callbacks callbacks, CancellableTimerStarter timers)
    : state_(std::make_shared<State>()) {
    state_->callbacks = std::move(callbacks);
    state_->timers = orQtTimers(std::move(timers));
    state_->origin = Clock::instance().monotonic();
}

TextureSubtitleMonitor::~TextureSubtitleMonitor() {
    stop();
}

microseconds TextureSubtitleMonitor::nowOf(const State& state) {
    if (state.callbacks.clock)
        return state.callbacks.clock();
    return Clock::instance().monotonic() - state.origin;
}

microseconds TextureSubtitleMonitor::now() const {
    return nowOf(*state_);
}

std::optional<double> TextureSubtitleMonitor::lastDropRate() const {
    const TextureSubtitleDegrader* degrader = state_->callbacks.degrader();
    return degrader ? degrader->lastDropRate() : std::nullopt;
}

void TextureSubtitleMonitor::disturb() {
    if (TextureSubtitleDegrader* degrader = state_->callbacks.degrader())
        degrader->disturb(now());
}

void TextureSubtitleMonitor::start() {
    if (!state_->timer)
        arm(state_);
}

void TextureSubtitleMonitor::stop() {
    // Besides dropping the timer handle, the empty pointer is the mark by which a running poll
    // knows it was stopped.
    state_->timer.reset();
}

void TextureSubtitleMonitor::arm(const std::shared_ptr<State>& state) {
    // The state owns the timer, so the callback holds it weakly; a strong pointer would form a
    // cycle and keep both alive.
    state->timer = state->timers(kPeriod, [weak = std::weak_ptr<State>(state)] {
        const std::shared_ptr<State> live = weak.lock();
        if (!live || !live->timer)
            return;
        // Armed again before the poll starts, so slow reads do not delay the next tick; a tick
        // that finds a poll still busy does nothing.
        arm(live);
        spawn(poll(live), QStringLiteral("texture subtitle monitor"));
    });
}

QCoro::Task<> TextureSubtitleMonitor::poll(std::shared_ptr<State> state) {
    if (state->busy)
        co_return;
    const Callbacks& callbacks = state->callbacks;
    TextureSubtitleDegrader* degrader = callbacks.degrader();
    if (!degrader || degrader->done())
        co_return;
    if (!callbacks.watching()) {
        state->wasWatching = false;
        co_return;
    }
    if (!state->wasWatching) {
        state->wasWatching = true;
        // Coming back to watching counts as a disturbance, so the time not watched does not end up
        // inside a window.
        degrader->disturb(nowOf(*state));
    }
    state->busy = true;
    std::optional<MpvPropertyTexts> properties;
    std::optional<RenderTiming> timing;
    // The callbacks reach into the monitor's owner, which a stop or its end may have taken
    // away while a read was on its way: a stopped monitor drops the sample unread further.
    const auto stopped = [&] { return !state->timer; };
    try {
        QCoro::Task<std::optional<MpvPropertyTexts>> reading =
            callbacks.readProperties(degradeSampleProperties());
        properties = co_await std::move(reading);
        if (stopped()) {
            state->busy = false;
            co_return;
        }
        QCoro::Task<std::optional<RenderTiming>> timingRead = callbacks.readTiming();
        timing = co_await std::move(timingRead);
    } catch (...) {
        properties.reset();
        timing.reset();
    }
    if (stopped()) {
        state->busy = false;
        co_return;
    }
    // A sample needs both reads. With either missing, or after an exception, it goes on without
    // properties, which makes it unsteady and drops the degrader's anchor.
    if (!properties || !timing) {
        properties.reset();
        timing.reset();
    }
    if (timing)
        state->lastTiming = timing;
    // Asked again because the reads suspended this coroutine: watching may have ended or another
    // degrader taken over, and the sample must not go to the wrong one.
    if (callbacks.watching() && callbacks.degrader() == degrader) {
        const DegradeSample sample = degradeSampleFrom(nowOf(*state), properties, timing);
        if (std::optional<DegradeDecision> decision =
                degrader->observe(sample, callbacks.sourceLevelAvailable()))
            callbacks.decide(*decision);
    }
    state->busy = false;
}

DegradeSourceSize::DegradeSourceSize(std::function<Size()> read,
                                     std::function<void(int, int)> onChange)
    : state_(std::make_shared<State>()) {
    state_->read = std::move(read);
    state_->onChange = std::move(onChange);
}

DegradeSourceSize::~DegradeSourceSize() {
    // A queued read shares the state and may run after this object is gone; the flag keeps it from
    // calling `read` and `onChange` then.
    state_->alive = false;
}

void DegradeSourceSize::poke() {
    if (state_->scheduled)
        return;
    state_->scheduled = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state = state_] {
            // Cleared before the callbacks run, so a poke made from inside them queues a fresh
            // read instead of being lost.
            state->scheduled = false;
            if (!state->alive)
                return;
            const Size size = state->read();
            // An unknown or empty size is ignored and leaves the last pair in place, so the same
            // size coming back afterwards is not reported again.
            if (!size.height || !size.width || *size.height <= 0 || *size.width <= 0)
                return;
            const std::pair<int, int> pair{*size.height, *size.width};
            if (state->last == pair)
                return;
            // Stored before the call, so a nested read already compares with the new pair. The
            // order is height, then width.
            state->last = pair;
            state->onChange(pair.first, pair.second);
        },
        Qt::QueuedConnection);
}

} // namespace kestro
