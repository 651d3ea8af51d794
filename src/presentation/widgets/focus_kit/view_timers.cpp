/*
 * Holds the timer seam shared by the process and reads its current starter anew at each start.
 */
#include "presentation/widgets/focus_kit/view_timers.h"

namespace kestro {

ViewTimers& ViewTimers::instance() {
    static ViewTimers timers;
    return timers;
}

std::shared_ptr<void> ViewTimers::start(std::chrono::milliseconds delay, std::function<void()> fire) {
    return orQtTimers(instance().starter)(delay, std::move(fire));
}

} // namespace kestro
