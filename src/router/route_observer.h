#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

namespace kestro {

class AppRoute;
class TambNavigatorObserver;

// Watches a navigator. `previousRoute` is the route below: the one that was current before a
// push, or the one that becomes current after a pop; nullptr when there is none.
class RouteObserver {
public:
    virtual ~RouteObserver() = default;
    virtual void didPush(AppRoute* route, AppRoute* previousRoute);
    virtual void didPop(AppRoute* route, AppRoute* previousRoute);
    // A route left the stack without a pop (removed from below others, or by a reset).
    virtual void didRemove(AppRoute* route, AppRoute* previousRoute);
    virtual void didReplace(AppRoute* newRoute, AppRoute* oldRoute);
};

// A view that wants to know when its own route is covered and uncovered.
class RouteAware {
public:
    virtual ~RouteAware() = default;
    // A route was pushed over this view's route.
    virtual void didPushNext() {}
    // The route over this view's route was popped: it is current again.
    virtual void didPopNext() {}
};

// The app's route observer: route-aware views subscribe with their own route and unsubscribe
// when they go away.
class AppRouteObserver : public RouteObserver {
public:
    void subscribe(RouteAware* aware, AppRoute* route);
    void unsubscribe(RouteAware* aware);

    void didPush(AppRoute* route, AppRoute* previousRoute) override;
    void didPop(AppRoute* route, AppRoute* previousRoute) override;

private:
    struct Subscription {
        QPointer<AppRoute> route;
        RouteAware* aware;
    };
    std::vector<RouteAware*> subscribersOf(AppRoute* route);
    std::vector<Subscription> subscriptions_;
};

// Tracks whether a playback page ("/player", "/live-player") is open.
class PlaybackRouteObserver : public QObject, public RouteObserver {
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)
public:
    explicit PlaybackRouteObserver(QObject* parent = nullptr);

    // True while a playback route is open.
    bool isActive() const { return active_; }
    // The open playback routes, in the order they were pushed.
    QList<AppRoute*> openRoutes() const;

    void didPush(AppRoute* route, AppRoute* previousRoute) override;
    void didPop(AppRoute* route, AppRoute* previousRoute) override;

signals:
    // Only on a change of the value.
    void activeChanged(bool active);

private:
    void update();
    std::vector<QPointer<AppRoute>> open_;
    bool active_ = false;
};

// The page name of a route for page views: its name, or "unknown" for an unnamed route.
QString analyticsPageName(const AppRoute* route);
// The route names that never produce a page view.
QSet<QString> pageViewIgnoredRouteNames();

// Hands the telemetry observer every push, and every pop except the pop of a route whose page
// name is ignored: closing the IPTV opening dialog is no new view of the page below it.
// Replacements and removals are not forwarded.
class TelemetryRouteFilter : public RouteObserver {
public:
    TelemetryRouteFilter(std::shared_ptr<RouteObserver> telemetry, QSet<QString> ignoredNames);

    void didPush(AppRoute* route, AppRoute* previousRoute) override;
    void didPop(AppRoute* route, AppRoute* previousRoute) override;

private:
    std::shared_ptr<RouteObserver> telemetry_;
    QSet<QString> ignored_;
};

// Feeds the telemetry client's page views: each route goes over by its name and page name.
class TambRouteObserver : public RouteObserver {
public:
    explicit TambRouteObserver(std::shared_ptr<TambNavigatorObserver> observer);

    void didPush(AppRoute* route, AppRoute* previousRoute) override;
    void didPop(AppRoute* route, AppRoute* previousRoute) override;
    void didReplace(AppRoute* newRoute, AppRoute* oldRoute) override;

private:
    std::shared_ptr<TambNavigatorObserver> observer_;
};

} // namespace kestro
