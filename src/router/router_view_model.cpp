#include "router/router_view_model.h"

#include <QColor>
#include <QJSValue>
#include <QQmlComponent>

#include "core/logging/debug_console.h"
#include "router/app_router.h"
#include "router/route_table.h"
#include "router/router_qml.h"

namespace kestro {

namespace {

// Values from QML may come wrapped as script values; routes take plain variants.
QVariant plain(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QJSValue>()) {
        const QJSValue script = value.value<QJSValue>();
        if (script.isUndefined() || script.isNull())
            return {};
        return script.toVariant();
    }
    return value;
}

std::optional<QString> optionalText(const QVariant& value) {
    const QVariant v = plain(value);
    if (isAbsentValue(v))
        return std::nullopt;
    return v.toString();
}

std::optional<RouteComponent> componentOf(const QVariant& value, const QVariantMap& properties) {
    const QVariant v = plain(value);
    if (v.typeId() == QMetaType::QString)
        return RouteComponent::ofType(v.toString(), properties);
    if (auto* component = qobject_cast<QQmlComponent*>(v.value<QObject*>())) {
        RouteComponent made;
        made.component = component;
        made.properties = properties;
        return made;
    }
    return std::nullopt;
}

QVariantMap plainMap(const QVariantMap& map) {
    QVariantMap out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.insert(it.key(), plain(it.value()));
    return out;
}

} // namespace

RouterViewModel* RouterViewModel::create(QQmlEngine* engine, QJSEngine*) {
    AppRouter* router = routerOfEngine(engine);
    if (!router) {
        debugConsole(QStringLiteral(
            "[Router] the Router singleton has no router: call exposeRouterToQml first"));
    }
    return new RouterViewModel(router);
}

RouterViewModel::RouterViewModel(AppRouter* router, QObject* parent)
    : QObject(parent), router_(router) {
    if (!router_)
        return;
    connect(router_, &AppRouter::stackChanged, this, &RouterViewModel::stackChanged);
    connect(router_, &AppRouter::currentRouteChanged, this, &RouterViewModel::currentRouteChanged);
    connect(&router_->playbackRouteObserver(), &PlaybackRouteObserver::activeChanged, this,
            &RouterViewModel::playbackActiveChanged);
}

bool RouterViewModel::playbackActive() const {
    return router_ && router_->playbackRouteObserver().isActive();
}

AppRoute* RouterViewModel::currentRoute() const {
    return router_ ? router_->currentRoute() : nullptr;
}

int RouterViewModel::depth() const {
    return router_ ? int(router_->routes().size()) : 0;
}

bool RouterViewModel::canPop() const {
    return router_ && router_->canPop();
}

template <typename F> AppRoute* RouterViewModel::guarded(const char* operation, F&& call) {
    if (!router_)
        return nullptr;
    try {
        return call(*router_);
    } catch (const RouteArgumentError& error) {
        debugConsole(QStringLiteral("[Router] %1 refused: %2")
                         .arg(QString::fromUtf8(operation), error.message()));
        return nullptr;
    }
}

AppRoute* RouterViewModel::push(const QString& location, const QVariant& extra) {
    return guarded("push", [&](AppRouter& r) { return r.push(location, plain(extra)); });
}

AppRoute* RouterViewModel::go(const QString& location, const QVariant& extra) {
    return guarded("go", [&](AppRouter& r) { return r.go(location, plain(extra)); });
}

AppRoute* RouterViewModel::replace(const QString& location, const QVariant& extra) {
    return guarded("replace", [&](AppRouter& r) { return r.replace(location, plain(extra)); });
}

bool RouterViewModel::pop(const QVariant& result) {
    return router_ && router_->pop(plain(result));
}

void RouterViewModel::popRouteAndAbove(QObject* route) {
    if (router_)
        router_->popRouteAndAbove(qobject_cast<AppRoute*>(route));
}

bool RouterViewModel::removeRoute(QObject* route, const QVariant& result) {
    return router_ && router_->removeRoute(qobject_cast<AppRoute*>(route), plain(result));
}

AppRoute* RouterViewModel::openModal(const QVariant& component, const QVariantMap& properties,
                                     const QVariantMap& options) {
    auto content = componentOf(component, plainMap(properties));
    if (!content) {
        debugConsole(QStringLiteral("[Router] openModal needs a Component or a type name"));
        return nullptr;
    }
    ModalOptions modal;
    const QVariantMap opts = plainMap(options);
    modal.name = opts.value(QStringLiteral("name")).toString();
    if (opts.contains(QStringLiteral("barrierColor"))) {
        modal.barrierColor = opts.value(QStringLiteral("barrierColor")).value<QColor>();
    }
    if (opts.contains(QStringLiteral("barrierDismissible"))) {
        modal.barrierDismissible = opts.value(QStringLiteral("barrierDismissible")).toBool();
    }
    if (opts.contains(QStringLiteral("backDismissible")))
        modal.backDismissible = opts.value(QStringLiteral("backDismissible")).toBool();
    return guarded("openModal", [&](AppRouter& r) { return r.openModal(*content, modal); });
}

