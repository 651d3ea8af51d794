#include "support/scripted_timers.h"

#include <algorithm>

namespace kestro::test {

CancellableTimerStarter ScriptedTimers::starter() {
    return [this](std::chrono::milliseconds delay,
                  std::function<void()> fire) -> std::shared_ptr<void> {
        auto timer =
            std::make_shared<Timer>(Timer{delay, clock_.monotonic() + delay, std::move(fire)});
        dropSpent();
        timers_.push_back(timer);
        started.push_back(delay);
        // Dropping the answer cancels the timer; a test's handle still reads its flags.
        return std::shared_ptr<void>(timer.get(), [timer](void*) { timer->cancelled = true; });
    };
}

std::vector<std::shared_ptr<const ScriptedTimers::Timer>> ScriptedTimers::live() const {
    std::vector<std::shared_ptr<const Timer>> waiting;
    for (const auto& timer : timers_) {
        if (timer->live())
            waiting.push_back(timer);
    }
    std::stable_sort(waiting.begin(), waiting.end(),
                     [](const auto& a, const auto& b) { return a->deadline < b->deadline; });
    return waiting;
}

void ScriptedTimers::dropSpent() {
    // Stable, so equal deadlines keep their start order.
    std::erase_if(timers_, [](const auto& timer) { return !timer->live(); });
}

void ScriptedTimers::advance(std::chrono::microseconds by) {
    const std::chrono::microseconds end = clock_.monotonic() + by;
    for (;;) {
        dropSpent();
        std::shared_ptr<Timer> next;
        for (const auto& timer : timers_) {
            if (timer->live() && timer->deadline <= end &&
                (!next || timer->deadline < next->deadline))
                next = timer;
        }
        if (!next)
            break;
        if (next->deadline > clock_.monotonic())
            clock_.advance(next->deadline - clock_.monotonic());
        next->fired = true;
        // A copy: the callback may drop the last handle, and with it what it captured.
        const std::function<void()> fire = next->fire;
        fire();
    }
    if (end > clock_.monotonic())
        clock_.advance(end - clock_.monotonic());
}

} // namespace kestro::test
