#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "router/app_route.h"
#include "router/route_observer.h"

namespace kestro {

class AppRouter;

// The navigator as pages reach it: the QML singleton `Router` of the module "Kestro". Calls
// that the route refuses (an extra of the wrong type) are reported on the debug console and
// answer null; nothing is pushed then.
class RouterViewModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Router)
    QML_SINGLETON
    Q_PROPERTY(bool playbackActive READ playbackActive NOTIFY playbackActiveChanged)
    Q_PROPERTY(kestro::AppRoute* currentRoute READ currentRoute NOTIFY currentRouteChanged)
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(bool canPop READ canPop NOTIFY stackChanged)
public:
    explicit RouterViewModel(AppRouter* router, QObject* parent = nullptr);
    // The singleton of `engine`, over the router exposed to it.
    static RouterViewModel* create(QQmlEngine* engine, QJSEngine*);

    bool playbackActive() const;
    AppRoute* currentRoute() const;
    int depth() const;
    bool canPop() const;

    Q_INVOKABLE kestro::AppRoute* push(const QString& location, const QVariant& extra = {});
    Q_INVOKABLE kestro::AppRoute* go(const QString& location, const QVariant& extra = {});
    Q_INVOKABLE kestro::AppRoute* replace(const QString& location, const QVariant& extra = {});
    Q_INVOKABLE bool pop(const QVariant& result = {});
    Q_INVOKABLE void popRouteAndAbove(QObject* route);
    Q_INVOKABLE bool removeRoute(QObject* route, const QVariant& result = {});
    // `component` is a Component or the name of a type of the module "Kestro". `options` may
    // hold "name", "barrierColor", "barrierDismissible" and "backDismissible".
    Q_INVOKABLE kestro::AppRoute* openModal(const QVariant& component,
                                            const QVariantMap& properties = {},
                                            const QVariantMap& options = {});
    Q_INVOKABLE kestro::AppRoute* pushPage(const QVariant& component,
                                           const QVariantMap& properties = {},
                                           const QString& name = {});

    Q_INVOKABLE kestro::AppRoute* goToPlayer(const QVariant& item);
    // Optional values may be null or undefined.
    Q_INVOKABLE kestro::AppRoute* goToLivePlayer(const QVariant& channelGroups,
                                                 const QVariant& epgUrl,
                                                 const QVariant& httpHeaders,
                                                 const QVariant& playlistRevision,
                                                 const QVariant& sourceId);
    Q_INVOKABLE kestro::AppRoute* goToBrowser(const QString& sourceId, const QVariant& path = {});
    Q_INVOKABLE kestro::AppRoute* goToEditSource(const QString& id);
    Q_INVOKABLE kestro::AppRoute* goToServerFavorites(const QString& sourceId);
    Q_INVOKABLE kestro::AppRoute* goToSourceDetail(const QString& sourceId, const QString& itemId);
    // A value as one path segment of a location (see encodePathSegment).
    Q_INVOKABLE QString pathSegment(const QString& value) const;
    Q_INVOKABLE kestro::AppRoute* goToPdfViewer(const QVariant& args);
    Q_INVOKABLE kestro::AppRoute* goToImageViewer(const QVariant& args);
    Q_INVOKABLE kestro::AppRoute* goToSettings();
    Q_INVOKABLE kestro::AppRoute* goToHistory();
    Q_INVOKABLE kestro::AppRoute* goToFavorites();
    Q_INVOKABLE kestro::AppRoute* goToAddSource();

signals:
    void playbackActiveChanged();
    void currentRouteChanged();
    void stackChanged();

private:
    template <typename F> AppRoute* guarded(const char* operation, F&& call);
    QPointer<AppRouter> router_;
};

// Tells a QML view when its route gets covered by another route and when it is current
// again, through the app's route observer:
//   RouteAware { route: page.route; onPushedNext: …; onPoppedNext: … }
class QmlRouteAware : public QObject, public RouteAware {
    Q_OBJECT
    QML_NAMED_ELEMENT(RouteAware)
    Q_PROPERTY(kestro::AppRoute* route READ route WRITE setRoute NOTIFY routeChanged)
public:
    explicit QmlRouteAware(QObject* parent = nullptr);
    ~QmlRouteAware() override;

    AppRoute* route() const;
    void setRoute(AppRoute* route);

    void didPushNext() override { emit pushedNext(); }
    void didPopNext() override { emit poppedNext(); }

signals:
    void routeChanged();
    void pushedNext();
    void poppedNext();

private:
    void unsubscribe();
    QPointer<AppRoute> route_;
    QPointer<AppRouter> router_;
};

} // namespace kestro
