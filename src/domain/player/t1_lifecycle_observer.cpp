#include "domain/player/t1_lifecycle_observer.h"

#include <QGuiApplication>

#include "core/lifecycle/app_lifecycle_state.h"
#include "toolkit/app_exit_request.h"

namespace kestro {

bool t1AppActiveNow() {
    const std::optional<AppLifecycleState> state = currentAppLifecycleState();
    return !state || *state == AppLifecycleState::resumed || *state == AppLifecycleState::inactive;
}

T1LifecycleObserver::T1LifecycleObserver(std::function<void(bool)> onLifecycle,
                                         std::function<QCoro::Task<>()> onExitRequested,
                                         AppExitRequest& exits, QWindow* window, QObject* parent)
    : QObject(parent), onLifecycle_(std::move(onLifecycle)), window_(window) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!window_ && app && !QGuiApplication::topLevelWindows().isEmpty())
        window_ = QGuiApplication::topLevelWindows().front();
    if (app)
        connect(app, &QGuiApplication::applicationStateChanged, this, [this] { recheck(); });
    if (window_)
        connect(window_, &QWindow::visibilityChanged, this, [this] { recheck(); });
    lastActive_ = active();
    exitHandler_ =
        exits.addHandler(QStringLiteral("T1 session"), kExitBound, std::move(onExitRequested));
}

T1LifecycleObserver::~T1LifecycleObserver() = default;

bool T1LifecycleObserver::active() const {
    if (!t1AppActiveNow())
        return false;
    if (!window_)
        return true;
    const QWindow::Visibility visibility = window_->visibility();
    return visibility != QWindow::Hidden && visibility != QWindow::Minimized;
}

void T1LifecycleObserver::recheck() {
    const bool now = active();
    if (now == lastActive_)
        return;
    lastActive_ = now;
    onLifecycle_(now);
}

} // namespace kestro
