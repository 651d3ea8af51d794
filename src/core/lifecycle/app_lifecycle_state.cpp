/*
 * Maps Qt's application state to AppLifecycleState and names each state for the wire.
 * currentAppLifecycleState() reads the live state from Qt and passes it through
 * lifecycleStateFromQt(), which gives `detached` for none of Qt's states.
 */
#include "core/lifecycle/app_lifecycle_state.h"

#include <QGuiApplication>

namespace kestro {

QString toWire(AppLifecycleState state) {
    switch (state) {
    case AppLifecycleState::resumed:
        return QStringLiteral("resumed");
    case AppLifecycleState::inactive:
        return QStringLiteral("inactive");
    case AppLifecycleState::paused:
        return QStringLiteral("paused");
    case AppLifecycleState::hidden:
        return QStringLiteral("hidden");
    case AppLifecycleState::detached:
        return QStringLiteral("detached");
    }
    // Reached only by a value outside the enum, which gets a null string.
    return {};
}

std::optional<AppLifecycleState> lifecycleStateFromQt(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationActive:
        return AppLifecycleState::resumed;
    case Qt::ApplicationInactive:
        return AppLifecycleState::inactive;
    case Qt::ApplicationSuspended:
        return AppLifecycleState::paused;
    case Qt::ApplicationHidden:
        return AppLifecycleState::hidden;
    }
    return std::nullopt;
}

std::optional<AppLifecycleState> currentAppLifecycleState() {
    // applicationState() belongs to QGuiApplication, so a process with a plain QCoreApplication
    // answers nothing.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    return lifecycleStateFromQt(QGuiApplication::applicationState());
}

} // namespace kestro
