#include "domain/player/foreground_tracker.h"

#include <QGuiApplication>

#include "core/lifecycle/app_lifecycle_state.h"

namespace kestro {

bool t1AppActiveNow() {
    const std::optional<AppLifecycleState> state = currentAppLifecycleState();
    return !state || *state == AppLifecycleState::resumed || *state == AppLifecycleState::inactive;
}

ForegroundTracker::ForegroundTracker(std::function<void(bool)> onChange, QWindow* window,
                                 QObject* parent)
    : QObject(parent), onChange_(std::move(onChange)), window_(window) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!window_ && app && !QGuiApplication::topLevelWindows().isEmpty())
        window_ = QGuiApplication::topLevelWindows().front();
    if (app)
        connect(app, &QGuiApplication::applicationStateChanged, this, [this] { recheck(); });
    if (window_)
        connect(window_, &QWindow::visibilityChanged, this, [this] { recheck(); });
    lastActive_ = active();
}

bool ForegroundTracker::active() const {
    if (!t1AppActiveNow())
        return false;
    if (!window_)
        return true;
    const QWindow::Visibility visibility = window_->visibility();
    return visibility != QWindow::Hidden && visibility != QWindow::Minimized;
}

void ForegroundTracker::recheck() {
    const bool now = active();
    if (now == lastActive_)
        return;
    lastActive_ = now;
    onChange_(now);
}

} // namespace kestro
