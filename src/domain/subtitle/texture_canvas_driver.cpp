/*
 * Keeps the engine's texture size and picture options in step with what the page wants. setCanvas
 * and rescale lead to hand, which works out the rendered size and starts runHand to resize under a
 * lock; noteTextureSize reports the real size back, and a match confirms the canvas. applyGeometry
 * sends only changed options and remembers failed ones. The coroutines share one State through a
 * shared pointer, and awaitSettled marks it stalled when the lock cannot be had in time.
 */
#include "domain/subtitle/texture_canvas_driver.h"

#include <QStringList>
#include <algorithm>
#include <vector>

#include "core/logging/file_log_service.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kTextureCanvasDriverTag = QString::fromLatin1(TextureCanvasDriver::kLogTag);

// Holds wire texts rather than the values sent, as mpvVideoGeometryWrites expects for its
// comparison.
MpvLastWrites wireMap(const MpvVideoGeometry& geometry) {
    MpvLastWrites map;
    for (const auto& [option, text] : geometry.wire())
        map.insert(option, text);
    return map;
}

// Callback and texts are taken by value so they live in the coroutine's frame until the answer
// arrives.
QCoro::Task<bool> writeOption(std::function<QCoro::Task<bool>(QString, QString)> mpvSet,
                              QString option, QString value) {
    QCoro::Task<bool> writing = mpvSet(option, value);
    co_return co_await std::move(writing);
}

} // namespace

TextureCanvasDriver::TextureCanvasDriver(Callbacks callbacks, CancellableTimerStarter timers)
    : state_(std::make_shared<State>()) {
    state_->callbacks = std::move(callbacks);
    state_->timers = orQtTimers(std::move(timers));
    state_->settle = SharedFuture<void>::ready();
    // The engine is taken to start with the default geometry, so a first call with defaults writes
    // nothing.
    state_->lastGeometry = wireMap(MpvVideoGeometry{});
}

TextureCanvasDriver::~TextureCanvasDriver() = default;

// Switching on only sets the flag; canvas and geometry must be given again afterwards, because
// while off they were replaced by none and the defaults.
QCoro::Task<> TextureCanvasDriver::setOn(bool on) {
    if (on == state_->on)
        co_return;
    state_->on = on;
    if (!on) {
        QCoro::Task<> resetting = resetPage();
        co_await std::move(resetting);
    }
}

QCoro::Task<> TextureCanvasDriver::resetPage() {
    // The canvas is dropped and its hand-off awaited before the options return to their defaults.
    const SharedFuture<void> dropped = setCanvas(std::nullopt);
    co_await dropped;
    QCoro::Task<> restoring = applyGeometry(MpvVideoGeometry{});
    co_await std::move(restoring);
}

QCoro::Task<> TextureCanvasDriver::applyGeometry(MpvVideoGeometry geometry) {
    // This copy keeps the state alive across the awaits below, even if the driver is destroyed
    // meanwhile.
    const std::shared_ptr<State> state = state_;
    const MpvVideoGeometry effective = state->on ? geometry : MpvVideoGeometry{};
    const std::optional<QString> version =
        state->callbacks.mpvVersion ? state->callbacks.mpvVersion() : std::nullopt;
    const MpvOptionWrites writes = mpvVideoGeometryWrites(state->lastGeometry, version, effective);
    if (writes.isEmpty())
        co_return;
    // Recorded before any answer arrives, so an overlapping call compares with the new target and
    // does not repeat these writes.
    state->lastGeometry = wireMap(effective);
    QStringList shown;
    for (const auto& [option, value] : writes)
        shown << option + u'=' + value;
    fileLog().debug(kTextureCanvasDriverTag, QStringLiteral("geometry ") + shown.join(u' '));

    // All writes go out at once; then each answer is read in turn.
    std::vector<SharedFuture<bool>> answers;
    for (const auto& [option, value] : writes)
        answers.push_back(
            SharedFuture<bool>::fromTask(writeOption(state->callbacks.mpvSet, option, value)));
    for (qsizetype i = 0; i < writes.size(); ++i) {
        bool written = false;
        try {
            const SharedFuture<bool> answer = answers[size_t(i)];
            written = co_await answer;
        } catch (...) {
            written = false;
        }
        // Replaces the assumed text, so the next applyGeometry sends this option again even when
        // the geometry is unchanged. An exception counts the same as an answer of false.
        if (!written)
            state->lastGeometry.insert(writes[i].first, QStringLiteral("?"));
    }
}

SharedFuture<void> TextureCanvasDriver::setCanvas(std::optional<CanvasPixels> canvas) {
    if (!state_->capable)
        return SharedFuture<void>::ready();
    if (!state_->on)
        canvas.reset();
    // Repeating the wanted canvas starts nothing new, but the caller still gets the latest
    // hand-off to wait for.
    if (canvas == state_->wanted)
        return state_->settle;
    state_->wanted = canvas;
    return hand(state_);
}

// The wanted canvas stays as it is; hand asks degradeScaleFor again and resizes only if the
// rendered size differs.
SharedFuture<void> TextureCanvasDriver::rescale() {
    if (!state_->capable || !state_->wanted)
        return SharedFuture<void>::ready();
    return hand(state_);
}

