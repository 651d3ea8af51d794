#include "router_qml.h"

#include <QHash>
#include <QPointer>
#include <QQmlEngine>
#include <mutex>

#include "core/logging/debug_console.h"
#include "router/app_route.h"
#include "router/app_router.h"
#include "router/router_view_controller.h"
#include "router/router_view_model.h"

namespace kestro {

namespace {
constexpr const char* kUri = "Kestro";

// Every engine's router; guarded, since a test may drop a router before its engine.
QHash<const QQmlEngine*, QPointer<AppRouter>>& engineRouters() {
    static QHash<const QQmlEngine*, QPointer<AppRouter>> routers;
    return routers;
}
} // namespace

void registerRouterQmlTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        qmlRegisterUncreatableType<AppRoute>(kUri, 1, 0, "AppRoute",
                                             QStringLiteral("Routes come from the Router"));
        qmlRegisterType<RouterViewController>(kUri, 1, 0, "RouterViewController");
        qmlRegisterType<QmlRouteAware>(kUri, 1, 0, "RouteAware");
        qmlRegisterSingletonType<
            RouterViewModel>(kUri, 1, 0, "Router", [](QQmlEngine* engine, QJSEngine*) -> QObject* {
            AppRouter* router = routerOfEngine(engine);
            if (!router) {
                debugConsole(QStringLiteral(
                    "[Router] the Router singleton has no router: call exposeRouterToQml first"));
            }
            return new RouterViewModel(router);
        });
    });
}

void exposeRouterToQml(QQmlEngine& engine, AppRouter& router) {
    registerRouterQmlTypes();
    const bool known = engineRouters().contains(&engine);
    engineRouters().insert(&engine, &router);
    if (!known) {
        QObject::connect(&engine, &QObject::destroyed,
                         [key = &engine] { engineRouters().remove(key); });
    }
}

AppRouter* routerOfEngine(QQmlEngine* engine) {
    return engine ? engineRouters().value(engine).data() : nullptr;
}

} // namespace kestro
