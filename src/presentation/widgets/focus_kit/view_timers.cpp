#include "presentation/widgets/focus_kit/view_timers.h"

#include <QQuickWindow>

namespace kestro {

ViewTimers& ViewTimers::instance() {
    static ViewTimers timers;
    return timers;
}

std::shared_ptr<void> ViewTimers::start(std::chrono::milliseconds delay, std::function<void()> fire) {
    return orQtTimers(instance().starter)(delay, std::move(fire));
}

void afterNextFrame(QQuickItem* item, QMetaObject::Connection& pending, std::function<void()> work) {
    QObject::disconnect(pending);
    QQuickWindow* window = item ? item->window() : nullptr;
    if (!window)
        return;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(window, &QQuickWindow::afterAnimating, item,
                                   [connection, work = std::move(work)] {
                                       QObject::disconnect(*connection);
                                       work();
                                   });
    pending = *connection;
    window->update();
}

} // namespace kestro