SharedFuture<void> TextureCanvasDriver::hand(const std::shared_ptr<State>& state) {
    std::optional<CanvasPixels> rendered;
    if (state->wanted) {
        const double scale =
            state->callbacks.degradeScaleFor ? state->callbacks.degradeScaleFor(*state->wanted) : 1.0;
        rendered = scaledCanvas(*state->wanted, scale);
    }
    if (rendered == state->rendered)
        return state->settle;
    state->rendered = rendered;
    if (!rendered)
        fileLog().info(kTextureCanvasDriverTag,
                       QStringLiteral("canvas off: the texture follows the video"));
    else if (*rendered == *state->wanted)
        fileLog().info(kTextureCanvasDriverTag, QStringLiteral("canvas ") + rendered->toString());
    else
        fileLog().info(kTextureCanvasDriverTag,
                       QStringLiteral("canvas %1 rendered at %2")
                           .arg(state->wanted->toString(), rendered->toString()));
    // Switching off withdraws the confirmation before the resize runs. A new size is checked right
    // away, since the texture may already have reported it.
    if (!rendered)
        setConfirmed(*state, false);
    else
        checkConfirmed(*state);
    // The number is taken before the task is created, because runHand can run up to its first
    // suspension, or even finish, inside that call.
    const int number = ++state->handed;
    state->settle = SharedFuture<void>::fromTask(runHand(state, rendered, number));
    return state->settle;
}

QCoro::Task<> TextureCanvasDriver::runHand(std::shared_ptr<State> state,
                                           std::optional<CanvasPixels> rendered, int number) {
    // A stalled driver no longer queues behind the hand-off that hung.
    std::optional<AsyncMutex::Lease> lease;
    if (!state->stalled) {
        QCoro::Task<AsyncMutex::Lease> locking = state->handOffs.lock();
        // The lease is held until the coroutine ends, so resizes under the lock run one at a time
        // and whoever gets it next finds this one counted as settled.
        lease = co_await std::move(locking);
    }
    try {
        QCoro::Task<> resizing = state->callbacks.resizeTexture(rendered);
        co_await std::move(resizing);
    } catch (...) {
        fileLog().warning(kTextureCanvasDriverTag,
                          QStringLiteral("canvas %1 not applied: %2")
                              .arg(rendered ? rendered->toString() : QStringLiteral("off"),
                                   describeException(std::current_exception())));
    }
    // A failed resize counts as settled too, so waiters are not held up by it. After a stall
    // hand-offs may overlap: if 5 ends before 4, the maximum keeps 5.
    state->settled = std::max(state->settled, number);
}

void TextureCanvasDriver::noteTextureSize(int width, int height) {
    // Kept even while no canvas is wanted, for comparison with a later hand-off.
    state_->reported = CanvasPixels{width, height};
    checkConfirmed(*state_);
}

// Can only grant a confirmation; hand withdraws it when the canvas goes off and awaitSettled when
// the driver stalls. After a stall a matching size no longer confirms.
void TextureCanvasDriver::checkConfirmed(State& state) {
    if (state.stalled)
        return;
    if (state.rendered && state.reported && *state.rendered == *state.reported)
        setConfirmed(state, true);
}

void TextureCanvasDriver::setConfirmed(State& state, bool confirmed) {
    if (state.confirmed == confirmed)
        return;
    state.confirmed = confirmed;
    // The rendered size is read only when confirming, and checkConfirmed has made sure by then
    // that there is one.
    fileLog().info(kTextureCanvasDriverTag,
                   confirmed ? QStringLiteral("canvas confirmed: the texture is ") +
                                   state.rendered->toString()
                             : QStringLiteral("canvas no longer confirmed"));
    if (state.callbacks.onConfirmedChanged)
        state.callbacks.onConfirmedChanged(confirmed);
}

// Obtaining the lock is the sign that its holder has finished; it is given back at once because
// nothing is done under it.
QCoro::Task<> TextureCanvasDriver::lockAndRelease(std::shared_ptr<State> state) {
    QCoro::Task<AsyncMutex::Lease> locking = state->handOffs.lock();
    AsyncMutex::Lease lease = co_await std::move(locking);
    lease.release();
}

QCoro::Task<> TextureCanvasDriver::awaitSettled() {
    const std::shared_ptr<State> state = state_;
    if (state->settled >= state->handed || state->stalled)
        co_return;
    try {
        QCoro::Task<> waiting =
            withTimeout(lockAndRelease(state), kSettleTimeout, state->timers);
        co_await std::move(waiting);
    } catch (const TimeoutError&) {
        // Several callers may time out on the same hand-off; the first one reports the stall and
        // the rest return quietly.
        if (state->stalled)
            co_return;
        // Set before the callbacks run, so code they trigger already sees the stall and new
        // hand-offs skip the lock.
        state->stalled = true;
        fileLog().warning(kTextureCanvasDriverTag,
                          QStringLiteral("canvas not settled after 2000 ms: controller "
                                         "stalled, T1 off for this session"));
        setConfirmed(*state, false);
        if (state->callbacks.onStalled)
            state->callbacks.onStalled();
    }
}

} // namespace kestro
