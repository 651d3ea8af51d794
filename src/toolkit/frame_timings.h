#pragma once

#include <QObject>
#include <QPointer>
#include <QtGlobal>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

#include "toolkit/subscription.h"
#include "toolkit/toolkit_export.h"

class QQuickWindow;

namespace kestro {

// One drawn frame's phases in microseconds of the steady clock. A frame without build work
// (drawn without a sync) has buildStartUs == buildEndUs.
struct FrameTiming {
    qint64 buildStartUs = 0;
    qint64 buildEndUs = 0;
    qint64 rasterStartUs = 0;
    qint64 rasterEndUs = 0;

    bool operator==(const FrameTiming&) const = default;
};

using FrameTimingListener = std::function<void(const FrameTiming&)>;

// Measures the frames of one Qt Quick window while someone listens. Build runs from the
// window's update request (or, for an expose frame without one, from afterAnimating) to
// afterSynchronizing; raster from beforeRendering to afterFrameEnd, since the GL backend renders
// and swaps inside the frame's end. The render thread fills a fixed ring; the UI thread takes
// what is there by one coalesced queued call and tells the listeners frame by frame. A child of
// its window, so it lives until the render loop is gone.
class KESTRO_TOOLKIT_EXPORT FrameTimingReporter : public QObject {
    Q_OBJECT
public:
    static constexpr int kRingSize = 256;

    explicit FrameTimingReporter(QQuickWindow* window);

    // Listeners are told on the UI thread; the reporter measures while one is subscribed.
    [[nodiscard]] std::unique_ptr<Subscription> listen(FrameTimingListener listener);
    // The build start of the frame being built, 0 once it was synchronised or when idle.
    qint64 frameStamp() const { return frameStamp_.load(std::memory_order_relaxed); }
    // Frames lost because the ring was full when the render thread finished them.
    qint64 dropped() const { return dropped_.load(std::memory_order_relaxed); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBegins();
    void synchronised();
    void renderingBegins();
    void frameEnded();
    void deliver();

    std::array<FrameTiming, kRingSize> ring_{};
    std::atomic<quint64> written_{0}; // frames the render thread put in the ring
    std::atomic<quint64> readMark_{0}; // frames the UI thread took out
    std::atomic<bool> deliveryQueued_{false};
    std::atomic<bool> active_{false};
    std::atomic<qint64> frameStamp_{0};
    std::atomic<qint64> pendingBuildStart_{0};
    std::atomic<qint64> dropped_{0};
    // Render thread only.
    qint64 buildStart_ = 0;
    qint64 buildEnd_ = 0;
    qint64 rasterStart_ = 0;
    bool synced_ = false;

    std::map<quint64, FrameTimingListener> listeners_;
    quint64 nextListener_ = 0;
};

// The process's frame timings: those of the app's window, measured while someone listens.
// Tests install their own window with ScopedInstance<FrameTimings>.
class KESTRO_TOOLKIT_EXPORT FrameTimings {
public:
    explicit FrameTimings(QQuickWindow* window = nullptr);

    static FrameTimings& instance();

    // The window whose frames are measured from now on.
    void setWindow(QQuickWindow* window);
    // None without a window.
    [[nodiscard]] std::unique_ptr<Subscription> listen(FrameTimingListener listener);
    // The build start of the frame being built, in steady microseconds; 0 while idle.
    qint64 frameStamp() const;

private:
    struct State {
        QPointer<QQuickWindow> window;
        QPointer<FrameTimingReporter> reporter;
    };
    std::shared_ptr<State> state_;
};

// The steady clock the reporter stamps frames with, in microseconds.
KESTRO_TOOLKIT_EXPORT qint64 steadyMicros();

} // namespace kestro
