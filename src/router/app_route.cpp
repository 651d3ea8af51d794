/*
 * Carries a route from its state changes on the stack to its result and deletion. Finishing
 * detaches it, completes its awaiters once and announces the removal. Deletion waits until the
 * route has finished and the view holds it no longer, whichever comes last.
 */
#include "router/app_route.h"

#include "presentation/app_window.h"

namespace kestro {

RouteComponent RouteComponent::ofType(const QString& qmlTypeName, QVariantMap properties) {
    RouteComponent made;
    made.url = AppWindow::moduleTypeUrl(qmlTypeName);
    made.properties = std::move(properties);
    return made;
}

AppRoute::AppRoute(QObject* parent) : QObject(parent) {}

AppRoute::~AppRoute() {
    // A route destroyed with its navigator still completes its awaiters.
    if (!finished_) {
        finished_ = true;
        completion_.complete(QVariant());
    }
}

void AppRoute::setCurrent(bool current) {
    if (current_ == current)
        return;
    current_ = current;
    emit currentChanged();
}

void AppRoute::setCovered(bool covered) {
    if (covered_ == covered)
        return;
    covered_ = covered;
    emit coveredChanged();
}

void AppRoute::finish(const QVariant& result) {
    if (finished_)
        return;
    finished_ = true;
    // Cleared before the signals below, so their handlers already see an inactive route.
    navigator_ = nullptr;
    setCurrent(false);
    setCovered(false);
    emit activeChanged();
    completion_.complete(result);
    emit removed(result);
    if (viewHolds_ == 0)
        deleteLater();
}

void AppRoute::releaseFromView() {
    if (viewHolds_ > 0)
        --viewHolds_;
    // With one hold, finish leaves the route alive and this call deletes it; an unfinished route
    // stays.
    if (finished_ && viewHolds_ == 0)
        deleteLater();
}

} // namespace kestro
