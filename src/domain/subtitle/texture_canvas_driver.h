#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "domain/subtitle/texture_canvas.h"
#include "domain/subtitle/texture_subtitle_degrade.h"
#include "toolkit/async/async_mutex.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

// Drives the T1 canvas of one player session: turns it on and off, hands canvas sizes to the
// texture one after another, writes the picture geometry only when it changes, says when the
// texture really took the canvas size, and gives T1 up when a hand-off misses its 2 s settle.
// UI thread only.
class TextureCanvasDriver {
public:
    static constexpr const char* kLogTag = "TextureCanvas";
    static constexpr std::chrono::milliseconds kSettleTimeout{2000};

    struct Callbacks {
        // Make the texture that size (none: follow the video).
        std::function<QCoro::Task<>(std::optional<CanvasPixels> canvas)> resizeTexture;
        std::function<QCoro::Task<bool>(QString option, QString value)> mpvSet;
        std::function<std::optional<QString>()> mpvVersion;
        std::function<void()> onStalled;
        std::function<void(bool confirmed)> onConfirmedChanged;
        std::function<double(CanvasPixels canvas)> degradeScaleFor;
    };

    explicit TextureCanvasDriver(Callbacks callbacks, CancellableTimerStarter timers = {});
    ~TextureCanvasDriver();
    TextureCanvasDriver(const TextureCanvasDriver&) = delete;
    TextureCanvasDriver& operator=(const TextureCanvasDriver&) = delete;

    // Turning the canvas off drops it and puts the default geometry back.
    QCoro::Task<> setOn(bool on);
    QCoro::Task<> resetPage();
    QCoro::Task<> applyGeometry(MpvVideoGeometry geometry);
    // Completes when this canvas has been handed to the texture; ignored unless capable.
    SharedFuture<void> setCanvas(std::optional<CanvasPixels> canvas);
    // Hands the wanted canvas again after the degrade scale changed.
    SharedFuture<void> rescale();
    void noteTextureSize(int width, int height);
    // Waits at most 2 s for the last hand-off; missing it stalls the driver for good.
    QCoro::Task<> awaitSettled();

    bool capable() const { return state_->capable; }
    void setCapable(bool capable) { state_->capable = capable; }
    bool on() const { return state_->on; }
    bool stalled() const { return state_->stalled; }
    bool confirmed() const { return state_->confirmed; }
    const std::optional<CanvasPixels>& wantedCanvas() const { return state_->wanted; }
    const std::optional<CanvasPixels>& renderedCanvas() const { return state_->rendered; }

private:
    // Shared with the hand-offs in flight, which may outlive the driver.
    struct State {
        Callbacks callbacks;
        CancellableTimerStarter timers;
        bool capable = false;
        bool on = false;
        bool stalled = false;
        std::optional<CanvasPixels> wanted;
        std::optional<CanvasPixels> rendered;
        std::optional<CanvasPixels> reported;
        bool confirmed = false;
        AsyncMutex handOffs;
        SharedFuture<void> settle;
        int handed = 0;
        int settled = 0;
        MpvLastWrites lastGeometry;
    };

    static SharedFuture<void> hand(const std::shared_ptr<State>& state);
    static QCoro::Task<> runHand(std::shared_ptr<State> state, std::optional<CanvasPixels> rendered,
                                 int number);
    static QCoro::Task<> lockAndRelease(std::shared_ptr<State> state);
    static void checkConfirmed(State& state);
    static void setConfirmed(State& state, bool confirmed);

    std::shared_ptr<State> state_;
};

} // namespace kestro
