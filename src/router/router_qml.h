#pragma once

class QQmlEngine;

namespace kestro {

class AppRouter;

// Makes `router` the navigator of every RouterView and of the `Router` singleton in `engine`.
// Call before the engine creates either; the router must outlive the engine's views.
void exposeRouterToQml(QQmlEngine& engine, AppRouter& router);

// The router exposed to `engine`, or nullptr.
AppRouter* routerOfEngine(QQmlEngine* engine);

} // namespace kestro
