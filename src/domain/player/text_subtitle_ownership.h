#pragma once

#include <QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

// Who draws the text subtitles: mpv on the T1 canvas, or the app's own overlay. A small serial
// worker: each sync compares what is wanted with what is applied, and handing the text to the
// overlay first hides mpv's subtitles and waits 60 ms, so a canvas that comes straight back
// keeps mpv in charge. UI thread only.
class TextSubtitleOwnership {
public:
    static constexpr std::chrono::milliseconds kSettleDelay{60};

    struct Callbacks {
        // Whether mpv should draw the text subtitles now.
        std::function<bool()> wanted;
        // Writes "sub-visibility" = "no"; true when the engine took it.
        std::function<QCoro::Task<bool>()> hide;
        // Puts back the visibility the page asked for.
        std::function<QCoro::Task<>()> restore;
        // Called after every change of owner.
        std::function<void()> report;
    };

    explicit TextSubtitleOwnership(Callbacks callbacks, CancellableTimerStarter timers = {});

    // Asks for a look; a sync while the worker runs is picked up by the same worker.
    SharedFuture<void> sync();
    // True when mpv owns the text subtitles.
    bool applied() const { return state_->applied; }

private:
    struct State {
        Callbacks callbacks;
        CancellableTimerStarter timers;
        bool applied = false;
        bool pending = false;
        std::optional<SharedFuture<void>> running;
    };
    static QCoro::Task<> work(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

} // namespace kestro