AppRoute* RouterViewModel::pushPage(const QVariant& component, const QVariantMap& properties,
                                    const QString& name) {
    auto content = componentOf(component, plainMap(properties));
    if (!content) {
        debugConsole(QStringLiteral("[Router] pushPage needs a Component or a type name"));
        return nullptr;
    }
    return guarded("pushPage", [&](AppRouter& r) { return r.pushPage(*content, name); });
}

AppRoute* RouterViewModel::goToPlayer(const QVariant& item) {
    return guarded("goToPlayer", [&](AppRouter& r) { return r.goToPlayer(plain(item)); });
}

AppRoute* RouterViewModel::goToLivePlayer(const QVariant& channelGroups, const QVariant& epgUrl,
                                          const QVariant& httpHeaders,
                                          const QVariant& playlistRevision,
                                          const QVariant& sourceId) {
    QVariantMap extra;
    const QVariant groups = plain(channelGroups);
    extra.insert(QStringLiteral("channelGroups"), isAbsentValue(groups) ? QVariantList{} : groups);
    extra.insert(QStringLiteral("initialChannelIndex"), 0);
    extra.insert(QStringLiteral("initialGroupIndex"), 0);
    const std::pair<const char*, QVariant> optional[] = {
        {"epgUrl", plain(epgUrl)},
        {"httpHeaders", plain(httpHeaders)},
        {"playlistRevision", plain(playlistRevision)},
        {"sourceId", plain(sourceId)},
    };
    for (const auto& [key, value] : optional) {
        if (!isAbsentValue(value))
            extra.insert(QString::fromUtf8(key), value);
    }
    // The route checks the values' types, as it does for any pusher of this path.
    return guarded("goToLivePlayer",
                   [&](AppRouter& r) { return r.push(QStringLiteral("/live-player"), extra); });
}

AppRoute* RouterViewModel::goToBrowser(const QString& sourceId, const QVariant& path) {
    return guarded("goToBrowser",
                   [&](AppRouter& r) { return r.goToBrowser(sourceId, optionalText(path)); });
}

AppRoute* RouterViewModel::goToEditSource(const QString& id) {
    return guarded("goToEditSource", [&](AppRouter& r) { return r.goToEditSource(id); });
}

AppRoute* RouterViewModel::goToServerFavorites(const QString& sourceId) {
    return guarded("goToServerFavorites",
                   [&](AppRouter& r) { return r.goToServerFavorites(sourceId); });
}

AppRoute* RouterViewModel::goToSourceDetail(const QString& sourceId, const QString& itemId) {
    return guarded("goToSourceDetail",
                   [&](AppRouter& r) { return r.goToSourceDetail(sourceId, itemId); });
}

QString RouterViewModel::pathSegment(const QString& value) const {
    return encodePathSegment(value);
}

AppRoute* RouterViewModel::goToPdfViewer(const QVariant& args) {
    return guarded("goToPdfViewer", [&](AppRouter& r) { return r.goToPdfViewer(plain(args)); });
}

AppRoute* RouterViewModel::goToImageViewer(const QVariant& args) {
    return guarded("goToImageViewer", [&](AppRouter& r) { return r.goToImageViewer(plain(args)); });
}

AppRoute* RouterViewModel::goToSettings() {
    return guarded("goToSettings", [](AppRouter& r) { return r.goToSettings(); });
}

AppRoute* RouterViewModel::goToHistory() {
    return guarded("goToHistory", [](AppRouter& r) { return r.goToHistory(); });
}

AppRoute* RouterViewModel::goToFavorites() {
    return guarded("goToFavorites", [](AppRouter& r) { return r.goToFavorites(); });
}

AppRoute* RouterViewModel::goToAddSource() {
    return guarded("goToAddSource", [](AppRouter& r) { return r.goToAddSource(); });
}

QmlRouteAware::QmlRouteAware(QObject* parent) : QObject(parent) {}

QmlRouteAware::~QmlRouteAware() {
    unsubscribe();
}

AppRoute* QmlRouteAware::route() const {
    return route_;
}

void QmlRouteAware::setRoute(AppRoute* route) {
    if (route_ == route)
        return;
    unsubscribe();
    route_ = route;
    router_ = route ? route->navigator() : nullptr;
    if (router_)
        router_->appRouteObserver().subscribe(this, route);
    emit routeChanged();
}

void QmlRouteAware::unsubscribe() {
    if (router_)
        router_->appRouteObserver().unsubscribe(this);
    router_ = nullptr;
}

} // namespace kestro
