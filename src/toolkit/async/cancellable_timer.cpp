#include "toolkit/async/cancellable_timer.h"

#include <QTimer>

namespace kestro {

CancellableTimerStarter qtCancellableTimers() {
    return
        [](std::chrono::milliseconds delay, std::function<void()> fire) -> std::shared_ptr<void> {
            // Deleted later: the last owner may drop it from inside its own timeout.
            std::shared_ptr<QTimer> timer(new QTimer, [](QTimer* t) {
                t->stop();
                t->deleteLater();
            });
            timer->setSingleShot(true);
            QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(fire));
            timer->start(delay);
            return timer;
        };
}

CancellableTimerStarter orQtTimers(CancellableTimerStarter timers) {
    return timers ? std::move(timers) : qtCancellableTimers();
}

} // namespace kestro
