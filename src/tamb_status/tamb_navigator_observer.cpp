#include "tamb_status/tamb_navigator_observer.h"

#include "toolkit/clock.h"

namespace kestro {

TambNavigatorObserver::TambNavigatorObserver(PageViewCallback onPageView,
                                             QSet<QString> ignoredNames)
    : onPageView_(std::move(onPageView)), ignored_(std::move(ignoredNames)) {}

void TambNavigatorObserver::didPush(const TambRoute& route, const std::optional<TambRoute>&) {
    pageChanged(route);
}

void TambNavigatorObserver::didPop(const TambRoute&, const std::optional<TambRoute>& previousRoute) {
    if (previousRoute)
        pageChanged(*previousRoute);
}

void TambNavigatorObserver::didReplace(const TambRoute& newRoute, const std::optional<TambRoute>&) {
    pageChanged(newRoute);
}

void TambNavigatorObserver::pageChanged(const TambRoute& route) {
    if (ignored_.contains(route.pageName))
        return;
    const std::chrono::microseconds now = Clock::instance().monotonic();
    PageViewData view;
    view.pageName = route.pageName;
    if (!route.name.isEmpty() && !route.name.startsWith(QLatin1Char('/')))
        view.pageTitle = route.name;
    view.timestamp = tambNowMs();
    if (lastChange_)
        view.duration = std::chrono::duration_cast<std::chrono::milliseconds>(now - *lastChange_).count();
    lastChange_ = now;
    onPageView_(view);
}

} // namespace kestro
