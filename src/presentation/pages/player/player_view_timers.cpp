/*
 * Runs the player's timed view behaviour: hiding the controls and the lone seek bar, telling a
 * single tap from a double one, and delaying canvas pushes. A running wait is a handle kept in a
 * member, and resetting or replacing that handle drops the wait. The visibility and canvas classes
 * reach the page through callbacks and ask them again when a timer fires, so the decision rests on
 * the state at that moment.
 */
#include "presentation/pages/player/player_view_timers.h"

#include <utility>

namespace kestro {

PlayerControlsVisibility::PlayerControlsVisibility(Page page, CancellableTimerStarter timers)
    : page_(std::move(page)), timers_(orQtTimers(std::move(timers))) {}

void PlayerControlsVisibility::startHideControlsTimer() {
    hideTimer_ = timers_(kHideAfter, [this] { onHideTimer(); });
}

void PlayerControlsVisibility::onHideTimer() {
    // Cleared before the checks, so hideTimerRunning() turns false even when the controls stay. No
    // new wait starts here; a later call has to start one.
    hideTimer_.reset();
    if (!page_.isPlaying())
        return;
    if (page_.holdsControls() || !controlsVisible_)
        return;
    controlsVisible_ = false;
    page_.changed();
}

void PlayerControlsVisibility::showControlsBriefly() {
    seekBarTimer_.reset();
    if (!controlsVisible_ || seekBarVisible_) {
        controlsVisible_ = true;
        seekBarVisible_ = false;
        page_.changed();
    }
    startHideControlsTimer();
}

void PlayerControlsVisibility::showSeekBarBriefly() {
    if (controlsVisible_)
        return;
    if (!seekBarVisible_) {
        seekBarVisible_ = true;
        page_.changed();
    }
    startSeekBarLingerTimer();
}

void PlayerControlsVisibility::startSeekBarLingerTimer() {
    seekBarTimer_ = timers_(kSeekBarLinger, [this] { hideSeekBar(); });
}

void PlayerControlsVisibility::hideSeekBar() {
    seekBarTimer_.reset();
    if (!seekBarVisible_)
        return;
    seekBarVisible_ = false;
    page_.changed();
}

void PlayerControlsVisibility::setControlsVisible(bool visible) {
    // An equal value still goes on when showing over a visible lone seek bar, since that bar must
    // give way.
    if (visible == controlsVisible_ && !(visible && seekBarVisible_))
        return;
    controlsVisible_ = visible;
    if (visible) {
        seekBarVisible_ = false;
        seekBarTimer_.reset();
    }
    page_.changed();
}

void PlayerControlsVisibility::toggleControls() {
    if (controlsVisible_) {
        setControlsVisible(false);
        hideTimer_.reset();
    } else {
        showControlsBriefly();
    }
}

bool PlayerTapWait::tap(std::function<void()> onSingleTap) {
    if (pending_) {
        pending_.reset();
        return true;
    }
    pending_ = timers_(kDoubleTapInterval, [this, act = std::move(onSingleTap)] {
        pending_.reset();
        act();
    });
    return false;
}

TextureCanvasPusher::TextureCanvasPusher(Page page, CancellableTimerStarter timers)
    : page_(std::move(page)), timers_(orQtTimers(std::move(timers))) {}

void TextureCanvasPusher::noteView(const std::optional<TextureCanvasBasis>& basis,
                                   bool canvasActive) {
    const std::optional<CanvasPixels> wanted =
        canvasActive && basis ? textureCanvasFor(basis->size) : std::nullopt;
    if (wanted == wanted_)
        return;
    wanted_ = wanted;
    debounce_.reset();
    switch (textureCanvasPushFor(applied_, wanted_, page_.closing())) {
    case TextureCanvasPush::none:
        return;
    case TextureCanvasPush::debounced:
        debounce_ = timers_(kDebounce, [this] { flush(); });
        return;
    case TextureCanvasPush::now:
        // Changes made before the frame ends share one queued flush, which reads wanted_ when it
        // runs and so pushes the latest value.
        if (flushQueued_)
            return;
        flushQueued_ = true;
        // The queued call can outlive this object; the weak pointer expires with alive_ and keeps
        // the call off freed members.
        page_.afterFrame([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.expired())
                return;
            flushQueued_ = false;
            flush();
        });
        return;
    }
}

void TextureCanvasPusher::flush() {
    debounce_.reset();
    if (!page_.mayPush())
        return;
    // A size that went back to the applied one during the wait needs no push.
    if (wanted_ == applied_)
        return;
    applied_ = wanted_;
    page_.push(applied_);
}

} // namespace kestro
