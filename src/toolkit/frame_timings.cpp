/*
 * Times a window's frames on the render thread and hands them to listeners on the UI thread. For a
 * synchronised frame the steps run in the order buildBegins, synchronised, renderingBegins,
 * frameEnded; the last writes one ring entry and queues deliver, which empties the ring. Two
 * growing counters divide the ring between its one writer and one reader, so it needs no lock.
 * FrameTimings creates the reporter at the first listen for a window.
 */
#include "toolkit/frame_timings.h"

#include <QEvent>
#include <QQuickWindow>
#include <chrono>

namespace kestro {

qint64 steadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

FrameTimingReporter::FrameTimingReporter(QQuickWindow* window) : QObject(window) {
    window->installEventFilter(this);
    // afterAnimating runs on the UI thread; the other three on the render thread, where the
    // UI thread is blocked during the sync.
    connect(window, &QQuickWindow::afterAnimating, this, &FrameTimingReporter::buildBegins,
            Qt::DirectConnection);
    connect(window, &QQuickWindow::afterSynchronizing, this, &FrameTimingReporter::synchronised,
            Qt::DirectConnection);
    connect(window, &QQuickWindow::beforeRendering, this, &FrameTimingReporter::renderingBegins,
            Qt::DirectConnection);
    connect(window, &QQuickWindow::afterFrameEnd, this, &FrameTimingReporter::frameEnded,
            Qt::DirectConnection);
}

std::unique_ptr<Subscription> FrameTimingReporter::listen(FrameTimingListener listener) {
    const quint64 id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    active_.store(true, std::memory_order_relaxed);
    // The callback holds a guarded pointer because a subscription may outlive the reporter, which
    // is deleted with its window; it then does nothing.
    return std::make_unique<Subscription>([self = QPointer<FrameTimingReporter>(this), id] {
        if (!self)
            return;
        self->listeners_.erase(id);
        // Measuring stops only with the last listener; while active_ is false, frames are neither
        // stamped nor put in the ring.
        if (self->listeners_.empty())
            self->active_.store(false, std::memory_order_relaxed);
    });
}

bool FrameTimingReporter::eventFilter(QObject* watched, QEvent* event) {
    // Polish and the sync follow the update request; its arrival starts the frame's build.
    if (event->type() == QEvent::UpdateRequest)
        buildBegins();
    return QObject::eventFilter(watched, event);
}

void FrameTimingReporter::buildBegins() {
    // The update request and afterAnimating can both arrive for one frame. A stamp that is already
    // set stays until synchronised() clears it, so the earlier start counts.
    if (!active_.load(std::memory_order_relaxed) ||
        pendingBuildStart_.load(std::memory_order_relaxed) != 0)
        return;
    const qint64 now = steadyMicros();
    pendingBuildStart_.store(now, std::memory_order_relaxed);
    frameStamp_.store(now, std::memory_order_relaxed);
}

void FrameTimingReporter::synchronised() {
    const qint64 now = steadyMicros();
    // Takes the start and clears it in one step, which lets the next frame stamp its own. Without
    // a start, as when listening began in mid-frame, the build gets zero length: started 0 and now
    // 5000 give 5000 to 5000.
    const qint64 started = pendingBuildStart_.exchange(0, std::memory_order_relaxed);
    frameStamp_.store(0, std::memory_order_relaxed);
    buildStart_ = started != 0 ? started : now;
    buildEnd_ = now;
    synced_ = true;
}

void FrameTimingReporter::renderingBegins() {
    rasterStart_ = steadyMicros();
    // Drawn without a sync (an update from the render thread): no build work.
    if (!synced_)
        buildStart_ = buildEnd_ = rasterStart_;
}

void FrameTimingReporter::frameEnded() {
    // Cleared before the early return, so that a later frame drawn without a sync is not taken for
    // a synchronised one even if nobody listened in between.
    synced_ = false;
    if (!active_.load(std::memory_order_relaxed))
        return;
    const quint64 written = written_.load(std::memory_order_relaxed);
    // The difference is the number of entries not yet released by the reader. With 300 written and
    // 44 read, 256 are waiting: the ring is full, and the new frame is dropped instead of
    // overwriting one that deliver() may be reading.
    if (written - readMark_.load(std::memory_order_acquire) >= kRingSize) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
    } else {
        // The slot is filled before the count is released, so a reader that acquires the new count
        // sees the whole entry. With 300 written before it, a frame goes to slot 300 % 256 = 44.
        ring_[written % kRingSize] = {buildStart_, buildEnd_, rasterStart_, steadyMicros()};
        written_.store(written + 1, std::memory_order_release);
    }
    // Only the frame that turns the flag from false to true queues a call; frames finished before
    // deliver() clears it share that call.
    if (!deliveryQueued_.exchange(true, std::memory_order_acq_rel))
        QMetaObject::invokeMethod(this, &FrameTimingReporter::deliver, Qt::QueuedConnection);
}

void FrameTimingReporter::deliver() {
    // Cleared before the ring is read, so a frame finished while the listeners run can queue
    // another call.
    deliveryQueued_.store(false, std::memory_order_release);
    const quint64 written = written_.load(std::memory_order_acquire);
    quint64 read = readMark_.load(std::memory_order_relaxed);
    for (; read < written; ++read) {
        const FrameTiming frame = ring_[read % kRingSize];
        for (const auto& [id, listener] : listeners_)
            listener(frame);
    }
    // Releases the slots after the whole batch was told; until then frameEnded() counts them as
    // occupied.
    readMark_.store(read, std::memory_order_release);
}

FrameTimings::FrameTimings(QQuickWindow* window) : state_(std::make_shared<State>()) {
    state_->window = window;
}

FrameTimings& FrameTimings::instance() {
    static FrameTimings timings;
    return timings;
}

void FrameTimings::setWindow(QQuickWindow* window) {
    if (state_->window == window)
        return;
    state_->window = window;
    // Only the reference is dropped: the old reporter still belongs to its own window and keeps
    // its subscriptions. The next listen() makes a reporter for the new window.
    state_->reporter = nullptr;
}

std::unique_ptr<Subscription> FrameTimings::listen(FrameTimingListener listener) {
    if (!state_->window)
        return nullptr;
    if (!state_->reporter)
        state_->reporter = new FrameTimingReporter(state_->window);
    return state_->reporter->listen(std::move(listener));
}

qint64 FrameTimings::frameStamp() const {
    return state_->reporter ? state_->reporter->frameStamp() : 0;
}

} // namespace kestro
