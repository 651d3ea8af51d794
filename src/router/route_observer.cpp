/*
 * Turns a navigator's notices into calls to views whose route gets covered or uncovered, a flag
 * for open playback pages, and page-view reports. The base class ignores every notice, so each
 * observer overrides just the ones it acts on. Routes are remembered through QPointer, so a
 * destroyed route reads as null and is dropped at the next cleanup.
 */
#include "router/route_observer.h"

#include <algorithm>

#include "router/app_route.h"
#include "tamb_status/tamb_navigator_observer.h"

namespace kestro {

void RouteObserver::didPush(AppRoute*, AppRoute*) {}
void RouteObserver::didPop(AppRoute*, AppRoute*) {}
void RouteObserver::didRemove(AppRoute*, AppRoute*) {}
void RouteObserver::didReplace(AppRoute*, AppRoute*) {}

// Ignores nulls and an exact repeat, but one view may subscribe to several routes. The view is
// kept as a raw pointer, so it must unsubscribe before it is destroyed.
void AppRouteObserver::subscribe(RouteAware* aware, AppRoute* route) {
    if (!aware || !route)
        return;
    for (const Subscription& s : subscriptions_) {
        if (s.aware == aware && s.route == route)
            return;
    }
    subscriptions_.push_back({route, aware});
}

// Drops the view's subscriptions for all routes at once.
void AppRouteObserver::unsubscribe(RouteAware* aware) {
    std::erase_if(subscriptions_, [aware](const Subscription& s) { return s.aware == aware; });
}

// Returns a separate list, so the callbacks may change subscriptions_ while the caller loops.
// Entries of destroyed routes are purged on the way.
std::vector<RouteAware*> AppRouteObserver::subscribersOf(AppRoute* route) {
    std::erase_if(subscriptions_, [](const Subscription& s) { return s.route.isNull(); });
    std::vector<RouteAware*> found;
    for (const Subscription& s : subscriptions_) {
        if (s.route == route)
            found.push_back(s.aware);
    }
    return found;
}

// Pushing C over B tells B's subscribers; those of C and of routes further down hear nothing.
void AppRouteObserver::didPush(AppRoute*, AppRoute* previousRoute) {
    if (!previousRoute)
        return;
    // A subscriber may unsubscribe while it is told; each one is checked before its call.
    for (RouteAware* aware : subscribersOf(previousRoute)) {
        const bool stillSubscribed =
            std::any_of(subscriptions_.begin(), subscriptions_.end(), [&](const Subscription& s) {
                return s.aware == aware && s.route == previousRoute;
            });
        if (stillSubscribed)
            aware->didPushNext();
    }
}

void AppRouteObserver::didPop(AppRoute*, AppRoute* previousRoute) {
    if (!previousRoute)
        return;
    // As in didPush, the list may be out of date by the time a view's turn comes, hence the check
    // before each call.
    for (RouteAware* aware : subscribersOf(previousRoute)) {
        const bool stillSubscribed =
            std::any_of(subscriptions_.begin(), subscriptions_.end(), [&](const Subscription& s) {
                return s.aware == aware && s.route == previousRoute;
            });
        if (stillSubscribed)
            aware->didPopNext();
    }
}

PlaybackRouteObserver::PlaybackRouteObserver(QObject* parent) : QObject(parent) {}

QList<AppRoute*> PlaybackRouteObserver::openRoutes() const {
    QList<AppRoute*> routes;
    for (const QPointer<AppRoute>& route : open_) {
        if (route)
            routes.append(route.data());
    }
    return routes;
}

void PlaybackRouteObserver::didPush(AppRoute* route, AppRoute*) {
    if (route && route->isPlaybackPage()) {
        const bool known = std::any_of(open_.begin(), open_.end(),
                                       [route](const QPointer<AppRoute>& r) { return r == route; });
        if (!known)
            open_.emplace_back(route);
    }
    update();
}

void PlaybackRouteObserver::didPop(AppRoute* route, AppRoute*) {
    std::erase_if(open_, [route](const QPointer<AppRoute>& r) { return r == route; });
    update();
}

// Recomputes the flag from what is still open. When go() moves from one playback page to another,
// didPush adds the new route and the old one is dropped here, so open_ goes from 1 to 2 to 1 and
// no signal is sent.
void PlaybackRouteObserver::update() {
    // A route that left the stack some other way has no navigator any more.
    std::erase_if(open_, [](const QPointer<AppRoute>& r) { return !r || !r->navigator(); });
    const bool active = !open_.empty();
    if (active == active_)
        return;
    // Stored before the signal, so a slot that reads isActive() sees the new value.
    active_ = active;
    emit activeChanged(active_);
}

QString analyticsPageName(const AppRoute* route) {
    if (!route || route->name().isEmpty())
        return QStringLiteral("unknown");
    return route->name();
}

QSet<QString> pageViewIgnoredRouteNames() {
    return {QStringLiteral("iptv-opening")};
}

TelemetryRouteFilter::TelemetryRouteFilter(std::shared_ptr<RouteObserver> telemetry,
                                           QSet<QString> ignoredNames)
    : telemetry_(std::move(telemetry)), ignored_(std::move(ignoredNames)) {}

void TelemetryRouteFilter::didPush(AppRoute* route, AppRoute* previousRoute) {
    if (telemetry_)
        telemetry_->didPush(route, previousRoute);
}

void TelemetryRouteFilter::didPop(AppRoute* route, AppRoute* previousRoute) {
    // Compares the page name, not the raw name, so an unnamed route is looked up as "unknown".
    if (!telemetry_ || ignored_.contains(analyticsPageName(route)))
        return;
    telemetry_->didPop(route, previousRoute);
}

namespace {
// Answers nullopt just for a null route. An unnamed route gives an empty name paired with the page
// name "unknown".
std::optional<TambRoute> tambRouteOf(const AppRoute* route) {
    if (!route)
        return std::nullopt;
    return TambRoute{route->name(), analyticsPageName(route)};
}
} // namespace

// The observer must not be null, as the notices call it directly.
TambRouteObserver::TambRouteObserver(std::shared_ptr<TambNavigatorObserver> observer)
    : observer_(std::move(observer)) {}

void TambRouteObserver::didPush(AppRoute* route, AppRoute* previousRoute) {
    // This check is what makes dereferencing the optional valid; the previous route may be missing
    // and is passed on as nullopt.
    if (route)
        observer_->didPush(*tambRouteOf(route), tambRouteOf(previousRoute));
}

void TambRouteObserver::didPop(AppRoute* route, AppRoute* previousRoute) {
    if (route)
        observer_->didPop(*tambRouteOf(route), tambRouteOf(previousRoute));
}

void TambRouteObserver::didReplace(AppRoute* newRoute, AppRoute* oldRoute) {
    if (newRoute)
        observer_->didReplace(*tambRouteOf(newRoute), tambRouteOf(oldRoute));
}

} // namespace kestro
