#include "toolkit/async/repeating_timer.h"

#include <utility>

namespace kestro {

using std::chrono::milliseconds;

struct RepeatingTimer::State {
    CancellableTimerStarter timers;
    milliseconds interval{0};
    std::function<void()> tick;
    std::shared_ptr<void> handle;
};

void RepeatingTimer::start(const CancellableTimerStarter& timers, milliseconds interval,
                           std::function<void()> tick) {
    cancel();
    state_ = std::make_shared<State>(State{orQtTimers(timers), interval, std::move(tick), {}});
    arm(state_);
}

void RepeatingTimer::cancel() {
    if (state_)
        state_->handle.reset();
    state_.reset();
}

void RepeatingTimer::arm(const std::shared_ptr<State>& state) {
    std::weak_ptr<State> weak = state;
    state->handle = state->timers(state->interval, [weak] {
        const std::shared_ptr<State> live = weak.lock();
        if (!live)
            return;
        arm(live);
        const std::function<void()> tick = live->tick;
        tick();
    });
}

} // namespace kestro
