#include "router/router_qml.h"

#include <QHash>
#include <QPointer>
#include <QQmlEngine>

#include "router/app_router.h"

namespace kestro {

namespace {
// Every engine's router; guarded, since a test may drop a router before its engine.
QHash<const QQmlEngine*, QPointer<AppRouter>>& engineRouters() {
    static QHash<const QQmlEngine*, QPointer<AppRouter>> routers;
    return routers;
}
} // namespace

void exposeRouterToQml(QQmlEngine& engine, AppRouter& router) {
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
