#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

#include "domain/epg/live_open.h"
#include "router/app_route.h"
#include "router/route_observer.h"
#include "router/route_table.h"
#include "router/snack_bar_queue.h"
#include "toolkit/async/cancellable_timer.h"

namespace kestro {

// Where the root navigator can be reached from outside any page, for instance to open the
// what's-new dialog: the navigator's view once it exists.
class RootNavigatorKey {
public:
    // The root navigator's view, or nullptr before the view exists.
    QQuickItem* currentContext() const { return view_; }

private:
    friend class AppRouter;
    QPointer<QQuickItem> view_;
};

// The app's one navigator and its route table. It starts at "/", keeps the stack of pages and
// overlay routes (dialogs, sheets), and tells its observers of every change: the app's route
// observer, the playback route observer and, when telemetry was initialised before the router
// was built, the telemetry observer behind its filter. Views show it through RouterView.qml.
class AppRouter : public QObject {
    Q_OBJECT
public:
    // `telemetryObserver` is the telemetry client's navigator observer, given only when the
    // client is initialised; it is wrapped in the page-view filter. The snack bars' durations
    // run on `snackBarTimers` (QTimer when empty).
    explicit AppRouter(std::shared_ptr<RouteObserver> telemetryObserver = nullptr,
                       QObject* parent = nullptr, CancellableTimerStarter snackBarTimers = {});
    ~AppRouter() override;

    // Attaches a route's page: a type of the QML module "Kestro" (or a QML file). With a valid
    // `extraType`, an extra object of another type is refused as a RouteArgumentError.
    // Until a page is attached, the home route shows nothing and every other route shows the
    // "Page not found: " page for its location.
    void attachPage(const QString& routeName, const QString& qmlTypeName, QMetaType extraType = {});
    void attachPageUrl(const QString& routeName, const QUrl& url, QMetaType extraType = {});
    bool hasAttachedPage(const QString& routeName) const;

    // Pushes the page of a location. An unknown location pushes the not-found page. Throws
    // RouteArgumentError when the extra object does not fit the route; then nothing changes.
    AppRoute* push(const QString& location, const QVariant& extra = {});
    // Replaces the whole stack with the page of a location.
    AppRoute* go(const QString& location, const QVariant& extra = {});
    // Replaces the current route with the page of a location.
    AppRoute* replace(const QString& location, const QVariant& extra = {});
    // Pushes a page that is not in the route table; unnamed unless a name is given.
    AppRoute* pushPage(const RouteComponent& page, const QString& name = {});
    // Opens a dialog or sheet over the current route.
    AppRoute* openModal(const RouteComponent& content, const ModalOptions& options = {});

    // Pops the current route with a result. The first route stays: answers false then.
    bool pop(const QVariant& result = {});
    bool canPop() const { return stack_.size() > 1; }
    // Closes a route together with every route above it; nothing when the route has left the
    // stack. The first route itself stays.
    void popRouteAndAbove(AppRoute* route);
    // Takes a route off the stack without touching the routes above it (the current route is
    // popped). Answers false when the route is not on the stack or is the first route.
    bool removeRoute(AppRoute* route, const QVariant& result = {});

    // The stack, bottom first.
    QList<AppRoute*> routes() const;
    AppRoute* currentRoute() const;

    // The navigation operations screens use; each answers the pushed route, whose
    // `completion()` is done when it is popped.
    AppRoute* goToPlayer(const QVariant& item);
    // The groups travel as the shared list itself, so a large playlist crosses uncopied.
    AppRoute* goToLivePlayer(const LiveChannelGroupList& channelGroups,
                             const std::optional<QString>& epgUrl,
                             const std::optional<QVariantMap>& httpHeaders,
                             const std::optional<qint64>& playlistRevision,
                             const std::optional<QString>& sourceId);
    AppRoute* goToBrowser(const QString& sourceId, const std::optional<QString>& path = {});
    AppRoute* goToEditSource(const QString& id);
    AppRoute* goToServerFavorites(const QString& sourceId);
    AppRoute* goToSourceDetail(const QString& sourceId, const QString& itemId);
    AppRoute* goToPdfViewer(const QVariant& args);
    AppRoute* goToImageViewer(const QVariant& args);
    AppRoute* goToSettings();
    AppRoute* goToHistory();
    AppRoute* goToFavorites();
    AppRoute* goToAddSource();

    AppRouteObserver& appRouteObserver() { return *appRouteObserver_; }
    PlaybackRouteObserver& playbackRouteObserver() { return *playbackRouteObserver_; }
    const RootNavigatorKey& rootNavigatorKey() const { return rootNavigatorKey_; }
    // The app's one snack-bar queue, shown by the navigator's view.
    SnackBarQueue& snackBars() { return snackBars_; }

    // The view that shows this navigator; set by RouterView.qml.
    void setNavigatorView(QQuickItem* view);

signals:
    // The stack changed; the view brings itself up to date.
    void stackChanged();
    void currentRouteChanged();

private:
    struct AttachedPage {
        QUrl url;
        QMetaType extraType;
    };

    AppRoute* makeLocationRoute(const QString& location, const QVariant& extra);
    AppRoute* makeRoute();
    void checkExtraType(const RouteMatch& match, const QVariant& extra) const;
    void place(AppRoute* route);
    void afterChange(const QList<AppRoute*>& left, const QVariantList& results);
    void refreshFlags();
    AppRoute* below(qsizetype index) const;
    std::vector<std::shared_ptr<RouteObserver>> observersSnapshot() const;

    QList<AppRoute*> stack_;
    QPointer<AppRoute> lastCurrent_;
    QHash<QString, AttachedPage> pages_;
    std::shared_ptr<AppRouteObserver> appRouteObserver_;
    std::shared_ptr<PlaybackRouteObserver> playbackRouteObserver_;
    std::vector<std::shared_ptr<RouteObserver>> observers_;
    RootNavigatorKey rootNavigatorKey_;
    SnackBarQueue snackBars_;
};

} // namespace kestro
