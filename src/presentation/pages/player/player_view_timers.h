#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "domain/subtitle/texture_canvas.h"
#include "toolkit/async/cancellable_timer.h"

namespace kestro {

// When the player's controls and the lone seek bar show and hide: the controls' 3 s auto-hide
// (never while paused, while the exit confirmation is up or during a drag) and the seek bar's
// 3 s linger, each restarted by the next input. `changed` runs after every visible change.
class PlayerControlsVisibility {
public:
    struct Page {
        std::function<bool()> isPlaying;
        std::function<bool()> holdsControls; // exit confirmation shown or a drag in progress
        std::function<void()> changed;
    };
    static constexpr std::chrono::milliseconds kHideAfter{3000};
    static constexpr std::chrono::milliseconds kSeekBarLinger{3000};

    PlayerControlsVisibility(Page page, CancellableTimerStarter timers);

    bool controlsVisible() const { return controlsVisible_; }
    bool seekBarVisible() const { return seekBarVisible_; }
    bool hideTimerRunning() const { return hideTimer_ != nullptr; }

    void startHideControlsTimer();
    void showControlsBriefly();
    void showSeekBarBriefly();
    void startSeekBarLingerTimer();
    // The lone seek bar goes now, its timer with it.
    void hideSeekBar();
    // A tap or a key flips them; a hide by hand also drops the lone seek bar.
    void setControlsVisible(bool visible);
    void toggleControls();

private:
    void onHideTimer();

    Page page_;
    CancellableTimerStarter timers_;
    bool controlsVisible_ = true;
    bool seekBarVisible_ = false;
    std::shared_ptr<void> hideTimer_;
    std::shared_ptr<void> seekBarTimer_;
};

// A single tap waits out the double-tap interval before it acts; a second tap inside it
// cancels the wait and is a double tap.
class PlayerTapWait {
public:
    static constexpr std::chrono::milliseconds kDoubleTapInterval{400};
    explicit PlayerTapWait(CancellableTimerStarter timers) : timers_(orQtTimers(std::move(timers))) {}
    // Answers true when this tap completes a double tap.
    bool tap(std::function<void()> onSingleTap);
    void cancel() { pending_.reset(); }

private:
    CancellableTimerStarter timers_;
    std::shared_ptr<void> pending_;
};

// Hands the texture canvas the view wants to the player: at once after the frame when it turns
// on or off, 200 ms after the last change while a window is resized, never while closing, and
// only to a page that still holds the player.
class TextureCanvasPusher {
public:
    struct Page {
        // After the current frame.
        std::function<void(std::function<void()>)> afterFrame;
        // Mounted, not closing, with a player and its lease.
        std::function<bool()> mayPush;
        std::function<bool()> closing;
        std::function<void(const std::optional<CanvasPixels>&)> push;
    };
    static constexpr std::chrono::milliseconds kDebounce{200};

    TextureCanvasPusher(Page page, CancellableTimerStarter timers);

    // Every layout of the texture path: the view's basis and whether the canvas is active.
    void noteView(const std::optional<TextureCanvasBasis>& basis, bool canvasActive);
    void flush();

    const std::optional<CanvasPixels>& wanted() const { return wanted_; }
    const std::optional<CanvasPixels>& applied() const { return applied_; }
    // The applied canvas, else the wanted one: what the canvas layout is sized from.
    std::optional<CanvasPixels> layoutPixels() const { return applied_ ? applied_ : wanted_; }

private:
    Page page_;
    CancellableTimerStarter timers_;
    std::optional<CanvasPixels> wanted_;
    std::optional<CanvasPixels> applied_;
    std::shared_ptr<void> debounce_;
    bool flushQueued_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kestro
